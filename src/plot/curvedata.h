// The curves on the chart as tab-separated text, for pasting into a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "core/measured.h"
#include "core/overlays.h"

namespace kelmodex::plot {

// One column of numbers under its header.
struct DataColumn {
    std::string header;
    std::vector<double> values;
};

// A header line of the column names, then one line per row, cells separated
// by a tab; a column shorter than the longest leaves its cells empty below
// its end. Numbers are written with the fewest digits that read back as the
// same value. Lines end in "\n".
std::string tabSeparatedColumns(const std::vector<DataColumn>& columns);

// What the chart draws now, a velocity and a force column per branch:
// overlays 1 to counter - 1 converted to the units selected (si), headed
// "Curve 2 rebound force (lbs)"; with holdimport the imported curve of more
// than one row, with holdroehrig the dynamometer curve and a recording of
// more than one sample, as drawn (unconverted, "as imported").
std::vector<DataColumn> chartColumns(const core::Overlays& overlays, const core::MeasuredCurves& measured, bool si, bool holdimport,
                                     bool holdroehrig);

// chartColumns as text; kelmodex::Error when the chart shows no curve.
std::string curveDataText(const core::Overlays& overlays, const core::MeasuredCurves& measured, bool si,
                          bool holdimport, bool holdroehrig);

}  // namespace kelmodex::plot
