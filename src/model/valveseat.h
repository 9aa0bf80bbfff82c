// Valve seat parts: which seat goes with a valve, by its position in the valve list.
#pragma once

#include <string>

namespace kelmodex::model {

// The first seven valves of the list sit on "5820-02", the rest on "5820-01".
inline constexpr double kLastValveOnSeat02 = 7;

// The seat part of the valve at pop-up position `position` (counting from 1).
std::string valveSeatPart(double position);

}  // namespace kelmodex::model
