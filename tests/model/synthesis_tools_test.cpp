// The numerics of the synthesis tools: scan positions, the linear reference, the third
// element's grid lookups and the valve seat rule.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/linearreference.h"
#include "model/scanpositions.h"
#include "model/synthesis.h"
#include "model/thirdelement.h"
#include "model/valveseat.h"

namespace kelmodex::model {
namespace {

// Each case lists the exact positions expected around a centre: up to five stepping down, then up
// to five stepping up. Near a bound these cases drop a whole side rather than shorten it. For
// example, LSC centred on 6 gives only 7 to 11, and centred on 36 only 35 down to 31, while
// centred on 35 it still gives both sides.
TEST(ScanPositions, FollowTheBoundsOfEachAdjuster) {
    struct Case {
        ScanAdjuster adjuster;
        int centre;
        std::vector<int> drawn;
    };
    const std::vector<Case> cases = {
        {ScanAdjuster::LSC, 11, {10, 9, 8, 7, 6, 12, 13, 14, 15, 16}},
        {ScanAdjuster::LSR, 7, {6, 5, 4, 3, 2, 8, 9, 10, 11, 12}},  // just above the lower bound
        {ScanAdjuster::LSC, 6, {7, 8, 9, 10, 11}},
        {ScanAdjuster::LSR, 1, {2, 3, 4, 5, 6}},
        {ScanAdjuster::LSC, 35, {34, 33, 32, 31, 30, 36, 37, 38, 39, 40}},
        {ScanAdjuster::LSC, 36, {35, 34, 33, 32, 31}},
        {ScanAdjuster::HSC, 36, {35, 34, 33, 32, 31, 37, 38, 39, 40, 41}},
        {ScanAdjuster::HSC, 46, {45, 44, 43, 42, 41, 47, 48, 49, 50, 51}},
        {ScanAdjuster::HSR, 47, {46, 45, 44, 43, 42}},
        {ScanAdjuster::HSR, 6, {7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(scanName(c.adjuster)) + " centre " + std::to_string(c.centre));
        EXPECT_EQ(scanPositions(c.adjuster, c.centre), c.drawn);
    }
}

// Slope 25 runs force in whole steps from 0 to 25 N at 1 m/s in SI, and to 500 at 20 in US. The
// label values fit an index of 25 / 8 = 3.125, rounded to 3 (US: 25 × 5 = 125), with the label one
// force step below it. That puts it at 2 N and 2 / 25 = 0.08 m/s, or at 124 and 124 / 25 = 4.96.
TEST(LinearReference, WholeSlopesInBothUnitSystems) {
    const LinearReference si = linearReference(25, true);
    ASSERT_EQ(si.velocity.size(), 26u);
    ASSERT_EQ(si.force.size(), 26u);
    EXPECT_EQ(si.velocity.back(), 1.0);
    EXPECT_EQ(si.force.back(), 25.0);
    EXPECT_EQ(linearLabelIndex(25, true), 3);
    EXPECT_DOUBLE_EQ(si.labelVelocity, 0.08);
    EXPECT_EQ(si.labelForce, 2);
    EXPECT_EQ(si.labelVelocity, si.velocity[2]);

    const LinearReference us = linearReference(25, false);
    ASSERT_EQ(us.velocity.size(), 501u);
    EXPECT_EQ(us.velocity.back(), 20.0);
    EXPECT_EQ(us.force.back(), 500.0);
    EXPECT_EQ(linearLabelIndex(25, false), 125);
    EXPECT_DOUBLE_EQ(us.labelVelocity, 4.96);
    EXPECT_EQ(us.labelForce, 124);

    // Every point lies on force = slope x speed.
    for (std::size_t j = 0; j < us.force.size(); ++j) {
        // The tolerance is absolute near zero force and relative at large forces, so last-bit
        // rounding in either array passes.
        ASSERT_NEAR(us.velocity[j] * 25, us.force[j], 1e-12 * (1 + us.force[j]));
    }
}

// The index halves upward at SI slope 4 (4 / 8 = 0.5 gives 1), and 3.99 already falls to 0. In US
// the same point is slope 0.1.
TEST(LinearReference, LabelIndexRoundsHalvesUpAndNonWholeSlopesStopBelowTheEnd) {
    EXPECT_EQ(linearLabelIndex(20, true), 3);  // 2.5
    EXPECT_EQ(linearLabelIndex(4, true), 1);   // 0.5, the smallest labelled SI slope
    EXPECT_EQ(linearLabelIndex(3.99, true), 0);
    EXPECT_EQ(linearLabelIndex(0.1, false), 1);
    EXPECT_EQ(linearLabelIndex(0.09, false), 0);

    // 12.7 N is not a whole force, so the points stop at 12 N, 13 of them. The last speed is 12 /
    // 12.7, below the 1 m/s a whole slope reaches.
    const LinearReference l = linearReference(12.7, true);
    ASSERT_EQ(l.force.size(), 13u);  // 0 .. 12 N, still on the slope
    EXPECT_EQ(l.force.back(), 12);
    EXPECT_DOUBLE_EQ(l.velocity.back(), 12 / 12.7);
    EXPECT_EQ(l.labelForce, 1);  // 12.7 / 8 = 1.59 -> k = 2
}

// Each refused slope either rounds to label index 0 (3.9 / 8 = 0.49) or is not a finite positive
// number.
TEST(LinearReference, RefusesSlopesWithoutALabelPointAndThinsHugeOnes) {
    for (double slope : {3.9, 0.0, -25.0, double(NAN), double(INFINITY)}) {
        EXPECT_THROW(linearReference(slope, true), std::invalid_argument) << slope;
    }
    EXPECT_THROW(linearReference(0.05, false), std::invalid_argument);
    EXPECT_THROW(linearReference(1e308, false), std::invalid_argument);  // 20 x slope overflows

    // Whole-newton points would number 1e12 + 1. The record keeps three: the origin, the label
    // point and the end at 1 m/s.
    const LinearReference steep = linearReference(1e12, true);
    ASSERT_EQ(steep.force.size(), 3u);
    EXPECT_EQ(steep.force.front(), 0);
    EXPECT_EQ(steep.force[1], steep.labelForce);
    EXPECT_EQ(steep.force.back(), 1e12);
    EXPECT_EQ(steep.velocity.back(), 1.0);
}

// Builds n evenly spaced velocities from 0 to top, with force forceScale × 1000 × sqrt(v) plus the
// sample index. A negative scale serves as a rebound branch. n must be at least 2, since n = 1
// makes the velocity 0 / 0.
SampledBranch rising(std::size_t n, double top, double forceScale) {
    SampledBranch b;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = top * double(i) / double(n - 1);
        b.velocity.push_back(v);
        b.force.push_back(forceScale * std::sqrt(v) * 1000 + double(i));
    }
    return b;
}

// The grid built with false holds 300 speeds from 0.001 to 0.3 in 0.001 steps, with no point at 0.
TEST(ThirdElement, GridStartsOneStepAboveZero) {
    const auto si = thirdElementGrid(false);
    ASSERT_EQ(si.size(), 300u);
    EXPECT_EQ(si.front(), 0.001);
    EXPECT_DOUBLE_EQ(si.back(), 0.3);
    const auto us = thirdElementGrid(true);
    EXPECT_EQ(us.front(), 0.04);
    EXPECT_DOUBLE_EQ(us.back(), 12);
}

// The sweep must match the single lookup point by point and end at the first grid point with
// nothing above it, with its length equal to that point's index. Forces equal sample indices, so a
// mismatch shows which sample each lookup took.
TEST(ThirdElement, TheSweepFindsWhatTheSingleLookupFinds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 0.5);
    const auto grid = thirdElementGrid(false);
    for (int trial = 0; trial < 20; ++trial) {
        // Unsorted velocities with repeats: the rule is "first stored sample above", not "nearest".
        std::vector<double> v(200), f(200);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // At index 0 the copy reads the element itself, so the first velocity stays 0.
            v[i] = i % 17 == 0 ? v[i ? i - 1 : 0] : u(rng);
            f[i] = double(i);
        }
        const auto swept = forcesAboveGrid(v, f, grid);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const auto one = firstSampleAbove(v, f, grid[i]);
            if (!one) {
                ASSERT_EQ(swept.size(), i);
                break;
            }
            ASSERT_LT(i, swept.size());
            ASSERT_EQ(swept[i], *one) << "grid point " << i;
        }
    }
}

