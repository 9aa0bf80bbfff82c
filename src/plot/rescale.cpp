// The "rescale" action (the Rescale button).
#include "plot/rescale.h"

#include "platform/error.h"

namespace kelmodex::plot {

void rescale(core::App&) {
    throw Error("The action \"rescale\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
