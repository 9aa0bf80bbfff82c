// The valve seat actions, run after a load.
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "valveseatcompression": shows the seat of the selected compression valve.
void valveseatcompression(core::App& app);

// "valveseatrebound": shows the seat of the selected rebound valve.
void valveseatrebound(core::App& app);

}  // namespace kelmodex::plot
