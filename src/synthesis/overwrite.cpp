// The "overwrite" action (the Update # button).
#include "synthesis/overwrite.h"

#include <cmath>

#include "core/controls.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "synthesis/view.h"

namespace kelmodex::synthesis {

namespace {

// The curve number typed in curveselect: a whole number of a curve shown.
double curveNumber(const core::Setup& setup, double counter) {
    const std::string typed = setup.curveSelect.value_or(std::string());
    const int shown = static_cast<int>(counter) - 1;
    if (shown < 1) {
        throw Error("There is no curve to update yet: press Plot to store curve 1 first.");
    }
    const auto n = text::toNumber(typed);
    if (!n || *n != std::floor(*n) || *n < 1 || *n > shown) {
        const std::string valid = shown == 1 ? std::string("1, the only curve shown")
                                             : "a whole number from 1 to " + std::to_string(shown);
        throw Error("Curve number \"" + typed + "\" cannot be updated: type " + valid +
                    " in the box beside Update #.");
    }
    return *n;
}

}  // namespace

void overwrite(core::App& app) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    const core::Setup& setup = app.setup;

    g.selectFigure(core::kMainWindow);
    const double n = curveNumber(setup, s.counter);
    // What the final redraw needs is checked before the curve is replaced.
    const plot::ChartLimits limits =
        plot::checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);
    plot::checkHeldCurves(s, setup.holdImport, setup.holdRoehrig);
    plot::checkRedraw(setup, limits, s.counter, s);

    const double remembered = s.counter;
    s.counter = n;
    try {
        g.selectFigure(core::kMainWindow);
        view(app, setup);
    } catch (...) {
        // A refused computation must not move the next Plot's position.
        s.counter = remembered;
        g.selectFigure(core::kMainWindow);
        throw;
    }
    s.counter = remembered;

    plot::redrawChart(app, plot::checkRedraw(setup, limits, s.counter, s));
    plot::heldCurveRedraw(app, limits, setup.holdImport, setup.holdRoehrig);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::synthesis
