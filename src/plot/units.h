// The unit actions "si" and "us" (the Metric and Imperial radio buttons).
#pragma once

#include <string>

#include "core/app.h"
#include "plot/chart.h"

namespace kelmodex::plot {

// "si": switches the chart and the limit boxes to SI units.
void si(core::App& app);

// "us": switches the chart and the limit boxes to US units.
void us(core::App& app);

// The chart limits converted from US to SI units (velocity × 25.4 ÷ 1000,
// force × 4.45374 rounded) and back (velocity × 1000 ÷ 25.4, force ÷ 4.45374
// rounded); force limits round to whole numbers, halves away from zero.
ChartLimits limitsToSI(const ChartLimits& us);
ChartLimits limitsToUS(const ChartLimits& si);

// A converted limit as the limit box shows it: whole numbers in full, other
// numbers to six significant digits, without trailing zeros ("0.254", "-2227").
std::string limitText(double value);

}  // namespace kelmodex::plot
