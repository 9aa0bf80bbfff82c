// The "Curve numbers" window: beside the chart, the numbers of every curve it shows, with a
// Show tick per curve that takes the curve off the chart without losing its slot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app.h"

namespace kelmodex::plot {

// Tag of the window, and of its controls: edit boxes "velocities", "mass", "rate" (read as
// typed); the pop-up "baseline"; buttons "copytable", "savecsv"; texts "range", "header" (the
// column names), "headerunits" (their units, below), "row1".."row32" and the Show ticks
// "show1".."show32" (on each overlay's compression row).
inline constexpr const char* kCurveNumbersTag = "CurveNumbers";
inline constexpr int kCurveNumbersRows = 32;  // 14 overlays, the imported and dynamometer curves

// The window's client area (pixels, from the screen's lower-left corner) for a table of
// contentWidth pixels and a window height: as wide as the content but never wider than the
// screen area, right of the main window where it fits there, else against the area's right
// edge; frame and title bar inside the area. Without a screen, right of the main window.
graphics::Rect curveNumbersPlace(double contentWidth, double height,
                                 const std::optional<graphics::Rect>& mainWindow,
                                 const std::optional<graphics::ScreenArea>& screen);

// Opens the window beside the chart (raises it when open) and returns its number.
int openCurveNumbers(core::App& app);

// After every action: forgets Show choices of slots past the last curve and, when the window
// is open, brings its table up to date with the chart. Never throws.
void followChart(core::App& app);

// Asks for a file name and writes csv there: ".csv" is added to a name without it, and a file of
// that name is replaced only when the user says so. A file that cannot be written throws
// kelmodex::Error saying `what` (e.g. "The table") could not be written.
void saveTableCsv(core::App& app, const std::string& csv, const std::string& what);

// The speed points of a unit system (m/s or inches/s): the velocity list of the window, as
// remembered (the window's box as typed while it is open), or the defaults 0.025, 0.05, 0.125
// and 0.25 m/s or 1, 2, 5 and 10 inches/s. Items that are not numbers of 0 or more are left out.
std::vector<double> speedPoints(core::App& app, bool si);

// The table as "Copy table" puts it on the clipboard (tab-separated, header line first).
std::string curveNumbersText(core::App& app);

}  // namespace kelmodex::plot
