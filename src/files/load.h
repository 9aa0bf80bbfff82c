// The "load" action (the Load button).
#pragma once

#include "core/app.h"

namespace kelmodex::files {

// "load": loads a saved damper set-up from a data file.
void load(core::App& app);

}  // namespace kelmodex::files
