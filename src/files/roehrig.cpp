// The "roehrig" action (the Roehrig button).
#include "files/roehrig.h"

#include "model/units.h"
#include "core/controls.h"
#include "files/curvetext.h"
#include "files/filedialog.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"

namespace kelmodex::files {

void drawDynoCurve(core::App& app, const plot::ChartLimits& limits) {
    const core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(s.plothandle);
    const graphics::LineSpec spec = graphics::parseLineSpec("k--");
    g.plot(s.Cvel, s.Cforce, spec);
    g.hold(true);
    g.plot(s.Rvel, s.Rforce, spec);
    g.hold(true);
    plot::noteChartCurve(app, "Dynamometer curve", graphics::Line{{}, {}, spec.color, spec.style});
    g.grid(true);
    plot::setLimits(g, limits);
    g.setZoom(true);
}

void roehrig(core::App& app) {
    const auto file = chooseFileToOpen(app, "*.txt", "Select a Damper File...");
    if (!file) return;
    core::State& s = app.state;
    // Read into the units selected: from those the file's "Units:" line names, else from
    // mm/s and N (SI) or inches/s and lbs (US).
    const bool si = model::isSI(app.setup.units);
    DynoCurve curve = readRoehrigFile(*file, si);
    const core::Setup& setup = app.setup;
    const plot::ChartLimits limits =
        plot::checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);

    s.Cvel = std::move(curve.Cvel);
    s.Cforce = std::move(curve.Cforce);
    s.Rvel = std::move(curve.Rvel);
    s.Rforce = std::move(curve.Rforce);
    drawDynoCurve(app, limits);
    app.gfx.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::files
