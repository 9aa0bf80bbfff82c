// The "export" action (the Export # button).
#include "files/exportcurve.h"

#include "platform/error.h"

namespace kelmodex::files {

void exportCurve(core::App&) {
    throw Error("The action \"export\" is not available yet in this version.");
}

}  // namespace kelmodex::files
