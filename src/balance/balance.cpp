// The "balance" action (the Balance button): shows the two turn windows again
// and draws the front/rear force balance of curves 1 to 4 into them.
#include "balance/balance.h"

#include <cmath>

#include "balance/forcebalance.h"
#include "balance/forcebalanceimperial.h"
#include "balance/forcebalancemetric.h"
#include "core/controls.h"
#include "windows/resources.h"

namespace kelmodex::balance {

namespace {

using graphics::Graphics;
using graphics::ObjectId;

bool validLimits(const std::optional<double>& lo, const std::optional<double>& hi) {
    return lo && hi && std::isfinite(*lo) && std::isfinite(*hi) && *lo < *hi;
}

// Returns the force axes to their empty state, as the chart's reset does. A
// speed limit that is not a number is left out: the force balance sets its
// own fixed speed range right after.
void resetForceAxes(Graphics& g, const core::State& s) {
    const graphics::Font font{"times", 10, "normal", "italic"};
    const bool si = s.siunits == 1;
    g.hold(false);
    g.plot({0, 0.25}, {-10000, 5000}, graphics::parseLineSpec("w"));
    g.grid(true);
    if (validLimits(s.xmin, s.xmax) && validLimits(s.ymin, s.ymax)) {
        g.setLimits({*s.xmin, *s.xmax}, {*s.ymin, *s.ymax});
    }
    g.setTitle("Damper Curve Comparison", font);
    g.setXLabel(si ? "Velocity (m/s)" : "Velocity (inches/s)", font);
    g.setYLabel(si ? "Force (N)" : "Force (lbs)", font);
}

// Shows a turn window again and empties its three axes.
void resetTurnWindow(Graphics& g, const core::State& s, ObjectId plothandle, ObjectId id,
                     ObjectId balanceAxes) {
    graphics::Figure& f = g.selectFigure(g.figureOf(plothandle));
    f.color = windows::kWindowBeige;
    g.touch(f.number);
    g.setCurrentAxes(plothandle);
    resetForceAxes(g, s);
    g.setCurrentAxes(id);
    g.axes(id).visible = false;
    g.clearAxes();
    g.setCurrentAxes(balanceAxes);
    g.clearAxes();
    g.setZoom(true);
}

}  // namespace

void balance(core::App& app) {
    Graphics& g = app.gfx;
    core::State& s = app.state;

    g.selectFigure(1);
    s.siunits = core::controlValue(g, "SIUnits");
    s.usunits = core::controlValue(g, "USUnits");
    const bool si = s.siunits == 1;

    // Everything that can fail is checked before either window changes.
    const TurnAxes axes = checkedTurnAxes(
        g, {s.plothandle_lht, s.balance_lht, s.ID_lht, s.plothandle_rht, s.balance_rht, s.ID_rht});
    checkedForceLimits(s.ymin, s.ymax);
    checkedBalance(s.plotdata, si ? metricVariant() : imperialVariant());

    resetTurnWindow(g, s, axes.plothandle_lht, axes.ID_lht, axes.balance_lht);
    resetTurnWindow(g, s, axes.plothandle_rht, axes.ID_rht, axes.balance_rht);

    if (si) {
        forcebalancemetric(app, s.plotdata, s.plothandle_lht, s.balance_lht, s.ID_lht,
                           s.plothandle_rht, s.balance_rht, s.ID_rht, s.xmin, s.xmax, s.ymin,
                           s.ymax);
    } else {
        forcebalanceimperial(app, s.plotdata, s.plothandle_lht, s.balance_lht, s.ID_lht,
                             s.plothandle_rht, s.balance_rht, s.ID_rht, s.xmin, s.xmax, s.ymin,
                             s.ymax);
    }

    g.selectFigure(g.figureOf(axes.plothandle_lht));
    g.setZoom(true);
    g.selectFigure(g.figureOf(axes.plothandle_rht));
    g.setZoom(true);
    g.selectFigure(1);
}

}  // namespace kelmodex::balance
