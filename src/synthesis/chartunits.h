// The unit system the comparison chart shows now, as the tools that draw on it read it.
#pragma once

#include "core/state.h"
#include "model/synthesis.h"

namespace kelmodex::synthesis {

// SI when the SIUnits button was selected at the start of this action, as the chart redraw
// decides; the unit factors of the last Plot may belong to the other system.
inline bool siSelected(const core::State& s) {
    return s.siunits && *s.siunits == 1;
}

// A stored curve's branch converted from its raw fields, as the chart draws it.
inline std::vector<double> chartVelocity(const std::vector<double>& raw, double scale,
                                         const core::OverlayRecord& r, bool si) {
    return model::displayVelocity(raw, model::unitFactors(si).velocity, scale, *r.motionratio);
}
inline std::vector<double> chartForce(const std::vector<double>& raw, double scale,
                                      const core::OverlayRecord& r, bool si) {
    return model::displayForce(raw, scale, model::unitFactors(si).force, *r.gasforce,
                               *r.motionratio);
}

// "m/s" or "inches/s".
inline const char* velocityUnit(bool si) {
    return si ? "m/s" : "inches/s";
}

}  // namespace kelmodex::synthesis
