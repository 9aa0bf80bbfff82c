// Returns the current axes to the empty chart: no curves, grid, limits, unit texts.
#pragma once

#include <optional>

#include "model/units.h"

#include "platform/graphics/graphics.h"

namespace kelmodex::plot {

// Empties the current axes of the current window with a white clearing line,
// switches the grid on, sets the limits xmin..xmax and ymin..ymax and the
// title and axis labels of the unit system given.
// The limits are checked first: a limit that is missing or out of order
// throws kelmodex::Error and leaves the axes untouched.
void clearfunction(graphics::Graphics& g, const std::optional<double>& xmin,
                   const std::optional<double>& xmax, const std::optional<double>& ymin,
                   const std::optional<double>& ymax, model::Units units);

}  // namespace kelmodex::plot
