// The car: four corners (LF, RF, LR, RR), each with its damper set-up, its quarter-car masses
// and rates and a note, and the car's own details. The car file (files/carfile.h) stores it;
// the Car window edits it; the ride view and the set-up sheet read it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/setup.h"
#include "core/workflow.h"
#include "model/ride.h"

namespace kelmodex::core {

struct CarCorner {
    // The damper as the main window holds it: both valves (a saved valve is one of the last
    // items), the four clicks, piston and shaft texts and motion ratio, as a damper file stores
    // them. The units, limit boxes and ticks of the set-up are not part of a corner.
    Setup setup;
    // kg, kg, N/mm, N/mm; always SI. A new corner starts as a heavy downforce car's corner:
    // body mode near 2.9 Hz, wheel mode near 16 Hz.
    model::QuarterCar ride{400, 60, 200, 400};
    std::string note;
};

struct Car {
    std::string name, date, track, session, note;
    std::array<CarCorner, 4> corners;  // LF, RF, LR, RR (model::kCornerNames)
    // The main window's set-ups plotted, oldest first, saved with the car.
    std::vector<SetupHistoryEntry> history;
};

// What the program holds of the car.
struct CarState {
    Car car;
    bool hasCar = false;   // a car was loaded, saved or made in this session
    std::string carFile;   // the file it was loaded from or saved to (empty: none)
    // The chart curve (overlay number, 1-based) each corner is assigned: set by "Plot all four"
    // or by hand in the Car window, 0 for none. The balance per turn and the per-corner numbers
    // use these, never "the last four curves".
    std::array<int, 4> chartCurve{0, 0, 0, 0};
    int carWindow = 0;   // the "Car" window's figure (0: none open)
    int rideWindow = 0;  // the "Ride" window's figure (0: none open)
};

}  // namespace kelmodex::core
