// The valve seat actions, run after a load.
#include "synthesis/valveseat.h"

#include "platform/error.h"

namespace kelmodex::synthesis {

void valveseatcompression(core::App&) {
    throw Error("The action \"valveseatcompression\" is not available yet in this version.");
}

void valveseatrebound(core::App&) {
    throw Error("The action \"valveseatrebound\" is not available yet in this version.");
}

}  // namespace kelmodex::synthesis
