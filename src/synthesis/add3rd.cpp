// The "add3rd" action (the Add 3rd button).
#include "synthesis/add3rd.h"

#include "platform/error.h"

namespace kelmodex::synthesis {

void add3rd(core::App&) {
    throw Error("The action \"add3rd\" is not available yet in this version.");
}

}  // namespace kelmodex::synthesis
