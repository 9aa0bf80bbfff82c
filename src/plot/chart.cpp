// Chart helpers: colours, texts and limits of the comparison chart.
#include "plot/chart.h"

#include <cmath>

#include "core/controls.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::plot {

// Gives the comparison chart its 14 overlay colours, chart font, title and axis labels, and
// checked axis limits. The limit checks stack up: requireLimits makes sure every box read as a
// number, checkedLimits adds finiteness and order on top of it, and applyLimits puts the checked
// result on the current axes. setLimits applies limits without any check. hasCurve tells whether
// an overlay slot of the state holds a curve.
const std::array<graphics::Color, 14>& linjetyp() {
    static const std::array<graphics::Color, 14> colours = {{
        {0, 0, 1},
        {1, 0.023529412, 0},
        {0.145098039, 0.894117647, 0},
        {0, 0, 0},
        {0, 0.705882353, 1},
        {1, 0.549019608, 0.062745098},
        {0.701960784, 0, 1},
        {0.666666667, 0.031372549, 0},
        {0.058823529, 0.521568627, 0},
        {0, 1, 1},
        {1, 0, 1},
        {0.788235294, 0.654901961, 0.360784314},
        {0, 0.262745098, 0.37254902},
        {0.862745098, 0.811764706, 0},
    }};
    // The function-local static is built once, so the returned reference stays valid for the whole
    // run.
    return colours;
}

const graphics::Color& overlayColor(int i) {
    // Curves count from 1, so i=14 reads index 13, while 0 or 15 throws instead of reading outside
    // the array.
    if (i < 1 || i > 14) {
        throw Error("Curve " + std::to_string(i) +
                    " has no colour: the chart shows curves 1 to 14.");
    }
    return linjetyp()[static_cast<std::size_t>(i - 1)];
}

graphics::Font chartFont() {
    graphics::Font f;
    f.name = "times";
    f.size = 10;
    f.angle = "italic";
    return f;
}

void setChartTexts(graphics::Graphics& g, bool si) {
    g.setTitle("Damper Curve Comparison", chartFont());
    g.setXLabel(si ? "Velocity (m/s)" : "Velocity (inches/s)", chartFont());
    g.setYLabel(si ? "Force (N)" : "Force (lbs)", chartFont());
}

ChartLimits requireLimits(const std::optional<double>& xmin, const std::optional<double>& xmax,
                          const std::optional<double>& ymin, const std::optional<double>& ymax) {
    std::string bad;
    auto note = [&bad](const std::optional<double>& v, const char* label) {
        // Every missing box is collected before throwing, so with xmin and ymax empty the message
        // names "vmin, fmax" together.
        if (!v) bad += bad.empty() ? label : std::string(", ") + label;
    };
    note(xmin, "vmin");
    note(xmax, "vmax");
    note(ymin, "fmin");
    note(ymax, "fmax");
    if (!bad.empty()) {
        throw Error("The chart limits cannot be set: the box " + bad +
                    " does not hold a number. Type a number there and press Rescale.");
    }
    // Each optional holds a value here, since any empty one threw above.
    return {*xmin, *xmax, *ymin, *ymax};
}

ChartLimits checkedLimits(const std::optional<double>& xmin, const std::optional<double>& xmax,
                          const std::optional<double>& ymin, const std::optional<double>& ymax) {
    // Presence is checked first, then finiteness, then order, so a NaN box is reported as not
    // finite rather than as misordered.
    const ChartLimits l = requireLimits(xmin, xmax, ymin, ymax);
    auto finite = [](double v, const char* label) {
        if (!std::isfinite(v)) {
            throw Error(std::string("The chart limits cannot be set: the box ") + label +
                        " holds " + text::numberToText(v) + ". Type a finite number there.");
        }
    };
    finite(l.xmin, "vmin");
    finite(l.xmax, "vmax");
    finite(l.ymin, "fmin");
    finite(l.ymax, "fmax");
    auto ordered = [](double lo, double hi, const char* low, const char* high) {
        // Written as !(lo < hi) so equal limits fail too: vmin 2 and vmax 2 throws.
        if (!(lo < hi)) {
            throw Error(std::string("The chart limits cannot be set: ") + low + " (" +
                        text::numberToText(lo) + ") must be below " + high + " (" +
                        text::numberToText(hi) + "). Correct the box " + low + " or " + high + ".");
        }
    };
    ordered(l.xmin, l.xmax, "vmin", "vmax");
    ordered(l.ymin, l.ymax, "fmin", "fmax");
    return l;
}

bool hasCurve(const core::State& s, int i) {
    // Overlay i sits at plotdata[i-1]; i=0 or i beyond the vector's size gives false without
    // indexing.
    return i >= 1 && static_cast<std::size_t>(i) <= s.plotdata.size() &&
           !s.plotdata[static_cast<std::size_t>(i - 1)].isEmpty();
}

void setLimits(graphics::Graphics& g, const ChartLimits& l) {
    g.setLimits({l.xmin, l.xmax}, {l.ymin, l.ymax});
}

void applyLimits(graphics::Graphics& g, const std::optional<double>& xmin,
                 const std::optional<double>& xmax, const std::optional<double>& ymin,
                 const std::optional<double>& ymax) {
    // Any bad box throws here before the graphics are touched, so the axes keep their old limits.
    const ChartLimits l = checkedLimits(xmin, xmax, ymin, ymax);
    g.setLimits({l.xmin, l.xmax}, {l.ymin, l.ymax});
}

}  // namespace kelmodex::plot
