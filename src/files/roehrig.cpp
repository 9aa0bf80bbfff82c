// The "roehrig" action (the Roehrig button).
#include "files/roehrig.h"

#include "platform/error.h"

namespace kelmodex::files {

void roehrig(core::App&) {
    throw Error("The action \"roehrig\" is not available yet in this version.");
}

}  // namespace kelmodex::files
