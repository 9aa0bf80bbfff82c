// The "Dyno runs" window.
#include "dyno/dynoruns.h"

namespace kelmodex::dyno {

int openDynoRuns(core::App&) { return 0; }

}  // namespace kelmodex::dyno
