// Start-up: reads the start-up data files, builds the four windows and
// leaves the main window in front.
#pragma once

#include "app/handlers.h"
#include "core/app.h"

namespace kelmodex::app {

// The start-up sequence; returns the main window's number (1). Every file it
// needs is looked for before any window is built, so a missing file is
// reported by a kelmodex::Error naming it and its folder and no window is
// left behind.
int kelmodex_interface_v22(core::App& app);

}  // namespace kelmodex::app
