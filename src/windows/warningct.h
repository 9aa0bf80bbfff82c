// The overlay limit warning: a small window whose OK button closes it.
#pragma once

#include <filesystem>

#include "platform/graphics/graphics.h"

namespace kelmodex::windows {

// Builds a new warning window as the next figure from the data file
// "warningCT" in workingDirectory (colour map mat0, OK font size mat1; 10
// when the file has no mat1). Its OK button closes this window, whichever
// window is current. A missing file throws kelmodex::Error and builds nothing.
// Returns the figure number.
int warningct(graphics::Graphics& g, const std::filesystem::path& workingDirectory);

}  // namespace kelmodex::windows