// The same curve as main and third element gives, exactly, the lookup plus half of it at every
// grid point. Rebound totals stay negative because that branch has scale -1.
TEST(ThirdElement, ACurveWithItselfGivesOneAndAHalfTimesIt) {
    CurvePair c{rising(400, 0.5, 1), rising(400, 0.5, -1)};
    const auto result = thirdElementTotals(c, c, false);
    ASSERT_TRUE(std::holds_alternative<ThirdElementTotals>(result));
    const auto& t = std::get<ThirdElementTotals>(result);
    ASSERT_EQ(t.velocity.size(), 300u);
    EXPECT_EQ(t.velocity.front(), 0.001);
    const auto grid = thirdElementGrid(false);
    for (std::size_t i = 0; i < 300; ++i) {
        const double comp = *firstSampleAbove(c.compression.velocity, c.compression.force, grid[i]);
        const double reb = *firstSampleAbove(c.rebound.velocity, c.rebound.force, grid[i]);
        ASSERT_EQ(t.compression[i], comp + comp / 2);
        ASSERT_EQ(t.rebound[i], reb + reb / 2);
        ASSERT_LT(t.rebound[i], 0);
    }
}

// If the second curve is the one halved, a = soft + stiff / 2 and b = stiff + soft / 2, so b
// exceeds a by (stiff - soft) / 2.
TEST(ThirdElement, TheLastCurveIsTheOneHalved) {
    CurvePair soft{rising(400, 0.5, 1), rising(400, 0.5, -1)};
    CurvePair stiff{rising(400, 0.5, 3), rising(400, 0.5, -3)};
    const auto a = std::get<ThirdElementTotals>(thirdElementTotals(soft, stiff, false));
    const auto b = std::get<ThirdElementTotals>(thirdElementTotals(stiff, soft, false));
    EXPECT_LT(a.compression[150], b.compression[150]);
}

