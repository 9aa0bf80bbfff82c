// The "view" action (the Plot button).
#pragma once

#include "core/app.h"

namespace kelmodex::synthesis {

// Computes the compression and rebound curves of the damper set up in the
// current (main) window, stores them as overlay `counter` and redraws the
// chart; opens the overlay limit warning instead when 14 curves are stored.
// A selection without data, a non-numeric adjuster, a piston no larger than a
// shaft or a motion ratio that is not a positive number stops the action
// with a message and stores nothing.
void view(core::App& app);

}  // namespace kelmodex::synthesis
