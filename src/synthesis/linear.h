// The "linear" action (the Linear button).
#pragma once

#include "core/app.h"

namespace kelmodex::synthesis {

// "linear": draws a straight reference line with the slope of the slope box.
void linear(core::App& app);

}  // namespace kelmodex::synthesis
