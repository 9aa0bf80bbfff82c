// The held-curve redraw: measured curves that stay on the chart.
#include "plot/heldcurves.h"

#include "core/controls.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/measuredlist.h"

namespace kelmodex::plot {

namespace {

core::Row importColumn(const core::NumberMatrix& m, std::size_t c) {
    core::Row out(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) out[r] = m.at(r, c);
    return out;
}

// Called after each held curve is drawn, so the chart ends with the action's grid, zoom and
// limits.
void finishHeldCurve(core::App& app, const ChartLimits& limits) {
    app.gfx.grid(true);
    app.gfx.setZoom(true);
    setLimits(app.gfx, limits);
}

// Only unequal lengths are refused; two empty rows pass and draw nothing.
void checkDynoBranch(const core::Row& v, const core::Row& f, const char* branch) {
    if (v.size() != f.size()) {
        throw Error(std::string("The held dynamometer curve cannot be drawn: its ") + branch +
                    " branch has " + std::to_string(v.size()) + " velocities but " +
                    std::to_string(f.size()) + " forces. Import the file again or untick Hold.");
    }
}

}  // namespace

// Either velocity row having points counts.
bool holdsDynoCurve(const core::State& s) {
    return !s.Cvel.empty() || !s.Rvel.empty();
}

// The start-up single point does not count, so at least two velocity samples are needed.
bool holdsDynoRecording(const core::ShockRecording& recording) {
    return recording.velocityData.size() > 1;
}

void checkImportCurve(const core::NumberMatrix& import) {
    if (import.cols < 3) {
        throw Error(
            "The imported curve needs three columns (velocity, compression force, "
            "rebound force); it has " +
            std::to_string(import.cols) + ".");
    }
}

// Checks every ticked curve before either is drawn, so a refusal leaves the chart as it was.
void checkHeldCurves(const core::State& s, bool holdimport, bool holdroehrig) {
    if (holdimport) checkImportCurve(s.import);
    if (holdroehrig) {
        checkDynoBranch(s.Cvel, s.Cforce, "compression");
        checkDynoBranch(s.Rvel, s.Rforce, "rebound");
    }
}

void drawImportCurve(core::App& app, const core::NumberMatrix& import) {
    checkImportCurve(import);
    // The entry of the list the global holds lends it its colour, style, label and Show tick.
    const core::MeasuredCurve* entry = &import == &app.state.import ? importEntry(app.state) : nullptr;
    // An entry with its Show tick off is neither drawn nor named in the list.
    if (entry && !entry->show) return;
    app.gfx.selectFigure(core::kChartWindow);
    app.gfx.setCurrentAxes(app.state.plothandle);
    const auto spec = graphics::parseLineSpec("b--");
    const graphics::Line line =
        entry ? measuredLine(*entry) : graphics::Line{{}, {}, spec.color, spec.style};
    const core::Row v = importColumn(import, 0);
    app.gfx.plot(v, importColumn(import, 1), line);
    // Hold after each plot makes the next plot add to the axes instead of replacing what is there.
    app.gfx.hold(true);
    app.gfx.plot(v, importColumn(import, 2), line);
    app.gfx.hold(true);
    noteChartCurve(app, entry ? entry->label : "Imported curve", line);
}

void drawDynoTextCurve(core::App& app) {
    const core::State& s = app.state;
    const core::MeasuredCurve* entry = roehrigEntry(s);
    if (entry && !entry->show) return;
    app.gfx.selectFigure(core::kChartWindow);
    app.gfx.setCurrentAxes(s.plothandle);
    const auto spec = graphics::parseLineSpec("k--");
    const graphics::Line line =
        entry ? measuredLine(*entry) : graphics::Line{{}, {}, spec.color, spec.style};
    app.gfx.plot(s.Cvel, s.Cforce, line);
    app.gfx.hold(true);
    app.gfx.plot(s.Rvel, s.Rforce, line);
    app.gfx.hold(true);
    // Empty start-up globals still plot empty lines, but they are named in the list only once they
    // hold points.
    if (holdsDynoCurve(s)) noteChartCurve(app, entry ? entry->label : "Dynamometer curve", line);
}

void heldCurveRedraw(core::App& app, const ChartLimits& limits, bool holdimport,
                     bool holdroehrig) {
    core::State& s = app.state;
    // With both boxes unticked nothing is checked or drawn and the limits are left alone.
    if (!holdimport && !holdroehrig) return;
    checkHeldCurves(s, holdimport, holdroehrig);
    if (holdimport) {
        drawImportCurve(app, s.import);
        finishHeldCurve(app, limits);
    }
    if (holdroehrig) {
        drawDynoTextCurve(app);
        finishHeldCurve(app, limits);
    }
}

}  // namespace kelmodex::plot
