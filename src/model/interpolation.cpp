// Resampling of measured curves onto the 1 N force grid: curve, bleed and correction.
#include "model/interpolation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/spline.h"

namespace kelmodex::model {
namespace {

// The bleed straightening and the correction both read the velocity at 99 N.
constexpr std::size_t kLowForcePoints = 100;

std::string text(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void requireLowForceGrid(const std::vector<double>& ystep) {
    if (ystep.size() >= kLowForcePoints) return;
    throw std::invalid_argument(
        "The bleed curve is resampled on a force grid up to at least 99 N, but the curve's "
        "largest force is below 99 N (the grid ends at " +
        text(ystep.back()) + " N)");
}

void requireCurve(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& ystep, const char* what) {
    if (x.empty() || x.size() != y.size()) {
        throw std::invalid_argument(
            std::string(what) + " needs equally long, non-empty velocity and force vectors (" +
            std::to_string(x.size()) + " velocities, " + std::to_string(y.size()) + " forces)");
    }
    if (ystep.empty()) throw std::invalid_argument(std::string(what) + " needs a force grid");
}

// Sets elements 0 .. count-1 to 0, inc, inc+inc, ... by repeated addition; the curves are
// defined that way, and multiplying (i * inc) differs in the last bits.
void straighten(std::vector<double>& v, std::size_t count, double inc) {
    double value = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = value;
        value += inc;
    }
}

}  // namespace

std::vector<double> forceGrid(double largestForce) {
    if (std::isnan(largestForce) || std::isinf(largestForce)) {
        throw std::invalid_argument("The largest force of a curve must be a finite number, got " +
                                    text(largestForce));
    }
    if (largestForce > kLargestCurveForce) {
        throw std::invalid_argument(
            "The largest force of a curve is " + text(largestForce) +
            " N, beyond the 1000000 N that any damper can take; the valving "
            "data are not damper forces in newtons");
    }
    if (largestForce < 0) return {};
    const auto count = static_cast<std::size_t>(std::floor(largestForce)) + 1;
    std::vector<double> grid(count);
    for (std::size_t i = 0; i < count; ++i) grid[i] = static_cast<double>(i);
    return grid;
}

std::vector<double> velocityGrid(double X, double F) {
    // Arithmetic range a : d : b with a = 0: count the intervals with a tolerance, then fill
    // the first half upward from a and the second half downward from the end point.
    const double a = 0.0, b = X, d = X / F;
    if (std::isfinite(b) && std::isinf(d)) {
        // A grid of a single force (F = 0): the range holds its start only.
        return (d > 0) == (b >= a) ? std::vector<double>{a} : std::vector<double>{};
    }
    if (!std::isfinite(b) || !std::isfinite(d)) {
        throw std::invalid_argument("The velocity grid needs a finite end velocity and step, got " +
                                    text(X) + " m/s in " + text(F) + " steps");
    }
    if (d == 0 || (a < b && d < 0) || (b < a && d > 0)) return {};
    const double tol =
        2.0 * std::numeric_limits<double>::epsilon() * std::fmax(std::fabs(a), std::fabs(b));
    const double sig = d > 0 ? 1.0 : -1.0;
    double n = std::round((b - a) / d);
    if (sig * (a + n * d - b) > tol) n -= 1;
    double c = a + n * d;
    if (sig * (c - b) > -tol) c = b;
    const auto intervals = static_cast<std::size_t>(n);
    std::vector<double> v(intervals + 1);
    for (std::size_t k = 0; k <= intervals / 2; ++k) {
        v[k] = a + static_cast<double>(k) * d;
        v[intervals - k] = c - static_cast<double>(k) * d;
    }
    if (intervals % 2 == 0) v[intervals / 2] = (a + c) / 2;
    return v;
}

std::vector<double> curveVelocities(const std::vector<double>& xmeasured,
                                    const std::vector<double>& ymeasured,
                                    const std::vector<double>& ystep) {
    requireCurve(xmeasured, ymeasured, ystep, "curve");
    return Spline(ymeasured, xmeasured)(ystep);
}

void curveVelocities(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                     const std::vector<double>& ystep, std::vector<double>& out) {
    requireCurve(xmeasured, ymeasured, ystep, "curve");
    Spline(ymeasured, xmeasured).evaluate(ystep, out);
}

CurveResult curve(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                  const std::vector<double>& ystep) {
    CurveResult result;
    result.xspline = curveVelocities(xmeasured, ymeasured, ystep);
    result.step = velocityGrid(xmeasured.back(), ystep.back());
    result.yspline = Spline(xmeasured, ymeasured)(result.step);
    return result;
}

BleedResult bleed(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                  const std::vector<double>& ystep) {
    requireCurve(xmeasured, ymeasured, ystep, "bleed");
    requireLowForceGrid(ystep);
    BleedResult result;
    std::vector<double> step = velocityGrid(xmeasured.back(), ystep.back());
    result.yspline = Spline(xmeasured, ymeasured)(step);
    result.xspline = Spline(result.yspline, std::move(step))(ystep);
    const double v = result.xspline[kLowForcePoints - 1];
    straighten(result.xspline, kLowForcePoints, v / 100);
    return result;
}

std::vector<double> bleedVelocities(const std::vector<double>& xmeasured,
                                    const std::vector<double>& ymeasured,
                                    const std::vector<double>& ystep) {
    return bleed(xmeasured, ymeasured, ystep).xspline;
}

void bleedVelocitiesMany(
    const std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>>& curves,
    const std::vector<double>& ystep, std::vector<std::vector<double>>& out, BleedBatch& batch) {
    const std::size_t count = curves.size();
    out.resize(count);
    // Four at a time, the width of one side-by-side fit: the splines of a chunk are dropped
    // before the next, so that the memory held stays that of four, not of all.
    constexpr std::size_t kChunk = 4;
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t size = std::min(kChunk, count - first);
        batch.steps.resize(size);
        batch.resampled.resize(size);
        for (std::size_t k = 0; k < size; ++k) {
            const std::vector<double>& x = *curves[first + k].first;
            const std::vector<double>& y = *curves[first + k].second;
            try {
                requireCurve(x, y, ystep, "bleed");
                requireLowForceGrid(ystep);
                batch.steps[k] = velocityGrid(x.back(), ystep.back());
                Spline(x, y).evaluate(batch.steps[k], batch.resampled[k]);
            } catch (const std::invalid_argument&) {
                batch.steps[k].clear();
                batch.resampled[k].clear();  // fitMany refuses fewer than 2 sites
            }
        }
        Spline::fitMany(batch.resampled, batch.steps, batch.inverse);
        std::vector<const Spline*> fitted;
        std::vector<std::vector<double>*> values;
        for (std::size_t k = 0; k < size; ++k) {
            if (!batch.inverse.fitted[k]) {
                out[first + k].clear();
                continue;
            }
            fitted.push_back(&batch.inverse.fits[k]);
            values.push_back(&out[first + k]);
        }
        Spline::evaluateMany(fitted, ystep, values);
        for (std::vector<double>* v : values) {
            const double at99 = (*v)[kLowForcePoints - 1];
            straighten(*v, kLowForcePoints, at99 / 100);
        }
    }
}

