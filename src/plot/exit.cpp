// The "exit" action (the EXIT button).
#include "plot/exit.h"

#include "platform/error.h"

namespace kelmodex::plot {

void exitProgram(core::App&) {
    throw Error("The action \"exit\" is not available yet in this version.");
}

}  // namespace kelmodex::plot
