// The "linear" action: a reference line of constant damping, and its mirror for rebound.
#include "synthesis/linear.h"

#include <cmath>
#include <stdexcept>

#include "core/controls.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartnotes.h"
#include "synthesis/chartunits.h"

namespace kelmodex::synthesis {

namespace {

// One grey for both the line and its mirror, and the style noted for the chart's curve list.
const graphics::Color kReferenceGrey{0.7, 0.7, 0.7};

}  // namespace

// The checks run in order: the text must parse to a finite number, the slope must leave a label
// point, and the model must accept the line. Each failure becomes a kelmodex::Error whose message
// shows the text exactly as typed.
model::LinearReference linearReferenceFor(const std::string& slopeText, bool si) {
    const char* unit = si ? "N per m/s" : "lbs per inch/s";
    const auto slope = text::toNumber(slopeText);
    if (!slope || !std::isfinite(*slope)) {
        throw Error("The slope \"" + slopeText +
                    "\" is not a number; type the reference slope in " + unit + ", such as " +
                    (si ? "2500" : "15") + ".");
    }
    const double smallest = si ? model::kSmallestLabelledSlopeSI : model::kSmallestLabelledSlopeUS;
    // Written as a negated comparison so that a NaN label index is refused as well as an index
    // below 1.
    if (!(model::linearLabelIndex(*slope, si) >= 1)) {
        throw Error("The slope \"" + slopeText +
                    "\" is too small for the reference line's label; type a slope of at least " +
                    text::numberToText(smallest) + " " + unit + ".");
    }
    // linearReference signals a slope too steep for the chart with std::invalid_argument, which is
    // turned into a user message here.
    try {
        return model::linearReference(*slope, si);
    } catch (const std::invalid_argument&) {
        throw Error("The slope \"" + slopeText + "\" is too steep to draw; type a slope in " +
                    unit + " that the chart can show, such as " + (si ? "2500" : "15") + ".");
    }
}

void linear(core::App& app) {
    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kMainWindow);
    const graphics::Control* box = g.findControl(core::kMainWindow, "slope");
    if (!box) throw Error("The main window has no slope box \"slope\".");
    const std::string slopeID = box->string;
    // The slope text is kept as typed, so both labels show exactly what the user entered rather
    // than a reformatted number.
    const model::LinearReference line = linearReferenceFor(slopeID, chartShowsSI(app));

    // The mirror keeps the same velocities and negates each force, so it shows the rebound side
    // below zero.
    std::vector<double> mirrored(line.force.size());
    for (std::size_t i = 0; i < mirrored.size(); ++i) mirrored[i] = -line.force[i];

    graphics::Line style;
    style.color = kReferenceGrey;
    graphics::Font font;
    font.name = "arial";
    font.size = 8;

    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(app.state.plothandle);
    g.plot(line.velocity, line.force, style);
    g.text(line.labelVelocity, line.labelForce, slopeID, font);
    // Hold is set after each plot so that the next plot adds a line instead of replacing the
    // chart.
    g.hold(true);
    g.setZoom(true);
    g.plot(line.velocity, std::move(mirrored), style);
    // The mirror's label sits at the negated label force, opposite the first label.
    g.text(line.labelVelocity, -line.labelForce, slopeID, font);
    g.hold(true);
    g.setZoom(true);
    // One note covers both lines.
    plot::noteChartCurve(app, "Linear reference " + slopeID, style);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::synthesis
