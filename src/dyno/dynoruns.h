// The "Dyno runs" window: raw dynamometer runs read by "Dyno run…", each analysed into its test
// speeds, with the gas force, the loops of chosen speeds and repeat statistics over runs.
#pragma once

#include "core/app.h"

namespace kelmodex::dyno {

// Opens the window (raises it when open) and returns its number.
int openDynoRuns(core::App& app);

}  // namespace kelmodex::dyno
