// The "balance" action (the Balance button): shows the two turn windows again
// and draws the front/rear force balance of curves 1 to 4 into them.
#include "balance/balance.h"

#include <cmath>

#include "balance/forcebalance.h"
#include "core/windows.h"
#include "plot/clearfunction.h"
#include "windows/resources.h"

namespace kelmodex::balance {

namespace {

using graphics::Graphics;
using graphics::ObjectId;

bool validLimits(const std::optional<double>& lo, const std::optional<double>& hi) {
    return lo && hi && std::isfinite(*lo) && std::isfinite(*hi) && *lo < *hi;
}

// Returns the force axes to the empty chart. The speed limits typed in the
// main window are not used by the force balance, which sets its own fixed
// range right after; boxes that do not make a range are passed on as that range.
void resetForceAxes(Graphics& g, const core::Setup& setup, double gridEnd) {
    const bool typed = validLimits(setup.xmin, setup.xmax);
    plot::clearfunction(g, typed ? setup.xmin : 0.0, typed ? setup.xmax : gridEnd, setup.ymin,
                        setup.ymax, setup.units);
}

// Shows a turn window again and empties its three axes.
void resetTurnWindow(Graphics& g, const core::Setup& setup, double gridEnd, ObjectId plothandle,
                     ObjectId id, ObjectId balanceAxes) {
    graphics::Figure& f = g.selectFigure(g.figureOf(plothandle));
    f.color = windows::kWindowBeige;
    g.touch(f.number);
    g.setCurrentAxes(plothandle);
    resetForceAxes(g, setup, gridEnd);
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
    const core::Setup& setup = app.setup;

    g.selectFigure(core::kMainWindow);
    // Everything that can fail is checked once, before either window changes.
    const TurnAxes axes = checkedTurnAxes(
        g, {s.plothandle_lht, s.balance_lht, s.ID_lht, s.plothandle_rht, s.balance_rht, s.ID_rht});
    const graphics::Limits forceLimits = checkedForceLimits(setup.ymin, setup.ymax);
    const BalanceVariant& variant = balanceVariant(setup.units);
    const model::BalanceShares shares = forceBalance(s.plotdata, setup.units);

    const double end = variant.grid.end;
    resetTurnWindow(g, setup, end, axes.plothandle_lht, axes.ID_lht, axes.balance_lht);
    resetTurnWindow(g, setup, end, axes.plothandle_rht, axes.ID_rht, axes.balance_rht);

    drawForceBalance(app, variant, shares, axes, forceLimits);

    g.selectFigure(g.figureOf(axes.plothandle_lht));
    g.setZoom(true);
    g.selectFigure(g.figureOf(axes.plothandle_rht));
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::balance
