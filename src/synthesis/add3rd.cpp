// The "add3rd" action: the main damper plus half a third damping element, drawn on the chart.
#include "synthesis/add3rd.h"

#include <string>

#include "core/controls.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartnotes.h"
#include "synthesis/chartunits.h"

namespace kelmodex::synthesis {

namespace {

// %g drops trailing zeros, so curve 3 reads "3" and not "3.000000".
std::string numberText(double v) {
    return text::format("%g", {v});
}

// Curve numbers count from 1 into plotdata. A number past the end or an empty record throws,
// naming the role the curve was read for.
const core::OverlayRecord& storedCurve(const core::State& s, double number, const char* role) {
    const auto i = static_cast<std::size_t>(number);
    if (i < 1 || i > s.plotdata.size() || s.plotdata[i - 1].isEmpty()) {
        throw Error("Add 3rd reads curve " + numberText(number) + " as the " + role +
                    ", but that curve has not been computed; plot the main damper and then the "
                    "third element, then press Add 3rd.");
    }
    return s.plotdata[i - 1];
}

// Each branch is converted with its own scale, so compscale and rebscale must hold values.
model::CurvePair chartCurves(const core::OverlayRecord& r, bool si) {
    model::CurvePair p;
    p.compression.velocity = chartVelocity(r.cmpvelocity, *r.compscale, r, si);
    p.compression.force = chartForce(r.cmpforce, *r.compscale, r, si);
    p.rebound.velocity = chartVelocity(r.rebvelocity, *r.rebscale, r, si);
    p.rebound.force = chartForce(r.rebforce, *r.rebscale, r, si);
    return p;
}

// The fastest sample of a branch, for the message.
double fastest(const std::vector<double>& v) {
    // Starts at 0, so a branch with no positive sample reports 0 as its end.
    double m = 0;
    for (double x : v) {
        if (x > m) m = x;
    }
    return m;
}

}  // namespace

model::ThirdElementTotals thirdElementTotals(const core::State& s, bool si) {
    // counter is the number the next curve would get. With counter 5, curves 1 to 4 are stored,
    // curve 3 is read as the main damper and curve 4 as the third element.
    const double stored = s.counter - 1;
    if (stored < 2) {
        throw Error(std::string("Add 3rd needs two stored curves, the main damper and then the "
                                "third element, but ") +
                    (stored < 1 ? "no curve is stored"
                                : "curve " + numberText(stored) + " is the only one stored") +
                    ". Plot the main damper and then the third element, then press Add 3rd.");
    }
    const double mainNumber = s.counter - 2;
    const double thirdNumber = s.counter - 1;
    const core::OverlayRecord& main = storedCurve(s, mainNumber, "main damper");
    const core::OverlayRecord& third = storedCurve(s, thirdNumber, "third element");
    const model::CurvePair mainCurves = chartCurves(main, si);
    const model::CurvePair thirdCurves = chartCurves(third, si);

    // The model takes the US flag, the opposite of si. It returns either the totals or a grid
    // speed that a branch does not reach.
    auto result = model::thirdElementTotals(mainCurves, thirdCurves, !si);
    if (const auto* missing = std::get_if<model::MissingGridSample>(&result)) {
        const double number = missing->third ? thirdNumber : mainNumber;
        const model::CurvePair& curves = missing->third ? thirdCurves : mainCurves;
        const char* branch = missing->rebound ? "rebound" : "compression";
        // The end of the branch is taken from the converted curve, so every speed in the message
        // is in the chart's unit.
        const std::vector<double>& v =
            missing->rebound ? curves.rebound.velocity : curves.compression.velocity;
        const std::string unit = velocityUnit(si);
        // The grid's last speed is the top that the message asks the curves to reach beyond.
        const std::string top = numberText(model::thirdElementGrid(!si).back());
        throw Error(
            "Add 3rd reads both curves up to " + top + " " + unit + ", but curve " +
            numberText(number) + " (the " + (missing->third ? "third element" : "main damper") +
            ") has no " + branch + " sample faster than " + numberText(missing->velocity) + " " +
            unit + " (it ends at " + numberText(fastest(v)) + " " + unit +
            "). Plot curves that reach beyond " + top + " " + unit + ", then press Add 3rd again.");
    }
    return std::get<model::ThirdElementTotals>(std::move(result));
}

void add3rd(core::App& app) {
    // Every lookup comes before the first line, so a failure draws nothing.
    const model::ThirdElementTotals totals = thirdElementTotals(app.state, chartShowsSI(app));

    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kChartWindow);
    // The lines go into the chart's stored axes, not whatever axes happen to be current.
    g.setCurrentAxes(app.state.plothandle);
    const graphics::LineSpec style = graphics::parseLineSpec("b-.");
    g.plot(totals.velocity, totals.compression, style);
    // Hold keeps the compression line when the rebound line is added; the first plot replaces the
    // axes' content when hold is off.
    g.hold(true);
    g.plot(totals.velocity, totals.rebound, style);
    g.setZoom(true);
    // Empty data with the style, so the note gets only the line's colour and dash as its sample.
    plot::noteChartCurve(app, "Third element (totals)",
                         graphics::Line{{}, {}, style.color, style.style});
    // Leaves the main window current again, as chartShowsSI did.
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::synthesis
