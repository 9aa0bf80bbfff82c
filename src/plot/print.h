// The "print" action (the Print button).
#pragma once

#include <vector>

#include "core/app.h"

namespace kelmodex::plot {

// "print": prints the comparison window after the system print dialog; with
// the " All" box ticked, every other open window that shows a chart (the turn
// windows, the designer's stack drawing) follows, each on a page of its own.
void print(core::App& app);

// Paper margin on every side of a printed window, in millimetres.
inline constexpr double kPrintMarginMm = 10;

// The page set-up of a printed window: as large as the page less the margin
// allows at the window's own shape, centred on the page (normalized page
// fractions); orientation and paper type stay the window's own.
void setPrintPage(graphics::Figure& figure);

// The windows printed, in page order: the comparison window, then with
// printall every other open window that shows a chart or drawing (a visible
// axes), in the order they were opened (the main window's logo axes is hidden).
std::vector<int> pagesToPrint(const graphics::Graphics& g, const core::State& s, bool printall);

}  // namespace kelmodex::plot
