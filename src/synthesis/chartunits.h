// The unit system the comparison chart shows now, as the tools that draw on it read it.
#pragma once

#include "core/app.h"
#include "core/setup.h"
#include "core/windows.h"
#include "model/synthesis.h"
#include "plot/chart.h"

namespace kelmodex::synthesis {

// SI when the main window's SIUnits button is selected, the rule by which the chart redraw
// converts every stored curve; the unit factors of the last Plot may belong to the other
// system. Leaves the main window current.
inline bool chartShowsSI(core::App& app) {
    app.gfx.selectFigure(core::kMainWindow);
    return model::isSI(core::unitsOf(app.gfx));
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
