// The "overwrite" action (the Update # button).
#include "plot/overwrite.h"

#include <cmath>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"

namespace kelmodex::plot {

namespace {

// The curve number typed in curveselect: a whole number of a curve shown.
double curveNumber(graphics::Graphics& g, double counter) {
    const graphics::Control* box = g.findControl(core::kMainWindow, "curveselect");
    const std::string typed = box ? box->string : std::string();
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

    g.selectFigure(core::kMainWindow);
    const double n = curveNumber(g, s.counter);
    const bool holdimport = core::isTicked(g, core::kMainWindow, "holdimport");
    const bool holdroehrig = core::isTicked(g, core::kMainWindow, "holdroehrig");
    // What the final redraw needs is checked before the curve is replaced.
    checkedLimits(s.xmin, s.xmax, s.ymin, s.ymax);
    checkHeldCurves(s, holdimport, holdroehrig);
    checkRedraw(app, s.counter);

    const double remembered = s.counter;
    s.counter = n;
    try {
        g.selectFigure(core::kMainWindow);
        core::kelmodex_processor(app, "view");
    } catch (...) {
        // A refused computation must not move the next Plot's position.
        s.counter = remembered;
        g.selectFigure(core::kMainWindow);
        throw;
    }
    s.counter = remembered;

    redrawChart(app);
    heldCurveRedraw(app, holdimport, holdroehrig);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
