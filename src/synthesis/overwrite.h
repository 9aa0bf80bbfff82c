// The "overwrite" action (the Update # button).
#pragma once

#include "core/app.h"

namespace kelmodex::synthesis {

// "overwrite": recomputes the overlay numbered in curveselect from the current set-up.
void overwrite(core::App& app);

}  // namespace kelmodex::synthesis
