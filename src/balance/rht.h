// The right-hand-turn window.
#pragma once

#include <filesystem>

#include "platform/graphics/graphics.h"

namespace kelmodex::balance {

// Builds the "Right Hand Turn" window as the next figure from the data file
// "rht" and the image "logo_plot.bmp" in workingDirectory, both read before
// the window is created (a missing one throws kelmodex::Error and builds
// nothing). Returns the figure number.
int rht(graphics::Graphics& g, const std::filesystem::path& workingDirectory);

}  // namespace kelmodex::balance
