// The comparison chart's right-button menu: saving the chart as a picture
// and copying the curves shown as text for a spreadsheet.
#pragma once

#include <string>

#include "core/app.h"
#include "plot/chart.h"

namespace kelmodex::plot {

// "Save chart as image…": asks for a file, format and size and saves the
// comparison window's chart with its identification list.
void saveChartImage(core::App& app);

// The folder the image dialog opens in: that of the last curve file chosen,
// else the curve-file folder beside the program.
std::string imageFolder(const core::App& app);

// "Copy curve data": the curves shown, as tab-separated columns with a
// header line, on the clipboard.
void copyCurveData(core::App& app);

// Round limits that hold every point of every curve the chart shows, the
// origin included; throws kelmodex::Error when it shows none.
ChartLimits fittingLimits(const graphics::Axes& chart);

// "Fit all curves": types those limits into the main window's four limit
// boxes, then rescales as the Rescale button does.
void fitAllCurves(core::App& app);

}  // namespace kelmodex::plot
