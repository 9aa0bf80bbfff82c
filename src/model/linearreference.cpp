// Linear reference line and its label point.
#include "model/linearreference.h"

#include <cmath>
#include <stdexcept>

namespace kelmodex::model {

// Rounds the slope to a label index, for example SI slope 40 gives 5.
double linearLabelIndex(double slope, bool si) {
    return si ? std::round(slope / 8) : std::round(5 * slope);
}

LinearReference linearReference(double slope, bool si) {
    if (!std::isfinite(slope)) throw std::invalid_argument("The slope must be a finite number");
    const double k = linearLabelIndex(slope, si);
    // The negated test also catches NaN; SI slopes below 4 round to 0 and are refused.
    if (!(k >= 1)) throw std::invalid_argument("The slope is too small for its label point");
    const double n = std::floor(slope * (si ? kLinearRangeEndSI : kLinearRangeEndUS));
    if (!std::isfinite(n)) throw std::invalid_argument("The slope is too steep to draw");

    LinearReference line;
    // The label sits one newton below k, so SI slope 40 puts it at 4 N and 0.1 m/s.
    line.labelForce = k - 1;
    line.labelVelocity = (k - 1) / slope;
    // Lines of more than kMostLinePoints points keep only the origin, the label and the end, all
    // on the same straight line.
    if (n + 1 > kMostLinePoints) {
        line.velocity = {0, line.labelVelocity, n / slope};
        line.force = {0, line.labelForce, n};
        return line;
    }
    const auto points = static_cast<std::size_t>(n) + 1;
    line.velocity.resize(points);
    line.force.resize(points);
    for (std::size_t j = 0; j < points; ++j) {
        line.force[j] = static_cast<double>(j);
        line.velocity[j] = static_cast<double>(j) / slope;
    }
    return line;
}

}  // namespace kelmodex::model
