// The window resource files and the two logos that sit in the program's
// working directory.
#pragma once

#include <filesystem>

#include "platform/datafile/matfile.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::datagen {

// Writes kelmodex_interface_v22.mat, plotfigure.mat, lht.mat, rht.mat,
// warningCT.mat, stacks.mat, logo_small.bmp (115 x 51) and logo_plot.bmp
// (167 x 78) into dir, which must exist. Deterministic: the same files every run.
void writeWindowResources(const std::filesystem::path& dir);

// The variables of each resource file, in the order they are written.
datafile::NamedValues mainWindowResources();                // kelmodex_interface_v22: mat0..mat20
datafile::NamedValues comparisonWindowResources();          // plotfigure: mat0..mat6
datafile::NamedValues turnWindowResources(bool rightHand);  // lht: mat0..mat5, rht: + mat6
datafile::NamedValues warningResources();                   // warningCT: mat0, mat1
datafile::NamedValues stackCardResources();                 // stacks: mat0

// The logos: "kelmodex" in slanted dark blue and blue letters on window
// beige, an orange rule and "DAMPER VALVING" below it.
graphics::Image smallLogo();  // 115 x 51, the main window
graphics::Image plotLogo();   // 167 x 78, the chart windows

}  // namespace kelmodex::datagen
