// The "rescale" action (the Rescale button).
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "rescale": redraws the chart with the limits of the four limit boxes.
void rescale(core::App& app);

}  // namespace kelmodex::plot
