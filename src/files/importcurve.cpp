// The "import" action (the Import button).
#include "files/importcurve.h"

#include "platform/error.h"

namespace kelmodex::files {

void importCurve(core::App&) {
    throw Error("The action \"import\" is not available yet in this version.");
}

}  // namespace kelmodex::files
