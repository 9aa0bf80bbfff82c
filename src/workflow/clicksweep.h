// The "Click sweep" window: for one adjuster of the main window's set-up, the force at the
// speed points (Curve numbers' velocity list) of the curve Plot would draw with every click the
// data set serves, shaded as a heat map per speed. Clicking a row sets that click in the main
// window and previews it.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::workflow {

// Tag of the window, and of its controls: the pop-up "adjuster" (LSC, HSC, LSR, HSR); the
// buttons "copytable", "savecsv"; the text "status"; per block of rows b = 1, 2 the column
// headings "head<b>_<c>" (c = 0 the click, 1.. the speed points); the cells "cell<r>_<c>" for
// rows r = 1..kClickSweepRows (c = 0 the click's text, marked where it is the set-up's own).
inline constexpr const char* kClickSweepTag = "ClickSweep";
inline constexpr int kClickSweepRows = 52;     // the longest pop-up list, two blocks of 26
inline constexpr int kClickSweepColumns = 6;   // speed points shown (Copy and CSV hold all)

// Opens the window beside the chart (raises it when open) and returns its number.
int openClickSweep(core::App& app);

// The window's number, 0 when it is not open.
int clickSweepWindow(const core::App& app);

// After every action: when the window is open, sweeps the main window's set-up again. Never
// throws; a set-up that cannot be swept empties the table and says why.
void followClickSweep(core::App& app);

// Sets the click of the table's row (from 1) in the main window's pop-up, as a click on that
// row does, and previews it. Throws kelmodex::Error when the window is not open or has no such
// row.
void chooseSweepRow(core::App& app, int row);

// The table as "Copy table" puts it on the clipboard (tab-separated, a header line first,
// forces in full precision). Throws kelmodex::Error when the window is not open.
std::string clickSweepText(core::App& app);

}  // namespace kelmodex::workflow
