// The comparison chart redraw: every stored overlay, its identification,
// and the held measured curves.
#include "plot/plotfunctionmk2.h"

#include <algorithm>
#include <cmath>

#include "core/setup.h"
#include "core/windows.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/designercurves.h"
#include "plot/previewcurve.h"
#include "plot/heldcurves.h"
#include "plot/measuredlist.h"
#include "plot/speedlabels.h"
#include "plot/trackhistogram.h"
#include "platform/graphics/textmetrics.h"
#include "windows/plotfigure.h"

namespace kelmodex::plot {

namespace {

graphics::Font idFont() {
    graphics::Font f;
    f.name = "times";
    f.size = 7;
    return f;
}

}  // namespace

RecordingCurve recordingCurve(const core::ShockRecording& shock) {
    const core::Row& v = shock.velocityData;
    const core::Row& f = shock.forceData;
    if (v.size() != f.size()) {
        throw Error("The dynamometer recording cannot be drawn: it has " +
                    std::to_string(v.size()) + " velocities but " + std::to_string(f.size()) +
                    " forces. Load a damper file with a complete recording or untick Hold.");
    }
    // The zero offset is the force of the last sample at velocity 0 or
    // below; without such a sample the forces are drawn as they are.
    double offset = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] <= 0) offset = f[i];
    }
    RecordingCurve out;
    out.velocity.resize(v.size());
    out.force.resize(f.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        out.velocity[i] = std::abs(v[i]);
        out.force[i] = f[i] - offset;
    }
    return out;
}

RedrawInputs checkRedraw(const core::Setup& setup, const ChartLimits& limits, double counter,
                         const core::State& s) {
    RedrawInputs in;
    in.si = model::isSI(setup.units);
    in.holdimport = setup.holdImport;
    in.holdroehrig = setup.holdRoehrig;
    in.limits = limits;
    in.motionRatio = chartMotionRatio(setup.motionRatio);
    if (counter - 1 > model::kOverlayLimit) {
        throw Error("The chart shows at most " + std::to_string(model::kOverlayLimit) +
                    " curves, one per colour; " + text::numberToText(counter - 1) +
                    " were asked for.");
    }
    if (in.holdimport) checkImportCurve(s.import);
    if (in.holdroehrig) in.recording = recordingCurve(s.ShockData);
    return in;
}

RedrawInputs checkRedraw(const core::Setup& setup, double counter, const core::State& s) {
    return checkRedraw(setup, checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax),
                       counter, s);
}

