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

// Throws the kelmodex::Error that a redraw of overlays 1 to counter - 1 would
// stop with (a limit box without a number or out of order, a held curve that
// cannot be drawn), before anything changes; window 1 is current afterwards.
void checkRedraw(core::App& app, double counter);

// The held dynamometer recording as the chart draws it: the speed (absolute
// velocity) against the force less its zero offset, the force of the last
// sample at velocity 0 or below.
struct RecordingCurve {
    core::Row velocity, force;
};
RecordingCurve recordingCurve(const core::ShockRecording& shock);

}  // namespace kelmodex::plot
