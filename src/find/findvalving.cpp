// Find valving: the set-up of the data set that matches a measured curve.
#include "find/findvalving.h"

#include "platform/error.h"

namespace kelmodex::find {

void findValvingForImport(core::App&) {
    throw Error("The action \"findValvingForImport\" is not available yet in this version.");
}

void findValvingForDyno(core::App&) {
    throw Error("The action \"findValvingForDyno\" is not available yet in this version.");
}

bool importLoaded(const core::State&) { return false; }
bool dynoLoaded(const core::State&) { return false; }

}  // namespace kelmodex::find
