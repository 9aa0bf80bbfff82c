// The set-up sheet: one printable A4 page (landscape) with the car's details, the four corners'
// set-ups and ride values, a chart of the corners' curves, the table of their Curve numbers,
// ride numbers and balance, and the notes. It is a window of its own, so the user sees what
// prints.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"

namespace kelmodex::car {

// Tag of the sheet's window; its chart axes is tagged "sheetchart".
inline constexpr const char* kSetupSheetTag = "SetupSheet";

// Builds the sheet anew from the car, the corners' assigned curves (or, when no corner has one,
// every curve on the chart) and the chart's units; opens its window (beside the chart) or
// refills it when open. Returns its figure number.
int showSetupSheet(core::App& app);

// Shows the sheet and prints it through the print dialog, one page. A cancelled dialog prints
// nothing.
void printSetupSheet(core::App& app);

// Every text the sheet shows, in order (for the user's copy and for checks).
std::vector<std::string> setupSheetTexts(const core::App& app);

}  // namespace kelmodex::car
