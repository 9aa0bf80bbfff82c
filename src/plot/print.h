// The "print" action (the Print button).
#pragma once

#include <vector>

#include "core/app.h"

namespace kelmodex::plot {

// "print": prints the comparison window after the system print dialog; with
// the " All" box ticked, each shown turn window follows on a page of its own.
void print(core::App& app);

// The page set-up of the comparison window: the window in the left 0.90909
// of the page width and the full height; orientation and paper type stay the
// window's own (landscape A4).
void setPrintPage(graphics::Figure& figure);

// The windows printed, in page order: the comparison window, then with
// printall each turn window that is shown (left, then right).
std::vector<int> pagesToPrint(const graphics::Graphics& g, const core::State& s, bool printall);

}  // namespace kelmodex::plot
