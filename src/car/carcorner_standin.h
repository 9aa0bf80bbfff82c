// Stand-in declarations of the car corner conversions (the files layer's car corner module):
// the corner a main-window set-up makes, the corner put into the main window, a corner
// exported as a damper file. Replaced by "files/carcorner.h" once that module is in.
#pragma once

#include <string>

#include "core/app.h"
#include "core/car.h"

namespace kelmodex::files {

core::CarCorner cornerFromSetup(const core::Setup& setup);
void applyCorner(core::App& app, const core::CarCorner& corner);
void writeCornerDamperFile(const std::string& file, const core::CarCorner& corner);

}  // namespace kelmodex::files
