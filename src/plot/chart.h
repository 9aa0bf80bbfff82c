// Small helpers shared by the chart actions: unit texts, limits from the
// limit boxes, the overlay colours.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/app.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::plot {

// The 14 overlay colours, overlay i in colour i (1-based).
const std::array<graphics::Color, 14>& linjetyp();
const graphics::Color& overlayColor(int i);

// "times" 10 italic, the font of the chart's title and labels.
graphics::Font chartFont();

// Title and axis labels of the current axes for the unit system.
void setChartTexts(graphics::Graphics& g, bool si);

// The four limits as numbers; a box that did not read as a number is
// reported by its label ("vmin" ...) and what it holds.
struct ChartLimits {
    double xmin, xmax, ymin, ymax;
};
ChartLimits requireLimits(const std::optional<double>& xmin, const std::optional<double>& xmax,
                          const std::optional<double>& ymin, const std::optional<double>& ymax);
// Sets those limits on the current axes.
void applyLimits(graphics::Graphics& g, const std::optional<double>& xmin,
                 const std::optional<double>& xmax, const std::optional<double>& ymin,
                 const std::optional<double>& ymax);

// Sets checked limits on the current axes.
void setLimits(graphics::Graphics& g, const ChartLimits& limits);

// The four limits checked for the chart: each box holds a finite number and
// each lower limit lies below its upper one; otherwise kelmodex::Error naming
// the box (vmin, vmax, fmin, fmax) and what to type.
ChartLimits checkedLimits(const std::optional<double>& xmin, const std::optional<double>& xmax,
                          const std::optional<double>& ymin, const std::optional<double>& ymax);

// The window colour of the comparison window ("window beige").
inline constexpr graphics::Color kWindowBeige{0.6509803922, 0.6352941176, 0.5490196078};

// Whether overlay i (1-based) holds a computed curve.
bool hasCurve(const core::State& s, int i);

}  // namespace kelmodex::plot
