// Readout of one curve branch: interpolated forces, the two-slope fit, damping ratios.
#include "model/curvenumbers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelmodex::model {

namespace {

// The number is printed with six significant digits: 0.0254 gives "0.0254" and 1234567 gives
// "1.23457e+06".
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string where(const BranchSamples& b) { return b.name + " (" + b.branch + ")"; }

// forceAt and fitTwoSlopes call this before they index anything. The count mismatch is reported
// ahead of emptiness, and an empty branch is refused here.
void checkCounts(const BranchSamples& b) {
    if (b.velocity.size() != b.force.size()) {
        throw CurveNumbersError(where(b) + " cannot be read: it has " +
                                std::to_string(b.velocity.size()) + " velocities but " +
                                std::to_string(b.force.size()) + " forces.");
    }
    if (b.velocity.empty()) throw CurveNumbersError(where(b) + " has no samples.");
}

std::string endsText(const BranchSamples& b) {
    // The unit is appended only when one is set.
    return "ends at " + number(branchEnd(b)) + (b.unit.empty() ? "" : " " + b.unit);
}

// Forces at an ascending list of velocities, all within the branch: one forward walk.
void forcesOnGrid(const BranchSamples& b, const std::array<double, kFitIntervals + 1>& grid,
                  std::array<double, kFitIntervals + 1>& out) {
    const std::vector<double>& v = b.velocity;
    const std::vector<double>& f = b.force;
    std::size_t i = 0;
    // The index i carries over from one grid point to the next. Because the grid ascends, the
    // whole grid is read in a single pass over the samples. A NaN velocity fails the >= test and
    // is skipped.
    for (std::size_t j = 0; j < grid.size(); ++j) {
        const double x = grid[j];
        while (i < v.size() && !(std::abs(v[i]) >= x)) ++i;
        // fitTwoSlopes checks branchEnd before calling this, so for finite samples the end of the
        // grid is always reached before the samples run out.
        if (i == v.size()) {
            throw CurveNumbersError(where(b) + " " + endsText(b) + ", below " + number(x) +
                                    ".");
        }
        if (i == 0) {
            // When even the first sample reaches x, its force is taken as it is, with no
            // extrapolation toward zero.
            out[j] = std::abs(f[0]);
        } else {
            const double v0 = std::abs(v[i - 1]), v1 = std::abs(v[i]);
            const double f0 = std::abs(f[i - 1]), f1 = std::abs(f[i]);
            // This is linear interpolation between the sample below x and the one at or above it.
            // Because |v[i-1]| < x <= |v[i]|, the divisor is positive. For example, v 0.1 to 0.2
            // with force 200 to 400, at x 0.15, gives 300.
            out[j] = f0 + (f1 - f0) * (x - v0) / (v1 - v0);
        }
    }
}

}  // namespace

double defaultRangeEnd(bool si) { return si ? 0.254 : 10.0; }

std::vector<double> defaultVelocities(bool si) {
    if (si) return {0.025, 0.05, 0.125, 0.25};
    return {1, 2, 5, 10};
}

// NaN velocities never compare greater, so they are ignored. An empty branch gives 0.
double branchEnd(const BranchSamples& b) {
    double end = 0;
    for (double v : b.velocity) {
        if (std::abs(v) > end) end = std::abs(v);
    }
    return end;
}

double forceAt(const BranchSamples& b, double v) {
    checkCounts(b);
    // Writing the test as v < 0 together with isfinite refuses NaN, infinities and negative
    // velocities.
    if (!std::isfinite(v) || v < 0) {
        throw CurveNumbersError("The velocity " + number(v) + " for " + where(b) +
                                " is not a finite number of 0 or more.");
    }
    const std::vector<double>& vel = b.velocity;
    for (std::size_t i = 0; i < vel.size(); ++i) {
        if (!(std::abs(vel[i]) >= v)) continue;
        if (i == 0) return std::abs(b.force[0]);
        const double v0 = std::abs(vel[i - 1]), v1 = std::abs(vel[i]);
        const double f0 = std::abs(b.force[i - 1]), f1 = std::abs(b.force[i]);
        // This uses the same interpolation as forcesOnGrid, but searches from the first sample on
        // each call.
        return f0 + (f1 - f0) * (v - v0) / (v1 - v0);
    }
    throw CurveNumbersError("The velocity " + number(v) + " lies beyond " + where(b) + ", which " +
                            endsText(b) + ".");
}

