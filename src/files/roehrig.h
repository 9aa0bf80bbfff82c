// The "roehrig" action (the Roehrig button).
#pragma once

#include "core/app.h"

namespace kelmodex::files {

// "roehrig": reads a dynamometer export and draws it on the chart.
void roehrig(core::App& app);

}  // namespace kelmodex::files
