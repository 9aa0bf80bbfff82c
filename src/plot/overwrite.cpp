// The "overwrite" action (the Update # button).
#include "plot/overwrite.h"

#include "platform/error.h"

namespace kelmodex::plot {

void overwrite(core::App&) {
    throw Error("The action \"overwrite\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
