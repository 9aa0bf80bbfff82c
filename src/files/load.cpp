// The "load" action (the Load button).
#include "files/load.h"

#include "platform/error.h"

namespace kelmodex::files {

void load(core::App&) {
    throw Error("The action \"load\" is not available yet in this version.");
}

}  // namespace kelmodex::files
