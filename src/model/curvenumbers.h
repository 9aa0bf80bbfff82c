// The numbers an engineer reads off one branch of a force-velocity curve: the
// force at chosen velocities, a two-slope fit (knee, low- and high-speed
// coefficients), damping ratios at the wheel and changes in % against a
// baseline. Velocities and forces are taken as the chart draws them, both as
// positive magnitudes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/units.h"

namespace kelmodex::model {

// A number that cannot be read off a branch; the message names the curve, the
// branch and where the branch ends.
class CurveNumbersError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One branch of one curve, samples in stored order; name, branch and the velocity unit only
// label messages ("Curve 3", "rebound", "m/s").
struct BranchSamples {
    const std::vector<double>& velocity;
    const std::vector<double>& force;
    std::string name;
    std::string branch;
    std::string unit;
};

// The grid of the two-slope fit: 101 points from 0 to the range end.
inline constexpr int kFitIntervals = 100;
inline constexpr int kFirstKnee = 2;
inline constexpr int kLastKnee = 98;

// The default range end and velocity list of each unit system.
double defaultRangeEnd(bool si);  // 0.254 m/s or 10 inches/s
std::vector<double> defaultVelocities(bool si);  // 1, 2, 5, 10 inches/s or their m/s

// The largest |velocity| the branch reaches (0 for none).
double branchEnd(const BranchSamples& b);

// Force at v >= 0: the first sample whose |velocity| is >= v; its |force| when it is the first
// sample, else linear in velocity from the sample before it. A v beyond the branch, or not a
// finite number >= 0, throws CurveNumbersError. Unequal velocity and force counts throw too.
double forceAt(const BranchSamples& b, double v);

struct TwoSlopeFit {
    double kneeVelocity = 0;  // g_k
    double kneeForce = 0;     // c1 * g_k
    double lowSpeed = 0;      // c1, force per velocity
    double highSpeed = 0;     // c2
    double rms = 0;           // sqrt(SSE / 101)
    int knee = 0;             // k
};

// Least-squares fit F ~ c1*min(g, g_k) + c2*max(g - g_k, 0) over g_j = end*j/100, j = 0..100,
// for each k = 2..98; the smallest sum of squared residuals wins, a tie the smaller k. end must
// be positive and finite and the branch must reach it, else CurveNumbersError.
TwoSlopeFit fitTwoSlopes(const BranchSamples& b, double end);

// Corner mass and wheel rate; si: kg and N/mm, else lb (pound mass) and lbs/inch.
struct Corner {
    double mass = 0;
    double rate = 0;
};

// The ranges of a corner, the same numbers in either unit system: mass 1 to 10,000 kg or lb,
// rate 1 to 10^6 N/mm or lbs/inch.
inline constexpr double kMinCornerMass = 1;
inline constexpr double kMaxCornerMass = 10'000;
inline constexpr double kMinWheelRate = 1;
inline constexpr double kMaxWheelRate = 1'000'000;


// zeta = c / (2 sqrt(K m)) for a damping coefficient c in the chart's units (N/(m/s) or
// lbs/(inch/s)). Mass and rate outside their ranges, or a ratio that is not finite, throw
// CurveNumbersError naming the entry.
double dampingRatio(double c, const Corner& corner, bool si);

// (value - base) / base in %, none when base is 0 or either is not finite.
std::optional<double> percentChange(double value, double base);

}  // namespace kelmodex::model
