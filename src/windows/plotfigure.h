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

// Widens chart window `figure` so that its identification list (the hidden
// axes tagged "ID", whose texts start at a tenth of its width) shows every
// one of lines in full. Every child keeps its size and place in points; the
// extra width goes to the list. A window that already has room stays as it
// is. Returns the window's new width in points.
// No line widens the window past kWidestChartWindow points: names that long
// are cut where the list draws them (identificationRoom).
double fitIdentificationList(graphics::Graphics& g, int figure,
                             const std::vector<std::string>& lines);

// The widest the identification list may make a chart window, in points
// (1200 pixels: it stays on a 1366-pixel screen beside nothing else).
inline constexpr double kWidestChartWindow = 900;

// How wide, in points, an identification line of chart window figure may be
// drawn: from where its texts start to the window's right edge, less a margin.
// 0 when the window has no identification list laid out in points.
double identificationRoom(const graphics::Graphics& g, int figure);

// The item lists of the main window's six pop-up menus.
struct IdentificationItems {
    std::vector<std::string> compressionValves, reboundValves, lsc, hsc, lsr, hsr;
};

// The widest identification lines a curve can get from these items, as the
// Plot action writes them (curve 14, the widest item of every list; shaft,
// piston and motion-ratio texts of five characters).
std::vector<std::string> widestIdentificationLines(const IdentificationItems& items);

// The font of the identification texts: "times" 7.
graphics::Font identificationFont();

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
