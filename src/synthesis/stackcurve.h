// The predicted curve of an edited shim stack, at the main window's set-up, for the designer.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"
#include "model/valvephysics.h"

namespace kelmodex::synthesis {

// The valve of the data set a stack edit starts from: its name in the branch's valve list and
// its stack.
struct StackBase {
    std::string name;
    model::ValveSpec valve;
};

// Display curves (velocity, force in the main window's units) of one branch: the base valve's
// measured record and the edited stack's record anchored on it, through the same synthesis as
// Plot at the main window's high- and low-speed clicks of that branch, its geometry, motion
// ratio and units. Rebound forces are negative, as the chart shows them.
struct StackCurves {
    std::vector<double> baseVelocity, baseForce, editedVelocity, editedForce;
    model::Record editedRecord;  // raw, at the reference area, as a data set holds it
    // The same two branches raw, as an overlay holds one (rebound forces negative), and the
    // scale and motion ratio that make the display curves of them.
    std::vector<double> baseRawVelocity, baseRawForce, editedRawVelocity, editedRawForce;
    double scale = 1, motionratio = 1;
    int highSpeedClick = 0;      // 0..50
};

// Refuses (kelmodex::Error) a base the data set does not hold, a main window set-up that Plot
// would refuse, and a stack the model refuses.
StackCurves stackCurves(const core::App& app, const StackBase& base, const model::ValveSpec& edited,
                        bool rebound);

}  // namespace kelmodex::synthesis
