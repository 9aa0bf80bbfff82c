// Redraws the whole comparison chart from the stored overlays.
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// Draws overlays 1 to counter - 1 of plotdata into the chart axes plothandle,
// in the units selected in the main window now, with the identification list
// in IDhandle and the held measured curves; window 1 is current afterwards.
void plotfunctionmk2(core::App& app, const std::vector<core::OverlayRecord>& plotdata,
                     graphics::ObjectId plothandle, graphics::ObjectId IDhandle, double counter,
                     const core::NumberMatrix& import, const core::ShockRecording& ShockData);

// The same with the current globals.
void redrawChart(core::App& app);

}  // namespace kelmodex::plot
