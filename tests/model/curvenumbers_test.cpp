// The curve readout: interpolation rule, two-slope fit, damping ratios, % change.
#include "model/curvenumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kelmodex::model {
namespace {

TEST(CurveNumbers, StraightLineGivesOneSlopeAndNoResidual) {
    // F = 2500 v in m/s, sampled unevenly past the range end.
    std::vector<double> v, f;
    for (double x = 0; x <= 0.31; x += 0.0137) {
        v.push_back(x);
        f.push_back(2500 * x);
    }
    const BranchSamples b{v, f, "Curve 1", "compression", "m/s"};
    const TwoSlopeFit fit = fitTwoSlopes(b, 0.254);
    EXPECT_NEAR(fit.lowSpeed, 2500, 1e-8);
    EXPECT_NEAR(fit.highSpeed, 2500, 1e-8);
    EXPECT_LT(fit.rms, 1e-10);
    EXPECT_NEAR(fit.kneeForce, 2500 * fit.kneeVelocity, 1e-8);
}

TEST(CurveNumbers, TwoStraightPiecesGiveTheirKneeAndSlopes) {
    // 50 lbs/(inch/s) up to 3 inches/s, then 20: the bend lies on grid point 30 of 0..10.
    std::vector<double> v, f;
    for (double x = 0; x <= 12; x += 0.5) {
        v.push_back(-x);  // rebound as stored: both negative
        f.push_back(-(x <= 3 ? 50 * x : 150 + 20 * (x - 3)));
    }
    const TwoSlopeFit fit = fitTwoSlopes({v, f, "Curve 4", "rebound", "inches/s"}, 10);
    EXPECT_EQ(fit.knee, 30);
    EXPECT_NEAR(fit.kneeVelocity, 3, 1e-12);
    EXPECT_NEAR(fit.kneeForce, 150, 1e-9);
    EXPECT_NEAR(fit.lowSpeed, 50, 1e-10);
    EXPECT_NEAR(fit.highSpeed, 20, 1e-10);
    EXPECT_LT(fit.rms, 1e-10);

    // The same curve read over 0..8: the bend is now grid point 37.5, between two points,
    // and the fit still places the knee at one of its neighbours.
    const TwoSlopeFit off = fitTwoSlopes({v, f, "Curve 4", "rebound", "inches/s"}, 8);
    EXPECT_TRUE(off.knee == 37 || off.knee == 38) << off.knee;
}

TEST(CurveNumbers, AnExactTieTakesTheSmallerKnee) {
    // No force at all: every knee fits with a sum of squares of exactly 0.
    const std::vector<double> v{0, 5, 12}, f{0, 0, 0};
    const TwoSlopeFit fit = fitTwoSlopes({v, f, "Curve 1", "compression", "inches/s"}, 10);
    EXPECT_EQ(fit.knee, kFirstKnee);
    EXPECT_EQ(fit.kneeVelocity, 0.2);
    EXPECT_EQ(fit.lowSpeed, 0);
    EXPECT_EQ(fit.highSpeed, 0);
    EXPECT_EQ(fit.rms, 0);
}

TEST(CurveNumbers, FitRefusesARangeTheBranchDoesNotReach) {
    const std::vector<double> v{0, 1, 2, 4}, f{0, 10, 30, 50};
    try {
        fitTwoSlopes({v, f, "Curve 2", "compression", "inches/s"}, 10);
        FAIL() << "no refusal";
    } catch (const CurveNumbersError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Curve 2 (compression)"), std::string::npos) << m;
        EXPECT_NE(m.find("ends at 4 inches/s"), std::string::npos) << m;
    }
    for (double end : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(fitTwoSlopes({v, f, "Curve 2", "compression", ""}, end), CurveNumbersError);
    }
}

TEST(CurveNumbers, ForceAtFollowsTheInterpolationRule) {
    // Rebound as stored: negative velocities and forces; read as magnitudes.
    const std::vector<double> v{-0.5, -1, -2, -4}, f{-5, -10, -30, -50};
    const BranchSamples b{v, f, "Curve 2", "rebound", "inches/s"};
    struct Case {
        double at, force;
    } cases[] = {
        {0, 5},     // at 0 the first sample already reaches it: its force
        {0.2, 5},   // below the first sample: still its force, no extrapolation
        {0.5, 5},   // at a sample
        {1, 10},    // at a sample
        {3, 40},    // between samples 2 and 4
        {1.5, 20},  // between samples 1 and 2
        {4, 50},    // at the last sample
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(forceAt(b, c.at), c.force) << c.at;
    try {
        forceAt(b, 4.5);
        FAIL() << "no refusal beyond the end";
    } catch (const CurveNumbersError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Curve 2 (rebound)"), std::string::npos) << m;
        EXPECT_NE(m.find("ends at 4 inches/s"), std::string::npos) << m;
    }
    EXPECT_THROW(forceAt(b, -0.1), CurveNumbersError);
    EXPECT_THROW(forceAt(b, std::numeric_limits<double>::quiet_NaN()), CurveNumbersError);
}

TEST(CurveNumbers, DampingRatioByHandInEachUnitSystem) {
    // SI: 300 kg on 30 N/mm = 30000 N/m: sqrt(K m) = 3000, so 2000 N/(m/s) is 1/3 critical.
    EXPECT_NEAR(dampingRatio(2000, {300, 30}, true), 2000.0 / 6000.0, 1e-15);
    // US: 4 * 386.0886 lb is 4 lbf s^2/inch; on 100 lbs/inch sqrt(K m) = 20, so
    // 10 lbs/(inch/s) is a quarter of critical.
    EXPECT_NEAR(dampingRatio(10, {4 * 386.0886, 100}, false), 0.25, 1e-15);
    // A 661.387 lb corner on 171.3 lbs/inch with 11.4 lbs/(inch/s), worked by hand:
    // m = 661.387 / 386.0886 = 1.713045, zeta = 11.4 / (2 sqrt(171.3 * 1.713045)) = 0.332745
    EXPECT_NEAR(dampingRatio(11.4, {661.387, 171.3}, false), 0.332745, 1e-6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Corner bad : {Corner{0, 30}, Corner{300, -1}, Corner{nan, 30}, Corner{300, INFINITY}}) {
        EXPECT_THROW(dampingRatio(2000, bad, true), CurveNumbersError);
    }
}

TEST(CurveNumbers, DampingRatioRefusesACornerOutsideThePhysicalRanges) {
    struct Case {
        Corner corner;
        bool si;
        const char* says;
    };
    const Case cases[] = {
        {{1e-300, 1e-300}, true, "The corner mass 1e-300 kg is outside the range of 1 to 10000 kg."},
        {{0.999, 30}, false, "The corner mass 0.999 lb is outside"},
        {{10000.5, 30}, true, "The corner mass 10000.5 kg is outside"},
        {{300, 1e-300}, true, "The wheel rate 1e-300 N/mm is outside the range of 1 to 1000000 N/mm."},
        {{300, 0.5}, false, "The wheel rate 0.5 lbs/inch is outside"},
        {{300, 1.5e6}, true, "The wheel rate 1.5e+06 N/mm is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            dampingRatio(2000, c.corner, c.si);
            ADD_FAILURE() << "accepted";
        } catch (const CurveNumbersError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The ends of the ranges give finite ratios; a slope that is not finite gives none.
    for (bool si : {true, false}) {
        for (Corner c : {Corner{1, 1}, Corner{10000, 1e6}, Corner{1, 1e6}, Corner{10000, 1}}) {
            EXPECT_TRUE(std::isfinite(dampingRatio(1e5, c, si)));
        }
        EXPECT_THROW(dampingRatio(INFINITY, {300, 30}, si), CurveNumbersError);
    }
}

TEST(CurveNumbers, PercentChangeAgainstABaseline) {
    EXPECT_DOUBLE_EQ(*percentChange(110, 100), 10);
    EXPECT_DOUBLE_EQ(*percentChange(75, 100), -25);
    EXPECT_DOUBLE_EQ(*percentChange(-3, -2), 50);  // relative to the baseline's own size
    EXPECT_FALSE(percentChange(5, 0).has_value());
    EXPECT_FALSE(percentChange(std::numeric_limits<double>::quiet_NaN(), 1).has_value());
}

}  // namespace
}  // namespace kelmodex::model
