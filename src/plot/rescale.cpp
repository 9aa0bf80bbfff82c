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
    const core::Setup& setup = app.setup;
    const RedrawInputs redraw = checkRedraw(setup, s.counter, s);
    g.selectFigure(core::kMainWindow);
    checkHeldCurves(s, setup.holdImport, setup.holdRoehrig);

    // The redraw takes the limits now typed.
    redrawChart(app, redraw);
    heldCurveRedraw(app, redraw.limits, setup.holdImport, setup.holdRoehrig);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
