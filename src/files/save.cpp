// The "save" action (the Save button).
#include "files/save.h"

#include "platform/error.h"

namespace kelmodex::files {

void save(core::App&) {
    throw Error("The action \"save\" is not available yet in this version.");
}

}  // namespace kelmodex::files
