// The unit actions "si" and "us" (the Metric and Imperial radio buttons).
#include "plot/units.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/controls.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/measuredlist.h"
#include "plot/plotfunctionmk2.h"

namespace kelmodex::plot {

namespace {

void setUnitButtons(graphics::Graphics& g, bool si) {
    g.selectFigure(core::kMainWindow);
    if (graphics::Control* c = g.findControl(core::kMainWindow, "SIUnits")) c->value = si ? 1 : 0;
    if (graphics::Control* c = g.findControl(core::kMainWindow, "USUnits")) c->value = si ? 0 : 1;
    g.touch(core::kMainWindow);
}

// The imported curve and the dynamometer text curve are in the units the
// chart shows; they follow a switch, so that a held one keeps its place on
// the chart. A dynamometer recording (ShockData) keeps its own units.
void convertHeldCurves(core::State& s, bool toSI) {
    // The chart's own factors, applied the way the curves are converted.
    const auto velocity = [toSI](double v) {
        return toSI ? v / model::kUsVelocityFactor : v * model::kUsVelocityFactor;
    };
    const auto force = [toSI](double f) {
        return toSI ? f * model::kUsForceDivisor : f / model::kUsForceDivisor;
    };
    core::NumberMatrix& m = s.import;
    for (std::size_t c = 0; c < std::min<std::size_t>(m.cols, 3); ++c) {
        for (std::size_t r = 0; r < m.rows; ++r) m.at(r, c) = c == 0 ? velocity(m.at(r, c)) : force(m.at(r, c));
    }
    for (core::Row* v : {&s.Cvel, &s.Rvel}) std::transform(v->begin(), v->end(), v->begin(), velocity);
    for (core::Row* f : {&s.Cforce, &s.Rforce}) std::transform(f->begin(), f->end(), f->begin(), force);
    // Every entry of the list of measured curves follows the switch the same way.
    convertMeasuredCurves(s, toSI);
}

// Switches the limit boxes and the chart to the other unit system. All that
// can fail is checked before a box, a button or the chart changes.
void switchUnits(core::App& app, bool toSI) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;

    const core::Setup& setup = app.setup;
    const ChartLimits typed = checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);
    const ChartLimits exact = toSI ? limitsToSI(typed) : limitsToUS(typed);
    // The boxes get short texts; the chart is redrawn from what they show.
    const std::array<std::string, 4> texts = {limitText(exact.xmin), limitText(exact.xmax),
                                              limitText(exact.ymin), limitText(exact.ymax)};
    const char* unit = toSI ? "N" : "lbs";
    const auto shown = [&texts](std::size_t i) { return *text::toNumber(texts[i]); };
    const std::array<const char*, 4> boxes = {"vmin", "vmax", "fmin", "fmax"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!std::isfinite(shown(i))) {
            throw Error(std::string("The limit in the box ") + boxes[i] +
                        " is too large to convert. Type a smaller number there.");
        }
    }
    if (!(shown(2) < shown(3))) {
        throw Error("The force limits " + text::numberToText(typed.ymin) + " to " +
                    text::numberToText(typed.ymax) + " become " + texts[2] + " to " + texts[3] +
                    " " + unit + " when rounded to whole " + unit +
                    ". Widen fmin and fmax before switching units.");
    }
    if (!(shown(0) < shown(1))) {
        throw Error("The velocity limits " + text::numberToText(typed.xmin) + " to " +
                    text::numberToText(typed.xmax) +
                    " are too close together to convert. Widen vmin and vmax before switching "
                    "units.");
    }
    checkRedraw(setup, typed, s.counter, s);
    convertHeldCurves(s, toSI);

    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(s.plothandle);
    g.setLimits({exact.xmin, exact.xmax}, {exact.ymin, exact.ymax});
    g.grid(true);
    g.selectFigure(core::kMainWindow);

    const std::array<const char*, 4> tags = {"xmin", "xmax", "ymin", "ymax"};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (graphics::Control* c = g.findControl(core::kMainWindow, tags[i])) c->string = texts[i];
    }
    setUnitButtons(g, toSI);

    // The chart is redrawn from what the boxes and buttons show now.
    core::Setup switched = setup;
    switched.units = toSI ? model::Units::SI : model::Units::US;
    switched.siunits = toSI ? 1 : 0;
    switched.usunits = toSI ? 0 : 1;
    switched.xmin = shown(0);
    switched.xmax = shown(1);
    switched.ymin = shown(2);
    switched.ymax = shown(3);
    redrawChart(app, checkRedraw(switched, s.counter, s));
}

}  // namespace

ChartLimits limitsToSI(const ChartLimits& us) {
    return {us.xmin * model::kMillimetresPerInch / 1000, us.xmax * model::kMillimetresPerInch / 1000, std::round(us.ymin * model::kNewtonsPerPound),
            std::round(us.ymax * model::kNewtonsPerPound)};
}

ChartLimits limitsToUS(const ChartLimits& si) {
    return {si.xmin * 1000 / model::kMillimetresPerInch, si.xmax * 1000 / model::kMillimetresPerInch, std::round(si.ymin / model::kNewtonsPerPound),
            std::round(si.ymax / model::kNewtonsPerPound)};
}

std::string limitText(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15) return text::numberToText(value);
    // Six significant digits, read back so that the shortest text is shown.
    const auto rounded = text::toNumber(text::format("%.6g", {value}));
    return text::numberToText(rounded ? *rounded : value);
}

void si(core::App& app) {
    const core::Setup& s = app.setup;
    // SI was selected already: the click only cleared its button.
    if (!s.usunits || *s.usunits == 0) {
        setUnitButtons(app.gfx, true);
        return;
    }
    switchUnits(app, true);
}

void us(core::App& app) {
    const core::Setup& s = app.setup;
    if (!s.siunits || *s.siunits == 0) {
        setUnitButtons(app.gfx, false);
        return;
    }
    switchUnits(app, false);
}

}  // namespace kelmodex::plot
