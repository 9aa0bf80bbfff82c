// The unit actions "si" and "us" (the Metric and Imperial radio buttons).
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "si": switches the chart and the limit boxes to SI units.
void si(core::App& app);

// "us": switches the chart and the limit boxes to US units.
void us(core::App& app);

}  // namespace kelmodex::plot
