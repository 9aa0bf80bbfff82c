// The held-curve redraw: measured curves that stay on the chart.
#include "plot/heldcurves.h"

#include "plot/chart.h"
#include "platform/error.h"

namespace kelmodex::plot {

namespace {

core::Row importColumn(const core::NumberMatrix& m, std::size_t c) {
    core::Row out(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) out[r] = m.at(r, c);
    return out;
}

void finishHeldCurve(core::App& app) {
    const core::State& s = app.state;
    app.gfx.grid(true);
    app.gfx.setZoom(true);
    applyLimits(app.gfx, s.xmin, s.xmax, s.ymin, s.ymax);
}

}  // namespace

void drawImportCurve(core::App& app, const core::NumberMatrix& import) {
    if (import.cols < 3) {
        throw Error("The imported curve needs three columns (velocity, compression force, "
                    "rebound force); it has " + std::to_string(import.cols) + ".");
    }
    app.gfx.selectFigure(2);
    app.gfx.setCurrentAxes(app.state.plothandle);
    const auto spec = graphics::parseLineSpec("b--");
    const core::Row v = importColumn(import, 0);
    app.gfx.plot(v, importColumn(import, 1), spec);
    app.gfx.hold(true);
    app.gfx.plot(v, importColumn(import, 2), spec);
    app.gfx.hold(true);
}

void heldCurveRedraw(core::App& app, bool holdimport, bool holdroehrig) {
    core::State& s = app.state;
    if (holdimport) {
        drawImportCurve(app, s.import);
        finishHeldCurve(app);
    }
    if (holdroehrig) {
        app.gfx.selectFigure(2);
        app.gfx.setCurrentAxes(s.plothandle);
        const auto spec = graphics::parseLineSpec("k--");
        app.gfx.plot(s.Cvel, s.Cforce, spec);
        app.gfx.hold(true);
        app.gfx.plot(s.Rvel, s.Rforce, spec);
        app.gfx.hold(true);
        finishHeldCurve(app);
    }
}

}  // namespace kelmodex::plot
