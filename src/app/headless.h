// The program started without windows on screen: the graphics model fills as
// usual, dialogs and messages go to the services given. Used by the tests,
// the benchmarks, the command-line tool, the sample generator and the fuzz
// targets, so that they all start the program the way it starts.
#pragma once

#include <filesystem>

#include "core/app.h"
#include "platform/graphics/services.h"

namespace kelmodex::app {

// Points app at services and at the working folder dir (the folder holding the
// start-up data files), installs every action word's handler and runs the
// start-up. Returns the main window's number. Throws kelmodex::Error, as the
// start-up does, when a data file is missing or refused. services must
// outlive app.
int startHeadless(core::App& app, graphics::Services& services,
                  const std::filesystem::path& dir);

}  // namespace kelmodex::app
