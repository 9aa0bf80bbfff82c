// The "Measured curves" window: one row per entry of the list of measured curves (Show tick,
// label, colour and line style, Find valving, Remove) and the baseline of the % differences at
// the speed points with the tick that shows them on the chart.
#pragma once

#include <functional>

#include "core/app.h"

namespace kelmodex::plot {

// Tag of the window, and of its controls: per row i (1..kMeasuredRows) the tick "show<i>", the
// edit box "label<i>", the pop-up "style<i>", the buttons "find<i>" and "remove<i>" and the
// text "source<i>"; the pop-up "baseline", the tick "labels", the text "note".
inline constexpr const char* kMeasuredTag = "MeasuredCurves";
inline constexpr int kMeasuredRows = 12;

// What the row's Find valving button runs (find/ lies above the chart, so the menu entry that
// opens the window hands it in).
using FindForEntry = std::function<void(core::App&, int id)>;

// Opens the window beside the main window (raises it when open) and returns its number.
int openMeasuredCurves(core::App& app, FindForEntry find = {});

// After every action: when the window is open, brings its rows and baseline choices up to date
// with the list and the chart. Never throws.
void followMeasured(core::App& app);

// Sets the baseline of the % differences (a row name of Curve numbers, empty for none) and
// whether the chart shows them, and draws the chart again.
void setSpeedDifferences(core::App& app, const std::string& baseline, bool show);

}  // namespace kelmodex::plot