// The error names the curve, the branch and the grid speed of the first failed lookup. A branch
// ending at 0.2 or 0.25 is reported at that speed. One ending at 0.0005, below the first grid
// point, is reported at 0.001.
TEST(ThirdElement, ReportsTheFirstMissingLookupInReadingOrder) {
    const CurvePair full{rising(400, 0.5, 1), rising(400, 0.5, -1)};
    struct Case {
        const char* what;
        bool shortThird, shortRebound;
        double end;  // fastest sample of the short branch
        double expectVelocity;
    };
    for (const Case& c : {Case{"third rebound", true, true, 0.2, 0.2},
                          Case{"main compression", false, false, 0.25, 0.25},
                          Case{"third compression", true, false, 0.0005, 0.001}}) {
        SCOPED_TRACE(c.what);
        CurvePair shortened = full;
        (c.shortRebound ? shortened.rebound : shortened.compression) = rising(100, c.end, 1);
        const auto r = c.shortThird ? thirdElementTotals(full, shortened, false)
                                    : thirdElementTotals(shortened, full, false);
        ASSERT_TRUE(std::holds_alternative<MissingGridSample>(r));
        const MissingGridSample m = std::get<MissingGridSample>(r);
        EXPECT_EQ(m.third, c.shortThird);
        EXPECT_EQ(m.rebound, c.shortRebound);
        EXPECT_NEAR(m.velocity, c.expectVelocity, 1e-12);
    }
    // Both curves end at the same speed: the third element's rebound is read first.
    CurvePair a = full, b = full;
    // Both shortened branches end at 0.1, so both lookups first fail at the same grid point.
    a.compression = rising(50, 0.1, 1);
    b.rebound = rising(50, 0.1, -1);
    const MissingGridSample m = std::get<MissingGridSample>(thirdElementTotals(a, b, false));
    EXPECT_TRUE(m.third);
    EXPECT_TRUE(m.rebound);
}

// 7 and 8 pin the boundary between the two parts.
TEST(ValveSeat, SevenAndBelowSitOn02) {
    EXPECT_EQ(valveSeatPart(1), "5820-02");
    EXPECT_EQ(valveSeatPart(7), "5820-02");
    EXPECT_EQ(valveSeatPart(8), "5820-01");
    EXPECT_EQ(valveSeatPart(21), "5820-01");
}

}  // namespace
}  // namespace kelmodex::model
