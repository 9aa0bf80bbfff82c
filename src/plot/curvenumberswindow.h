// The "Curve numbers" window: beside the chart, the numbers of every curve it shows, with a
// Show tick per curve that takes the curve off the chart without losing its slot.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::plot {

// Tag of the window, and of its controls: edit boxes "velocities", "mass", "rate"; the pop-up
// "baseline"; buttons "copytable", "savecsv"; texts "range", "header", "row1".."row32" and
// the Show ticks "show1".."show32" (on each overlay's compression row).
inline constexpr const char* kCurveNumbersTag = "CurveNumbers";
inline constexpr int kCurveNumbersRows = 32;  // 14 overlays, the imported and dynamometer curves

// Opens the window beside the chart (raises it when open) and returns its number.
int openCurveNumbers(core::App& app);

// After every action: forgets Show choices of slots past the last curve and, when the window
// is open, brings its table up to date with the chart. Never throws.
void followChart(core::App& app);

// The table as "Copy table" puts it on the clipboard (tab-separated, header line first).
std::string curveNumbersText(core::App& app);

}  // namespace kelmodex::plot
