// The comparison window (chart, identification list, logo), and the frame
// that it shares with the two turn windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace kelmodex::windows {

// Builds the comparison window "Damper Curve Comparison" as the next figure
// from the data file "plotfigure" and the image "logo_plot.bmp" in
// workingDirectory. Both are read before the window is created: a missing or
// bad one throws kelmodex::Error and builds nothing. Returns the figure number.
int plotfigure(graphics::Graphics& g, const std::filesystem::path& workingDirectory);

// Creates the next figure as a chart window: 600 x 450 points at (150, 75),
// beige, A4 landscape paper, hidden rather than destroyed when closed so
// that references into it stay good.
graphics::Figure& newChartWindow(graphics::Graphics& g, const std::string& name,
                                 const std::vector<graphics::Color>& colormap);

// A visible chart axes: box, grid, white, black axes, fixed limits.
graphics::Axes chartAxes(std::string tag, graphics::Rect position, graphics::Limits x,
                         graphics::Limits y, std::vector<graphics::Color> colorOrder);

// Hidden axes that only hold markers and texts (identification lists).
graphics::Axes hiddenAxes(std::string tag, graphics::Rect position,
                          std::vector<graphics::Color> colorOrder);

// The hidden logo axes in the lower right corner of a chart window, showing logo.
graphics::Axes chartLogoAxes(graphics::Image logo, std::vector<graphics::Color> colorOrder);

// A "Compression" or "Rebound" marker inside a chart corner (normalized units).
graphics::Control chartCornerText(std::string text, graphics::Rect position, double fontSize);

// Title and axis labels of the chart windows: "times" italic.
graphics::Label chartLabel(std::string text, double size = 10);

}  // namespace kelmodex::windows
