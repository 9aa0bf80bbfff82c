// The "add3rd" action (the Add 3rd button).
#pragma once

#include "core/app.h"

namespace kelmodex::synthesis {

// "add3rd": draws the overlay before the last with half the last one's force added.
void add3rd(core::App& app);

}  // namespace kelmodex::synthesis
