// Valve seat parts by valve position.
#include "model/valveseat.h"

namespace kelmodex::model {

std::string valveSeatPart(double position) {
    return position > kLastValveOnSeat02 ? "5820-01" : "5820-02";
}

}  // namespace kelmodex::model
