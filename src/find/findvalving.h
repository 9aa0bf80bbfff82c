// Find valving: the set-ups of the data set whose curves match a measured curve, from the
// chart's right-button menu.
#pragma once

#include "core/app.h"
#include "find/targets.h"

namespace kelmodex::find {

// Searches the set-ups whose curves best match the imported curve, over the velocities the
// chart shows, with the geometry typed in the main window, and shows the results window.
// A target, geometry or range that cannot be searched is refused with a message and nothing
// changes.
void findValvingForImport(core::App& app);

// The same for the dynamometer curve.
void findValvingForDyno(core::App& app);

// The same for an entry of the list of measured curves (plot/measuredlist.h); its Hold box is
// Import's for an import, Roehrig's for the others.
void findValvingForMeasured(core::App& app, int id);

// importLoaded and dynoLoaded (find/targets.h) say when each can be chosen.

}  // namespace kelmodex::find
