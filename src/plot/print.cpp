// The "print" action (the Print button).
#include "plot/print.h"

#include "platform/error.h"

namespace kelmodex::plot {

void print(core::App&) {
    throw Error("The action \"print\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
