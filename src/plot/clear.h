// The "clear" action (the Clear button).
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "clear": empties the chart; without All keeps overlay 1.
void clear(core::App& app);

}  // namespace kelmodex::plot
