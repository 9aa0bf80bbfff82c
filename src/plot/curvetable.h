// The "Curve numbers" table: for every curve and branch the chart shows, its knee, low- and
// high-speed coefficients, fit rms, forces at chosen velocities and damping ratios, with
// changes in % against a chosen baseline row; as display text and as tab-separated text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/measured.h"
#include "core/overlays.h"
#include "model/curvenumbers.h"

namespace kelmodex::plot {

// One branch of a curve the chart shows, as it draws it (chart units, after the motion ratio).
struct ChartBranch {
    std::string curve;   // "1" ... "14", "Import", "Dyno"
    int overlay = 0;     // the overlay's number, 0 for a held measured curve
    std::string id;      // the branch's part of the identification ("Comp: D21 - LSC20 - HSC30",
                         // "Imported curve, rebound")
    std::string branch;  // "compression" or "rebound"
    std::vector<double> velocity, force;
    int measuredId = 0;  // the entry of the list of measured curves, 0 for none
};

// The name of an entry's rows: "Import", "Dyno", "Run", with the entry's number when the list
// holds more than one of its kind ("Dyno 4").
std::string measuredRowName(const core::MeasuredCurves& measured, const core::MeasuredCurve& c);

// Overlays 1 to counter - 1 in the units selected (si), then the imported curve and the
// dynamometer curve when the identification list names them as shown.
std::vector<ChartBranch> chartBranches(const core::Overlays& overlays, const core::MeasuredCurves& measured,
                                       bool si);

struct TableSettings {
    bool si = true;
    double end = 0;                       // range end: the chart's vmax
    std::vector<double> velocities;       // the force columns
    std::optional<model::Corner> corner;  // damping ratios when given
};

struct TableRow {
    ChartBranch source;
    bool shown = true;
    // Knee velocity, knee force, c_LS, c_HS, rms, one force per velocity, then zeta_LS and
    // zeta_HS when a corner is given; a force beyond the branch's end is empty.
    std::vector<std::optional<double>> values;
    std::string why;  // why the branch cannot be read over the range; values then empty
};

// The column headings of the numbers, with their units.
std::vector<std::string> numberHeadings(const TableSettings& t);

std::vector<TableRow> readTable(std::vector<ChartBranch> branches, const TableSettings& t,
                                const std::vector<int>& hiddenCurves);

// "1 compression", "Import rebound": how a row is named in the baseline choice.
std::string rowName(const TableRow& r);

// The table as text for a spreadsheet: a header line, then one line per row, cells separated
// by sep (a tab, or a comma with quoted cells where needed); numbers in full precision. With a
// baseline row (index into rows), every number also gets its change in % against it.
std::string tableText(const std::vector<TableRow>& rows, const TableSettings& t,
                      std::optional<std::size_t> baseline, char sep);

// The text of a CSV file: first the lines that say what the numbers were read with, each
// starting with "#" (range, units, corner mass and wheel rate), then the table with commas.
std::string csvText(const std::vector<TableRow>& rows, const TableSettings& t,
                    std::optional<std::size_t> baseline);

}  // namespace kelmodex::plot
