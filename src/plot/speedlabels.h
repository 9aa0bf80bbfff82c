// The % differences at the speed points: every curve on the chart against a baseline curve,
// at the velocities of Curve numbers, as small labels beside the points on the chart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "plot/curvetable.h"

namespace kelmodex::plot {

// One label: the curve's force at a speed point against the baseline's force there, both read
// as magnitudes and interpolated as Curve numbers reads them (model::forceAt).
struct SpeedDifference {
    std::string curve;   // the row name of Curve numbers ("2", "Import", "Run 5")
    std::string branch;  // "compression" or "rebound"
    double velocity = 0;
    double force = 0;    // the curve's force there, as drawn (rebound negative)
    double percent = 0;  // (|F| - |F base|) / |F base| in %
};

// The curves a redraw labels, in the units the chart shows: overlays 1 to counter - 1 that are
// not hidden, and the entries of the list of measured curves that are shown and held.
std::vector<ChartBranch> labelledBranches(const core::State& s, bool si, bool holdimport,
                                          bool holdroehrig);

// The differences of every curve of `branches` other than the baseline's at each point.
// A point beyond either curve's end, or where the baseline's force is 0, has none.
std::vector<SpeedDifference> speedDifferences(const std::vector<ChartBranch>& branches,
                                              const std::string& baseline,
                                              const std::vector<double>& points);

// "+12%", "-3%", "+4.5%": one decimal below 10 %, whole per cent from there.
std::string percentText(double percent);

// The row names a baseline can be chosen from, in chart order.
std::vector<std::string> baselineChoices(const core::State& s, bool si, bool holdimport,
                                         bool holdroehrig);

// Draws the labels into the chart when the tick is on and the baseline is on the chart;
// the texts carry the tag "speeddifference".
void drawSpeedLabels(core::App& app, bool si, bool holdimport, bool holdroehrig);

}  // namespace kelmodex::plot
