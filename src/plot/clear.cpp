// The "clear" action (the Clear button).
#include "plot/clear.h"

#include "platform/error.h"

namespace kelmodex::plot {

void clear(core::App&) {
    throw Error("The action \"clear\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