void bleedVelocitiesOnGrids(const std::vector<BleedOnGrid>& curves,
                            std::vector<std::vector<double>>& out, BleedBatch& batch) {
    const std::size_t count = curves.size();
    out.resize(count);
    batch.steps.resize(count);
    batch.resampled.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const BleedOnGrid& c = curves[k];
        try {
            requireCurve(*c.x, *c.y, *c.grid, "bleed");
            requireLowForceGrid(*c.grid);
            batch.steps[k] = velocityGrid(c.x->back(), c.grid->back());
            Spline(*c.x, *c.y).evaluate(batch.steps[k], batch.resampled[k]);
        } catch (const std::invalid_argument&) {
            batch.steps[k].clear();
            batch.resampled[k].clear();  // fitMany refuses fewer than 2 sites
        }
    }
    Spline::fitMany(batch.resampled, batch.steps, batch.inverse);
    for (std::size_t k = 0; k < count; ++k) {
        if (!batch.inverse.fitted[k]) {
            out[k].clear();
            continue;
        }
        Spline::evaluateMany({&batch.inverse.fits[k]}, *curves[k].grid, {&out[k]});
        const double at99 = out[k][kLowForcePoints - 1];
        straighten(out[k], kLowForcePoints, at99 / 100);
    }
}

std::vector<double> correction(std::vector<double> var) {
    if (var.size() < kLowForcePoints) {
        throw std::invalid_argument(
            "The correction needs velocities up to a force of at least 99 N (100 grid points), "
            "but the curve's largest force is below 99 N (" +
            std::to_string(var.size()) + " grid points)");
    }
    const std::size_t n = var.size();
    // Smallest value from element 100 (index 99) on, first on a tie; NaN never wins.
    std::size_t smallest = kLowForcePoints - 1;
    // Without NaN the smallest value comes first, from four running minima without branches,
    // then its first place; the values of a curve fall and rise too irregularly for a branch
    // per element to be predicted.
    double m[4] = {var[smallest], var[smallest], var[smallest], var[smallest]};
    bool nan = var[smallest] != var[smallest];
    std::size_t i = kLowForcePoints;
    for (; i + 4 <= n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double v = var[i + k];
            nan |= v != v;
            m[k] = v < m[k] ? v : m[k];
        }
    }
    for (; i < n; ++i) {
        const double v = var[i];
        nan |= v != v;
        m[0] = v < m[0] ? v : m[0];
    }
    if (!nan) {
        const double least = std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
        // The first element equal to it is the one a strict comparison keeps.
        while (!(var[smallest] == least)) ++smallest;
    } else {
        double least = var[smallest];
        for (std::size_t j = kLowForcePoints; j < n; ++j) {
            const double v = var[j];
            if (v < least || least != least) {
                smallest = j;
                least = v;
            }
        }
    }
    // The straight line runs up to the element after the smallest one (1-based: index), with
    // V read there before it is replaced.
    const std::size_t index = smallest + 2;
    if (index <= n) {
        const double v = var[index - 1];
        straighten(var, index, v / static_cast<double>(index));
    } else {
        // Smallest at the very last element: no element follows it. Apply the same rule to the
        // vector continued by one more copy of its last value (the first of equal values
        // counts, so index stays n + 1): V = the last value, all n elements straightened with
        // step V / (n + 1), and the virtual element dropped again.
        const double v = var[n - 1];
        straighten(var, n, v / static_cast<double>(index));
    }
    return var;
}

}  // namespace kelmodex::model
