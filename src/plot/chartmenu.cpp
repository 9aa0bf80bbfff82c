// The comparison chart's right-button menu actions.
#include "plot/chartmenu.h"

#include <algorithm>
#include <cmath>

#include "core/setup.h"
#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "plot/rescale.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvedata.h"
#include "plot/trackhistogram.h"

namespace kelmodex::plot {

std::string imageFolder(const core::App& app) {
    const core::State& s = app.state;
    // The folder of the last curve file, else the curve-file folder.
    if (s.pn && !s.pn->empty()) return *s.pn;
    if (!s.directory.empty()) return s.directory;
    return core::dataDirectoryText(core::workingDirectoryText(app));
}

void saveChartImage(core::App& app) {
    const graphics::ImageChoice choice =
        app.services->chooseImageFile(core::kChartWindow, imageFolder(app));
    if (choice.cancelled) return;
    app.services->saveFigureImage(core::kChartWindow, choice);
}

void copyCurveData(core::App& app) {
    const graphics::Graphics& g = app.gfx;
    // The main window says what the chart draws: its units and held curves. Read without
    // making the main window current, which would raise it over the chart.
    const bool si = model::isSI(core::unitsOf(g));
    const bool holdimport = core::isTicked(g, core::kMainWindow, "holdimport");
    const bool holdroehrig = core::isTicked(g, core::kMainWindow, "holdroehrig");
    app.services->copyText(curveDataText(app.state, app.state, si, holdimport, holdroehrig));
}

namespace {

// A round limit at or beyond v: a multiple of 1, 2 or 5 times a power of ten
// that leaves about five to ten steps over the span.
double roundedLimit(double v, double span, bool up) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(span)));
    double step = magnitude;
    for (double m : {0.1, 0.2, 0.5, 1.0}) {
        if (span / (m * magnitude) <= 10) {
            step = m * magnitude;
            break;
        }
    }
    return (up ? std::ceil(v / step) : std::floor(v / step)) * step;
}

}  // namespace

ChartLimits fittingLimits(const graphics::Axes& chart) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
    for (const graphics::Line& l : chart.lines) {
        // The white clearing line spans the whole default range and shows nothing.
        if (l.color == graphics::kWhite) continue;
        // The track histogram's bars and knee lines are scaled to the limits: not curves.
        if (isTrackLine(l)) continue;
        for (std::size_t i = 0; i < l.x.size() && i < l.y.size(); ++i) {
            if (!std::isfinite(l.x[i]) || !std::isfinite(l.y[i])) continue;
            xmin = std::min(xmin, l.x[i]);
            xmax = std::max(xmax, l.x[i]);
            ymin = std::min(ymin, l.y[i]);
            ymax = std::max(ymax, l.y[i]);
            any = true;
        }
    }
    if (!any || !(xmax > xmin) || !(ymax > ymin)) {
        throw Error("The chart shows no curve to fit: plot or import a curve first.");
    }
    const double xspan = xmax - xmin, yspan = ymax - ymin;
    return {roundedLimit(xmin, xspan, false), roundedLimit(xmax, xspan, true),
            roundedLimit(ymin, yspan, false), roundedLimit(ymax, yspan, true)};
}

void fitAllCurves(core::App& app) {
    const ChartLimits l = fittingLimits(app.gfx.axes(app.state.plothandle));
    const std::pair<const char*, double> boxes[] = {
        {"xmin", l.xmin}, {"xmax", l.xmax}, {"ymin", l.ymin}, {"ymax", l.ymax}};
    for (const auto& [tag, value] : boxes) {
        if (graphics::Control* c = app.gfx.findControl(core::kMainWindow, tag)) {
            c->string = text::format("%.6g", {value});
        }
    }
    app.gfx.touch(core::kMainWindow);
    core::runHandler(app, rescale);
}

}  // namespace kelmodex::plot