TwoSlopeFit fitTwoSlopes(const BranchSamples& b, double end) {
    // The test !(end > 0) also catches NaN.
    if (!std::isfinite(end) || !(end > 0)) {
        throw CurveNumbersError("The range end " + number(end) +
                                " is not a positive finite number.");
    }
    checkCounts(b);
    constexpr int n = kFitIntervals + 1;
    std::array<double, n> g{}, F{};
    // For example, an end of 0.254 gives points 0.00254 apart, so g[50] is 0.127.
    for (int j = 0; j < n; ++j) g[j] = end * j / kFitIntervals;
    // This runs before forcesOnGrid, so every grid point up to g[100] = end has a sample at or
    // above it.
    if (branchEnd(b) < end) {
        throw CurveNumbersError(where(b) + " " + endsText(b) + ", below the range end " +
                                number(end) + ".");
    }
    forcesOnGrid(b, g, F);

    TwoSlopeFit best;
    double bestSse = std::numeric_limits<double>::infinity();
    // Each candidate knee g_k is tried. The model is continuous through the origin, with slope c1
    // up to the knee and slope c1 + c2 beyond it.
    for (int k = kFirstKnee; k <= kLastKnee; ++k) {
        const double gk = g[k];
        double saa = 0, sab = 0, sbb = 0, saf = 0, sbf = 0;
        for (int j = 0; j < n; ++j) {
            const double a = g[j] < gk ? g[j] : gk;
            const double bb = g[j] > gk ? g[j] - gk : 0.0;
            saa += a * a;
            sab += a * bb;
            sbb += bb * bb;
            saf += a * F[j];
            sbf += bb * F[j];
        }
        // The 2x2 normal equations in c1 and c2 are solved by Cramer's rule.
        const double det = saa * sbb - sab * sab;
        const double c1 = (saf * sbb - sbf * sab) / det;
        const double c2 = (sbf * saa - saf * sab) / det;
        // Residuals summed directly: the normal-equation shortcut loses the small ones.
        double sse = 0;
        for (int j = 0; j < n; ++j) {
            const double a = g[j] < gk ? g[j] : gk;
            const double bb = g[j] > gk ? g[j] - gk : 0.0;
            const double r = F[j] - c1 * a - c2 * bb;
            sse += r * r;
        }
        // The strict < keeps the smaller k on a tie. A NaN sum never wins, so when every sum is
        // NaN, knee stays 0 and the check below throws.
        if (sse < bestSse) {
            bestSse = sse;
            best.knee = k;
            best.kneeVelocity = gk;
            // The fit passes through the origin, so the force at the knee is c1 times the knee
            // velocity.
            best.kneeForce = c1 * gk;
            best.lowSpeed = c1;
            best.highSpeed = c2;
            best.rms = std::sqrt(sse / n);
        }
    }
    if (best.knee == 0) {
        throw CurveNumbersError(where(b) + " has forces that are not finite numbers up to " +
                                number(end) + ".");
    }
    return best;
}

double dampingRatio(double c, const Corner& corner, bool si) {
    if (!std::isfinite(corner.mass) || !(corner.mass >= kMinCornerMass) ||
        !(corner.mass <= kMaxCornerMass)) {
        throw CurveNumbersError("The corner mass " + number(corner.mass) + (si ? " kg" : " lb") +
                                " is outside the range of 1 to 10000" + (si ? " kg." : " lb."));
    }
    if (!std::isfinite(corner.rate) || !(corner.rate >= kMinWheelRate) ||
        !(corner.rate <= kMaxWheelRate)) {
        throw CurveNumbersError("The wheel rate " + number(corner.rate) +
                                (si ? " N/mm" : " lbs/inch") + " is outside the range of 1 to " +
                                "1000000" + (si ? " N/mm." : " lbs/inch."));
    }
    // In SI the rate is converted from N/mm to N/m. Worked example: 300 kg and 30 N/mm give k =
    // 30000, sqrt(k m) = 3000, and a slope of 1500 gives zeta = 0.25.
    const double k = si ? corner.rate * 1000.0 : corner.rate;  // N/m or lbs/inch
    const double m = si ? corner.mass : corner.mass / kInchesPerSecondSquared;
    const double zeta = c / (2.0 * std::sqrt(k * m));
    // This catches a slope c that is itself NaN or infinite.
    if (!std::isfinite(zeta)) {
        throw CurveNumbersError("The damping ratio of the slope " + number(c) +
                                " is not a finite number.");
    }
    return zeta;
}

std::optional<double> percentChange(double value, double base) {
    if (!std::isfinite(value) || !std::isfinite(base) || base == 0) return std::nullopt;
    // For example, a value of 110 against a base of 100 gives 10. A base of 0 has already returned
    // none, so there is no division by zero.
    return (value - base) / base * 100.0;
}

}  // namespace kelmodex::model
