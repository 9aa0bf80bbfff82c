// The "clear" action (the Clear button).
#include "plot/clear.h"

#include "core/controls.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/clearfunction.h"
#include "plot/heldcurves.h"
#include "plot/measuredlist.h"
#include "plot/speedlabels.h"
#include "plot/plotfunctionmk2.h"
#include "plot/trackhistogram.h"

namespace kelmodex::plot {

void clear(core::App& app) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;

    const core::Setup& setup = app.setup;
    g.selectFigure(core::kMainWindow);
    bool clearall = setup.clearAll;
    const bool holdimport = setup.holdImport;
    const bool holdroehrig = setup.holdRoehrig;

    if (s.counter2 < 1) return;
    // Without a curve 1 there is nothing to keep, and a redraw must not ask for it.
    if (!clearall && (s.counter < 2 || !hasCurve(s, 1))) clearall = true;

    // A refused clear leaves the chart and the curves as they were.
    const ChartLimits limits = checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);
    checkHeldCurves(s, holdimport, holdroehrig);
    std::optional<RedrawInputs> redraw;
    if (!clearall) redraw = checkRedraw(setup, limits, 2, s);

    s.counter = clearall ? 1 : 2;
    // A cleared slot's next curve is a new one, shown.
    std::erase_if(s.hiddenCurves, [&s](int i) { return i >= s.counter; });

    g.selectFigure(core::kChartWindow);
    g.figure(core::kChartWindow).color = kWindowBeige;
    g.touch(core::kChartWindow);
    g.setCurrentAxes(s.plothandle);
    clearfunction(g, setup.xmin, setup.xmax, setup.ymin, setup.ymax, setup.units);
    // The track histogram stays on the emptied chart (a redraw below draws it afresh).
    std::vector<std::string> trackNotes;
    if (!redraw) {
        trackNotes = drawTrackChart(app, model::isSI(setup.units), limits,
                                    chartMotionRatio(setup.motionRatio));
    }

    g.setCurrentAxes(s.IDhandle);
    g.axes(s.IDhandle).visible = false;
    g.clearAxes();
    clearChartNotes(app);
    noteTrackChart(app, trackNotes);

    if (redraw) {
        redrawChart(app, *redraw);
    } else {
        // Clear All keeps the held entries of the list of measured curves, as it keeps the
        // held imported and dynamometer curves.
        drawMeasuredCurves(app, holdimport, holdroehrig);
        drawSpeedLabels(app, model::isSI(setup.units), holdimport, holdroehrig);
    }
    heldCurveRedraw(app, limits, holdimport, holdroehrig);

    g.raiseFigure(core::kChartWindow);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
