// The unit actions "si" and "us" (the Metric and Imperial radio buttons).
#include "plot/units.h"

#include "platform/error.h"

namespace kelmodex::plot {

void si(core::App&) {
    throw Error("The action \"si\" is not available yet in this version.");
}

void us(core::App&) {
    throw Error("The action \"us\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