void plotfunctionmk2(core::App& app, const RedrawInputs& in,
                     const std::vector<core::OverlayRecord>& plotdata,
                     graphics::ObjectId plothandle, graphics::ObjectId IDhandle, double counter,
                     const core::NumberMatrix& import, const core::ShockRecording& ShockData) {
    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kMainWindow);
    const bool si = in.si;
    const ChartLimits& limits = in.limits;
    const model::UnitFactors units = model::unitFactors(si);

    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(plothandle);

    // The clearing line replaces everything the chart showed.
    g.hold(false);
    g.plot({0, 0.25}, {-10000, 5000}, graphics::parseLineSpec("w"));
    g.setZoom(true);
    // The logged velocities lie behind every curve.
    const std::vector<std::string> trackNotes = drawTrackChart(app, si, limits, in.motionRatio);

    const int shown = static_cast<int>(counter) - 1;
    auto record = [&plotdata](int i) -> const core::OverlayRecord* {
        if (i < 1 || static_cast<std::size_t>(i) > plotdata.size()) return nullptr;
        const core::OverlayRecord& r = plotdata[static_cast<std::size_t>(i - 1)];
        return r.isEmpty() ? nullptr : &r;
    };

    // A curve whose Show tick is cleared keeps its slot and number but is not drawn.
    const auto hidden = [&app](int i) {
        const std::vector<int>& h = app.state.hiddenCurves;
        return std::find(h.begin(), h.end(), i) != h.end();
    };
    for (int i = 1; i <= shown; ++i) {
        const core::OverlayRecord* r = record(i);
        if (!r || hidden(i)) continue;  // a slot never computed draws nothing
        graphics::Line style;
        style.color = overlayColor(i);
        g.plot(
            model::displayVelocity(r->cmpvelocity, units.velocity, *r->compscale, *r->motionratio),
            model::displayForce(r->cmpforce, *r->compscale, units.force, *r->gasforce,
                                *r->motionratio),
            style);
        g.hold(true);
        g.setZoom(true);
        g.plot(
            model::displayVelocity(r->rebvelocity, units.velocity, *r->rebscale, *r->motionratio),
            model::displayForce(r->rebforce, *r->rebscale, units.force, *r->gasforce,
                                *r->motionratio),
            style);
    }

    setChartTexts(g, si);
    g.setCurrentAxes(plothandle);
    setLimits(g, limits);
    g.grid(true);

    // The identification list beside the chart.
    g.setCurrentAxes(IDhandle);
    g.axes(IDhandle).visible = false;
    g.clearAxes();
    clearChartNotes(app);
    // A long name is cut to the list's room: a text never sizes the window.
    const double room = windows::identificationRoom(g, g.figureOf(IDhandle));
    const auto fitted = [room](const std::string& t) {
        return room > 0 ? graphics::elideToWidth(t, room, windows::identificationFont()) : t;
    };
    for (int i = 1; i <= shown; ++i) {
        if (hidden(i)) continue;  // its row stays empty, so the others keep their places
        const core::OverlayRecord* r = record(i);
        const double y = 1.04 - 0.06 * i;
        graphics::Line marker;
        marker.style = graphics::LineStyle::None;
        marker.marker = graphics::Marker::Square;
        marker.color = marker.markerFace = marker.markerEdge = overlayColor(i);
        g.plot({0.05}, {y}, marker);
        g.text(0.1, y, r ? fitted(r->curveID1) : std::string(), idFont());
        g.text(0.1, 1.02 - 0.06 * i, r ? fitted(r->curveID2) : std::string(), idFont());
        g.setLimits({0, 1}, {0, 1});
        g.axes(IDhandle).visible = false;
        g.hold(true);
        g.setZoom(true);
    }

    noteTrackChart(app, trackNotes);

    // The designer's curves go with every redraw while it is open; lines drawn in the
    // chart before the clearing line are gone, so it draws them afresh.
    app.state.designerLines.clear();
    drawDesignerCurves(app);
    // So does the live preview of the main window's set-up.
    app.state.previewLines.clear();
    app.state.previewRow.clear();
    drawPreviewCurve(app);

    // The held entries of the list of measured curves besides the globals' own.
    drawMeasuredCurves(app, in.holdimport, in.holdroehrig);

    if (in.holdimport) {
        drawImportCurve(app, import);
        g.setZoom(true);
        g.grid(true);
        setLimits(g, limits);
    }
    if (in.holdroehrig) {
        g.selectFigure(core::kChartWindow);
        g.setCurrentAxes(plothandle);
        const graphics::Line dashed{{}, {}, graphics::kBlack, graphics::LineStyle::Dashed};
        g.plot(in.recording.velocity, in.recording.force, dashed);
        if (holdsDynoRecording(ShockData)) noteChartCurve(app, "Dynamometer recording", dashed);
        g.hold(true);
        g.setZoom(true);
        g.grid(true);
        setLimits(g, limits);
    }

    // The % differences against the baseline at the speed points, when asked for.
    drawSpeedLabels(app, si, in.holdimport, in.holdroehrig);

    g.selectFigure(core::kChartWindow);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

void redrawChart(core::App& app, const RedrawInputs& in) {
    const core::State& s = app.state;
    plotfunctionmk2(app, in, s.plotdata, s.plothandle, s.IDhandle, s.counter, s.import,
                    s.ShockData);
}

void redrawChart(core::App& app) {
    redrawChart(app, checkRedraw(core::readSetup(app.gfx), app.state.counter, app.state));
}

}  // namespace kelmodex::plot
