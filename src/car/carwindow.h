// The "Car" window: the car's details and its four corners (set-up, quarter-car masses and
// rates, note, the chart curve assigned to each), Load/Save car, "Plot all four", one table of
// each corner's Curve numbers and ride numbers, and the balance per turn of the four assigned
// curves.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/app.h"

namespace kelmodex::car {

// Tag of the window, and of its controls: buttons "loadcar", "savecar", "plotall", "sheet",
// "copytable", "savecsv"; boxes "name", "date", "track", "session", "note"; per corner n = 1..4
// (LF, RF, LR, RR): texts "corner<n>", "summary<n>a".."summary<n>c"; buttons "frommain<n>",
// "tomain<n>", "export<n>"; boxes "sprung<n>", "unsprung<n>", "spring<n>", "tyre<n>" with
// labels "sprung<n>Label" ... naming the unit; box "cornernote<n>"; pop-up "curve<n>"
// ("(none)", "Curve 1".."Curve 14"); texts "tableheader", "tablerow1".."tablerow<kTableRows>",
// "balanceheader", "balancerow1".."balancerow5", "status".
inline constexpr const char* kCarWindowTag = "Car";
inline constexpr int kTableRows = 18;

// Opens the window beside the chart (raises it when open) and returns its number. A car not
// yet made in this session gets today's date.
int openCarWindow(core::App& app);

// After every action: forgets corner assignments of curves no longer on the chart and, when
// the window is open, brings it up to date (units, curves, numbers). Never throws.
void followChart(core::App& app);

// The work of the window's buttons, for the window and for tools and tests. Each refuses with
// kelmodex::Error and then has changed nothing.
void loadCar(core::App& app);                                // "Load car…"
void saveCar(core::App& app);                                // "Save car…"
void plotAllFour(core::App& app);                            // "Plot all four" (an action)
void cornerFromMainWindow(core::App& app, std::size_t corner);  // "From main window"
void cornerToMainWindow(core::App& app, std::size_t corner);    // "To main window"
void exportCorner(core::App& app, std::size_t corner);          // "Export…"

// The table (corner numbers, then the balance per turn) as cells, first row the heading; the
// same cells the window shows, "Copy table" copies (tab-separated) and Save as CSV writes.
std::vector<std::vector<std::string>> carTable(core::App& app);
// The table as tab-separated text. Throws kelmodex::Error when the window is not open.
std::string carTableText(core::App& app);

// One line per part of a corner's set-up: compression valve and clicks, rebound valve and
// clicks, piston, shafts and motion ratio.
std::array<std::string, 3> setupSummary(const core::CarCorner& corner);

}  // namespace kelmodex::car
