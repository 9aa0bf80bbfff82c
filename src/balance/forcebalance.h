// The force balance shared by its two unit variants: the corner curves taken
// from the stored records, the checks, and the drawing into the turn windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "model/balanceshares.h"
#include "model/synthesis.h"

namespace kelmodex::balance {

// What tells forcebalancemetric and forcebalanceimperial apart.
struct BalanceVariant {
    model::BalanceGrid grid;
    model::UnitFactors units;
    std::string forceLabel;     // "Force (N)", "Force (lbs)"
    std::string velocityLabel;  // "Velocity (m/s)", "Velocity (inches/s)"
    std::string velocityUnit;   // "m/s", "inches/s"
};
const BalanceVariant& metricVariant();
const BalanceVariant& imperialVariant();

// The handles of the six axes of the two turn windows.
struct TurnAxes {
    graphics::ObjectId plothandle_lht = 0, balance_lht = 0, ID_lht = 0;
    graphics::ObjectId plothandle_rht = 0, balance_rht = 0, ID_rht = 0;
};

// Records 1 to 4 as the corners LF, RF, LR, RR, converted from their raw
// fields into the variant's units as the chart converts them, and the shares.
// A record not plotted, a branch without a sample beyond a speed point, or a
// force limit that is not a number throws kelmodex::Error saying what to do;
// nothing is drawn before these checks pass.
model::BalanceShares checkedBalance(const std::vector<core::OverlayRecord>& plotdata,
                                    const BalanceVariant& variant);
// The force limits of the turn windows; both numbers, ymin below ymax.
graphics::Limits checkedForceLimits(const std::optional<double>& ymin,
                                    const std::optional<double>& ymax);

// The turn windows' axes, checked to exist.
TurnAxes checkedTurnAxes(const graphics::Graphics& g, const TurnAxes& axes);

// The variant of a unit system.
const BalanceVariant& balanceVariant(model::Units units);

// The front/rear balance of curves 1 to 4 (LF, RF, LR, RR) in the units given: the computation
// of the Balance button, checked as checkedBalance checks it. Reads no window.
model::BalanceShares forceBalance(const std::vector<core::OverlayRecord>& curves,
                                  model::Units units);

// Draws checked shares into both turns; the main window is current afterwards.
void drawForceBalance(core::App& app, const BalanceVariant& variant,
                      const model::BalanceShares& shares, const TurnAxes& axes,
                      graphics::Limits forceLimits);

// Both variants: check, then draw both turns; the main window is current afterwards.
void forcebalance(core::App& app, const BalanceVariant& variant,
                  const std::vector<core::OverlayRecord>& plotdata, const TurnAxes& axes,
                  const std::optional<double>& ymin, const std::optional<double>& ymax);

}  // namespace kelmodex::balance
