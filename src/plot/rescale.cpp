// The "rescale" action (the Rescale button).
#include "plot/rescale.h"

#include "core/controls.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"

namespace kelmodex::plot {

void rescale(core::App& app) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;

    // Everything is checked before the chart changes, so a limit box without
    // a number leaves the chart with the limits it had.
    checkRedraw(app, s.counter);
    checkedLimits(s.xmin, s.xmax, s.ymin, s.ymax);
    g.selectFigure(core::kMainWindow);
    const bool holdimport = core::isTicked(g, core::kMainWindow, "holdimport");
    const bool holdroehrig = core::isTicked(g, core::kMainWindow, "holdroehrig");
    checkHeldCurves(s, holdimport, holdroehrig);

    // The redraw reads the limit boxes itself and takes the limits now typed.
    redrawChart(app);
    heldCurveRedraw(app, holdimport, holdroehrig);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
