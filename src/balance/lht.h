// The left-hand-turn window, and the builder it shares with the right-hand one.
#pragma once

#include <filesystem>
#include <string>

#include "platform/graphics/graphics.h"

namespace kelmodex::balance {

// Builds the "Left Hand Turn" window as the next figure from the data file
// "lht" and the image "logo_plot.bmp" in workingDirectory, both read before
// the window is created (a missing one throws kelmodex::Error and builds
// nothing). Returns the figure number.
int lht(graphics::Graphics& g, const std::filesystem::path& workingDirectory);

// What tells the two turn windows apart.
struct TurnWindowLayout {
    std::string dataFile;  // "lht", "rht"; also the tag suffix
    std::string title;     // "Left Hand Turn", "Right Hand Turn"
    graphics::Rect compressionText;
    double compressionFontSize = 0;  // 0: the platform's default
};

int buildTurnWindow(graphics::Graphics& g, const std::filesystem::path& workingDirectory,
                    const TurnWindowLayout& layout);

}  // namespace kelmodex::balance
