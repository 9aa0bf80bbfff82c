// Branch synthesis, slope factors, geometry, unit conversion and the first-sample lookup.
#include "model/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/interpolation.h"

namespace kelmodex::model {
namespace {

TEST(SlopeFactor, DocumentedExamples) {
    EXPECT_NEAR(compressionSlopeFactor(11), 1.03, 1e-15);
    EXPECT_NEAR(compressionSlopeFactor(21), 1.12, 1e-15);
    EXPECT_NEAR(compressionSlopeFactor(35), 0.9 + 0.009 * 34, 1e-15);
    EXPECT_NEAR(reboundSlopeFactor(30), 1.132, 1e-15);
}

// The coefficient each index must use; the boundaries are where a wrong comparison shows.
TEST(SlopeFactor, CoefficientAtEachBoundary) {
    // Compression bands are 1 to 20, 21 to 24, 25 to 34 and 35 up; rebound splits 25 to 29 from 30
    // to 34. EXPECT_EQ requires the function to evaluate this same expression exactly.
    const struct {
        double index, compression, rebound;
    } cases[] = {
        {1, 0.013, 0.015},  {20, 0.013, 0.015}, {21, 0.011, 0.012}, {24, 0.011, 0.012},
        {25, 0.01, 0.01},   {29, 0.01, 0.01},   {30, 0.01, 0.008},  {34, 0.01, 0.008},
        {35, 0.009, 0.006}, {40, 0.009, 0.006},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compressionSlopeFactor(c.index), 0.9 + c.compression * (c.index - 1))
            << "LSC " << c.index;
        EXPECT_EQ(reboundSlopeFactor(c.index), 0.9 + c.rebound * (c.index - 1))
            << "LSR " << c.index;
    }
}

// A rod as wide as the bore leaves zero area; with no rod the area is the full circle of the bore.
TEST(Geometry, ReferenceDamperHasAreaRatioExactlyOne) {
    EXPECT_EQ(workingArea(40, 12), kReferenceArea);
    EXPECT_EQ(workingArea(40, 12) / kReferenceArea, 1.0);
    EXPECT_EQ(workingArea(40, 0), 40.0 * 40.0 * std::numbers::pi / 4);
    EXPECT_EQ(workingArea(12, 12), 0.0);
}

TEST(Units, FactorsAndConversions) {
    EXPECT_EQ(unitFactors(true).velocity, 1.0);
    EXPECT_EQ(unitFactors(true).force, 1.0);
    const UnitFactors us = unitFactors(false);
    EXPECT_EQ(us.velocity, 39.37007874015748);
    EXPECT_EQ(us.force, 4.45374);

    const std::vector<double> v = {0.0, 0.013, 0.25, 1.7};
    const std::vector<double> f = {0.0, -1.0, 250.0, 3001.0};
    // With unit motion ratios and zero gas force only the unit factor acts: velocity is multiplied
    // by it and force divided by it.
    const std::vector<double> vus = displayVelocity(v, us.velocity, 1, 1);
    const std::vector<double> fus = displayForce(f, 1, us.force, 0, 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(vus[i], v[i] * 39.37007874015748);
        EXPECT_EQ(fus[i], f[i] / 4.45374);
    }
    // Division by a positive factor keeps the sign.
    EXPECT_LT(fus[1], 0.0);  // rebound forces stay negative
    // Wheel values: velocity times the motion ratio, force divided; gas force added before.
    EXPECT_EQ(displayVelocity({0.5}, 1, 0.5, 2)[0], 2.0);
    EXPECT_EQ(displayForce({100}, 0.5, 1, 50, 2)[0], 50.0);
}

// Synthetic data, largest reference force 305.5 N. The bleed force is exactly 1600 v^2, so the
// resampled bleed velocity is sqrt(f / 1600); the reference velocity is that bleed plus a shim
// part with a clear minimum at 200 N: sqrt(f / 1600) + 1e-6 (f - 200)^2 + 0.005.
struct Fixture {
    std::vector<double> refVel, refForce, bleedVel, bleedForce, stiffBleedForce;
    Fixture() {
        // Thirty-one forces from 0 to 300 N in 10 N steps, then the top at 305.5 N: 32 points.
        for (double f = 0; f <= 300; f += 10) refForce.push_back(f);
        refForce.push_back(305.5);
        // At zero force this gives 0.045 m/s, the shim part alone, since (0 - 200)^2 * 1e-6 =
        // 0.04.
        for (double f : refForce) refVel.push_back(shim(f) + std::sqrt(f / 1600));
        // Bleed forces reach 400 N (1600 * 0.25) and 625 N for the stiff set, both above 305.5 N,
        // so inverting a bleed curve stays within its samples.
        bleedVel = {0.0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5};
        for (double v : bleedVel) {
            bleedForce.push_back(1600 * v * v);
            stiffBleedForce.push_back(2500 * v * v);
        }
    }
    static double shim(double f) { return 1e-6 * (f - 200) * (f - 200) + 0.005; }
};

TEST(SynthesizeBranch, ReferenceBleedGivesTheCorrectedReferenceOverTheSlopeFactor) {
    const Fixture d;
    // 0.9 + 0.013 * 10 = 1.03.
    const double sf = compressionSlopeFactor(11);
    const Branch b = synthesizeBranch(d.refVel, d.refForce, d.bleedVel, d.bleedForce, d.bleedVel,
                                      d.bleedForce, sf);
    ASSERT_EQ(b.forceGrid, forceGrid(305.5));
    ASSERT_EQ(b.velocity.size(), 306u);

    // The shim part is smallest at 200 N (element 201), so elements 1..202 are straightened.
    const std::size_t index = 202;
    const std::vector<double> bleed = bleedVelocities(d.bleedVel, d.bleedForce, b.forceGrid);
    const std::vector<double> dyno = curveVelocities(d.refVel, d.refForce, b.forceGrid);
    for (std::size_t i = index; i < b.velocity.size(); ++i) {
        const double f = b.forceGrid[i];
        // With the selected bleed equal to the reference bleed, the swap cancels and only the
        // division by the slope factor remains.
        EXPECT_NEAR(b.velocity[i], dyno[i] / sf, 1e-15) << f;
        // The 10 N spacing of the reference points costs a few 1e-9 m/s.
        EXPECT_NEAR(b.velocity[i], (Fixture::shim(f) + std::sqrt(f / 1600)) / sf, 5e-8) << f;
    }
    // Below: a straight shim line from zero that ends one step short of the shim at 201 N.
    const double v = Fixture::shim(201);
    for (std::size_t i = 0; i < index; ++i) {
        // The shim part grows by v / 202 each step: 0.0025005 at element 101, reaching v only at
        // 202, outside this loop.
        EXPECT_NEAR(b.velocity[i] * sf - bleed[i], double(i) * v / index, 1e-9) << i;
    }
    // Zero at the first element even though the reference curve starts at 0.045 m/s.
    EXPECT_EQ(b.velocity[0], 0.0);
}

// From element 100 up, the branch differs by the bleed velocities' difference over the slope
// factor; at 100 N that is (0.2 - 0.25) / 1.132.
TEST(SynthesizeBranch, SelectedBleedReplacesTheReferenceBleed) {
    const Fixture d;
    const double sf = reboundSlopeFactor(30);
    const Branch ref = synthesizeBranch(d.refVel, d.refForce, d.bleedVel, d.bleedForce, d.bleedVel,
                                        d.bleedForce, sf);
    const Branch stiff = synthesizeBranch(d.refVel, d.refForce, d.bleedVel, d.bleedForce,
                                          d.bleedVel, d.stiffBleedForce, sf);
    ASSERT_EQ(stiff.velocity.size(), ref.velocity.size());
    for (std::size_t i = 100; i < ref.velocity.size(); ++i) {
        const double f = ref.forceGrid[i];
        EXPECT_NEAR(stiff.velocity[i] - ref.velocity[i],
                    (std::sqrt(f / 2500) - std::sqrt(f / 1600)) / sf, 1e-9)
            << f;
    }
}

// The base built once from the reference and reference bleed must give bit-identical branches for
// every selected bleed.
TEST(SynthesizeBranch, ScanBaseGivesIdenticalBranches) {
    const Fixture d;
    const BranchBase base = makeBranchBase(d.refVel, d.refForce, d.bleedVel, d.bleedForce);
    for (const auto* sel : {&d.bleedForce, &d.stiffBleedForce}) {
        const Branch whole = synthesizeBranch(d.refVel, d.refForce, d.bleedVel, d.bleedForce,
                                              d.bleedVel, *sel, 1.07);
        const Branch fromBase = synthesizeFromBase(base, d.bleedVel, *sel, 1.07);
        EXPECT_EQ(fromBase.velocity, whole.velocity);
        EXPECT_EQ(fromBase.forceGrid, whole.forceGrid);
    }
}

TEST(SynthesizeBranch, ReferenceCurveBelow99NewtonsIsRejected) {
    const Fixture d;
    // The top reference force, 98.5 N, is below 99 N.
    const std::vector<double> force = {0, 20, 50, 98.5};
    const std::vector<double> vel = {0, 0.1, 0.2, 0.3};
    EXPECT_THROW(
        synthesizeBranch(vel, force, d.bleedVel, d.bleedForce, d.bleedVel, d.bleedForce, 1.0),
        std::invalid_argument);
}

// The first sample in stored order whose velocity is strictly above v wins, not the nearest one:
// at 0.15 the answer is 30 N, though 0.2 (20 N) is closer. An empty curve gives nullopt, and
// unequal lengths throw.
TEST(FirstSampleAbove, StrictlyGreaterAndFirstInStoredOrder) {
    const std::vector<double> vel = {0.0, 0.1, 0.3, 0.2, 0.5};
    const std::vector<double> force = {0.0, 10.0, 30.0, 20.0, 50.0};
    const struct {
        double v;
        std::optional<double> want;
    } cases[] = {{-1.0, 0.0}, {0.0, 10.0},         {0.1, 30.0},        {0.15, 30.0},
                 {0.3, 50.0}, {0.5, std::nullopt}, {0.7, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(firstSampleAbove(vel, force, c.v), c.want) << c.v;
    EXPECT_EQ(firstSampleAbove({}, {}, 0.0), std::nullopt);
    EXPECT_THROW(firstSampleAbove(vel, {1.0}, 0.0), std::invalid_argument);
}

}  // namespace
}  // namespace kelmodex::model
