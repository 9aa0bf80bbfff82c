// The empty chart: what every reset of the chart axes starts from.
#include "plot/clearfunction.h"

#include "plot/chart.h"

namespace kelmodex::plot {

void clearfunction(graphics::Graphics& g, const std::optional<double>& xmin,
                   const std::optional<double>& xmax, const std::optional<double>& ymin,
                   const std::optional<double>& ymax, model::Units units) {
    const ChartLimits l = checkedLimits(xmin, xmax, ymin, ymax);
    g.hold(false);
    // White on the white chart: the axes show no curve, but keep a line.
    g.plot({0, 0.25}, {-10000, 5000}, graphics::parseLineSpec("w"));
    g.grid(true);
    g.setLimits({l.xmin, l.xmax}, {l.ymin, l.ymax});
    setChartTexts(g, model::isSI(units));
}

}  // namespace kelmodex::plot
