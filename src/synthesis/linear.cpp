// The "linear" action (the Linear button).
#include "synthesis/linear.h"

#include "platform/error.h"

namespace kelmodex::synthesis {

void linear(core::App&) {
    throw Error("The action \"linear\" is not available yet in this version.");
}

}  // namespace kelmodex::synthesis
