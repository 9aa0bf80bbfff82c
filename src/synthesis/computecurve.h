// The curve of a set-up, computed from the valving data set: the typed core of Plot, shared by
// the Plot button, the command-line tool and everything that computes "the curve Plot would
// draw". Nothing here reads a control or draws.
#pragma once

#include <string>

#include "core/overlays.h"
#include "core/setup.h"
#include "model/dampergeometry.h"
#include "model/datacheck.h"
#include "model/resamplememo.h"
#include "model/units.h"

namespace kelmodex::synthesis {

// A set-up's damper, checked: the valve items and their texts, each clicker's record (its
// item's number plus 1) and text, the dimensions and the geometry they give.
struct CheckedDamper {
    double compressionValve = 1, reboundValve = 1;  // item numbers
    std::string cvalve, rvalve;                      // their texts
    double lscItem = 1, hscItem = 1, lsrItem = 1, hsrItem = 1;  // pop-up item numbers
    double LSC = 1, HSC = 1, LSR = 1, HSR = 1;                  // records
    std::string cbleed, chigh, rbleed, rhigh;                   // clicker texts
    std::string pistonText, internalText, externalText, motionRatioText;  // as typed
    double motionratio = 1;
    model::DamperGeometry geometry;
};

// Checks the damper part of a set-up in the order Plot always has: a pop-up without a
// selected item, a clicker that is not a whole number of clicks, a dimension that is not a
// number of millimetres, a motion ratio that is not positive, a piston no larger than a shaft,
// a geometry whose curve does not convert to the set-up's units. Throws kelmodex::Error with the message the user sees.
CheckedDamper checkedDamper(const core::Setup& setup);

// The overlay record of the checked damper in the units given, as curve number `slot` (its
// identification texts start with that number). The data set's records that the set-up
// selects must exist (kelmodex::Error naming the pop-up otherwise); a geometry whose curve is
// not finite is refused. memo remembers resampled curves between calls.
core::OverlayRecord computeCurve(const CheckedDamper& damper, model::Units units,
                                 const model::ValvingData& data, model::ResampleMemo& memo,
                                 double slot);

// The same for an unchecked set-up: checkedDamper, then computeCurve in the set-up's units.
core::OverlayRecord computeCurve(const core::Setup& setup, const model::ValvingData& data,
                                 model::ResampleMemo& memo, double slot);

}  // namespace kelmodex::synthesis
