// Batched spline fits and evaluations, batched bleed resampling, the shared branch base and
// the memory of resamplings: each must give the bits of the one-by-one computation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "model/interpolation.h"
#include "model/resamplememo.h"
#include "model/spline.h"
#include "model/synthesis.h"

namespace kelmodex::model {
namespace {

// Compares the raw bytes rather than using ==, so -0.0 and 0.0 count as different and identical
// NaN patterns count as equal. The empty check keeps memcmp away from the data pointers of empty
// vectors.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Sites with intervals from 1e-3 to 8 (so that the elimination exchanges rows), values that
// wiggle.
std::vector<double> sitesOf(std::size_t n, std::mt19937_64& rng) {
    // Each step is a product of three draws from [0.1, 2.0]. That ranges from 0.1*0.1*0.1 = 1e-3
    // to 2*2*2 = 8, and every step is positive, so the sites strictly increase from just above -3.
    std::uniform_real_distribution<double> u(0.1, 2.0);
    std::vector<double> x;
    double at = -3;
    for (std::size_t i = 0; i < n; ++i) x.push_back(at += u(rng) * u(rng) * u(rng));
    return x;
}

TEST(SplineBatch, FitsAndEvaluationsGiveTheBitsOfSingleFits) {
    std::mt19937_64 rng(11);
    // n = 2 is the one size where the repeated-site lane is not made, so all six lanes must fit
    // there.
    for (std::size_t n : {2u, 3u, 4u, 5u, 9u, 60u, 1001u}) {
        SCOPED_TRACE(n);
        std::vector<std::vector<double>> sites, values;
        // Six curves per size: lanes 0 to 3 are plain, lane 4 is made unsorted and lane 5 gets a
        // repeated site.
        for (int k = 0; k < 6; ++k) {
            sites.push_back(sitesOf(n, rng));
            std::vector<double> y;
            for (double x : sites.back()) y.push_back(std::sin(x) * 50 + x * x);
            values.push_back(y);
        }
        // For n = 2 the swap simply reverses the two sites.
        std::swap(sites[4][0], sites[4][n - 1]);  // unsorted: fitted as the constructor does
        if (n > 2) sites[5][1] = sites[5][0];     // a repeated site: no spline
        // The reference single fits below use this copy taken before fitMany, so nothing fitMany
        // does to `sites` reaches the expected values.
        std::vector<std::vector<double>> expectSites = sites;
        std::vector<double> grid, spread;
        // The integer grid and the 0.37 spread both start below every site (all above -3), so
        // extrapolation on the left is checked along with the interior.
        for (std::size_t i = 0; i < 3 * n + 7; ++i) {
            grid.push_back(static_cast<double>(i));
            spread.push_back(-5 + 0.37 * static_cast<double>(i));
        }
        Spline::Batch batch;
        Spline::fitMany(sites, values, batch);
        // Only fitted lanes are collected. Index k in the comparison loop lines up with
        // expectSites[k] because the refused lane is the last one.
        std::vector<const Spline*> fitted;
        std::vector<std::vector<double>> gridOut(6), spreadOut(6);
        std::vector<std::vector<double>*> gridPtr, spreadPtr;
        for (std::size_t k = 0; k < 6; ++k) {
            if (n > 2 && k == 5) {
                // A refused lane is only marked unfitted in the batch, while the single
                // constructor throws for the same sites.
                EXPECT_FALSE(batch.fitted[k]);
                EXPECT_THROW(Spline(expectSites[k], values[k]), std::invalid_argument);
                continue;
            }
            ASSERT_TRUE(batch.fitted[k]) << k;
            fitted.push_back(&batch.fits[k]);
            gridPtr.push_back(&gridOut[k]);
            spreadPtr.push_back(&spreadOut[k]);
        }
        // The same fits are evaluated on two grids, each writing through its own set of output
        // pointers.
        Spline::evaluateMany(fitted, grid, gridPtr);
        Spline::evaluateMany(fitted, spread, spreadPtr);
        for (std::size_t k = 0; k < fitted.size(); ++k) {
            const Spline single(expectSites[k], values[k]);
            EXPECT_TRUE(sameBits(single(grid), gridOut[k])) << k;
            EXPECT_TRUE(sameBits(single(spread), spreadOut[k])) << k;
            // The batch's own fit, called one curve at a time, must also match the single fit.
            EXPECT_TRUE(sameBits(single(grid), batch.fits[k](grid))) << k;
        }
    }
}

// Two pairs of different sizes are fitted in one loop; with smooth sites none exchanges
// rows, with wild ones a lane does and the pair falls back. Either way: the bits of one fit.
TEST(SplineBatch, PairsOfTwoSizesGiveTheBitsOfSingleFits) {
    std::mt19937_64 rng(5);
    for (bool wild : {false, true}) {
        SCOPED_TRACE(wild);
        std::vector<std::vector<double>> sites, values;
        // The sizes come in equal pairs, so each pair can be fitted in one loop.
        for (std::size_t n : {500u, 500u, 731u, 731u, 40u, 40u}) {
            std::vector<double> x;
            if (wild) {
                x = sitesOf(n, rng);
            } else {
                // sqrt(i + 0.5) gives increasing sites with slowly shrinking intervals, the smooth
                // case.
                for (std::size_t i = 0; i < n; ++i) x.push_back(std::sqrt(double(i) + 0.5));
            }
            std::vector<double> y;
            for (double v : x) y.push_back(std::cos(v) * 3 + v);
            sites.push_back(x);
            values.push_back(y);
        }
        const std::vector<std::vector<double>> expectSites = sites;
        Spline::Batch batch;
        Spline::fitMany(sites, values, batch);
        for (std::size_t k = 0; k < expectSites.size(); ++k) {
            ASSERT_TRUE(batch.fitted[k]) << k;
            const Spline one(expectSites[k], values[k]);
            std::vector<double> at;
            // Evaluation runs from 2 below the first site to 2 above the last in steps of 0.037,
            // so extrapolation on both sides is compared too.
            for (double x = expectSites[k].front() - 2; x < expectSites[k].back() + 2; x += 0.037)
                at.push_back(x);
            EXPECT_TRUE(sameBits(batch.fits[k](at), one(at))) << k;
        }
    }
}

TEST(BleedBatch, ResamplesEveryCurveAsBleedDoesAndMarksTheOnesItCannot) {
    std::vector<std::vector<double>> vel, force;
    for (int k = 0; k < 6; ++k) {
        std::vector<double> v, f;
        for (int i = 0; i <= 29; ++i) {
            // Thirty velocities from 0 to 0.5 m/s. Curve k peaks at (1200 + 300k) * 0.25 + 80k *
            // 0.5 = 300 + 115k N, so 300 N for k = 0 up to 875 N for k = 5.
            v.push_back(0.5 * i / 29.0);
            f.push_back((1200 + 300 * k) * v.back() * v.back() + 80 * k * v.back());
        }
        vel.push_back(v);
        force.push_back(f);
    }
    // Curve 3 keeps 30 velocities but only 29 forces.
    force[3].pop_back();  // unequal lengths: bleed refuses it
    std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>> curves;
    for (int k = 0; k < 6; ++k) curves.push_back({&vel[k], &force[k]});
    BleedBatch batch;
    std::vector<std::vector<double>> out;
    // One batch and one output vector serve all three grids. A largest force of 250.7 N stays
    // below every curve's peak, and 1203 N goes beyond all of them.
    for (double largest : {250.7, 1203.0, 99.0}) {
        SCOPED_TRACE(largest);
        const std::vector<double> grid = forceGrid(largest);
        bleedVelocitiesMany(curves, grid, out, batch);  // the batch's storage is used again
        ASSERT_EQ(out.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            if (k == 3) {
                EXPECT_TRUE(out[k].empty());
                EXPECT_THROW(bleedVelocities(vel[k], force[k], grid), std::invalid_argument);
                continue;
            }
            EXPECT_TRUE(sameBits(out[k], bleedVelocities(vel[k], force[k], grid))) << k;
        }
    }
    // `out` still holds the 99 N results, so all-empty entries show each one is overwritten.
    bleedVelocitiesMany(curves, forceGrid(98), out, batch);  // below 99 N: none
    for (const auto& o : out) EXPECT_TRUE(o.empty());
}

TEST(ForceGrid, AForceBeyondAMeganewtonIsRefusedBeforeAnythingIsAllocated) {
    for (double f : {1e6 + 1, 2e7, 1e20, 1e300}) {
        try {
            forceGrid(f);
            // Caught by hand instead of EXPECT_THROW so the message can be checked for the limit.
            ADD_FAILURE() << f << " was not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("1000000 N"), std::string::npos) << e.what();
        }
    }
}

// A reference curve and two bleeds, to 620.3 N.
struct Curves {
    std::vector<double> refVel, refForce, bleedVel, refBleedForce, selBleedForce;
    Curves() {
        for (int i = 0; i <= 40; ++i) {
            // Forces rise quadratically from 0 to 620.3 N. At f = 0 the velocity is 1e-7 * 300^2 =
            // 0.009 m/s, so the reference curve does not start at zero velocity.
            const double f = 620.3 * (i / 40.0) * (i / 40.0);
            refForce.push_back(f);
            refVel.push_back(std::sqrt(f / 5000) + 2e-4 * f + 1e-7 * (f - 300) * (f - 300));
        }
        for (int i = 0; i <= 20; ++i) {
            // Twenty-one bleed velocities to 0.4 m/s. The reference bleed reaches 5000 * 0.16 =
            // 800 N and the selected one 7000 * 0.16 + 12 = 1132 N.
            bleedVel.push_back(0.4 * i / 20.0);
            refBleedForce.push_back(5000 * bleedVel.back() * bleedVel.back());
            selBleedForce.push_back(7000 * bleedVel.back() * bleedVel.back() +
                                    30 * bleedVel.back());
        }
    }
};

TEST(SharedResampling, TheBaseOnAGridAndTheMemoryGiveTheWholeSynthesisBits) {
    const Curves c;
    const Branch whole = synthesizeBranch(c.refVel, c.refForce, c.bleedVel, c.refBleedForce,
                                          c.bleedVel, c.selBleedForce, 1.03);
    const std::vector<double> grid = forceGrid(c.refForce.back());
    // Splitting the synthesis into a base (reference curve plus resampled reference bleed on the
    // grid) and a separately resampled selected bleed must lose no bits.
    const BranchBase onGrid = makeBranchBaseOnGrid(
        c.refVel, c.refForce, grid, bleedVelocities(c.bleedVel, c.refBleedForce, grid));
    const Branch shared =
        synthesizeFromBase(onGrid, bleedVelocities(c.bleedVel, c.selBleedForce, grid), 1.03);
    EXPECT_TRUE(sameBits(shared.velocity, whole.velocity));
    EXPECT_EQ(shared.forceGrid, whole.forceGrid);

    // The memory holds at most three entries.
    ResampleMemo memo(3);
    for (int round = 0; round < 2; ++round) {  // computed, then remembered
        // The second round must be answered from memory with results identical to the first.
        const auto base = memo.base(c.refVel, c.refForce, c.bleedVel, c.refBleedForce);
        const auto sel = memo.bleed(c.bleedVel, c.selBleedForce, base->forceGrid);
        EXPECT_TRUE(sameBits(synthesizeFromBase(*base, *sel, 1.03).velocity, whole.velocity));
    }
    EXPECT_EQ(memo.size(), 3u);  // the base, the reference bleed and the selected bleed
    // Another curve is another entry; the least recently used one goes.
    std::vector<double> other = c.selBleedForce;
    // Changing the last force alone is enough to make a distinct entry.
    other.back() *= 1.01;
    const auto changed = memo.bleed(c.bleedVel, other, grid);
    EXPECT_TRUE(sameBits(*changed, bleedVelocities(c.bleedVel, other, grid)));
    EXPECT_FALSE(sameBits(*changed, *memo.bleed(c.bleedVel, c.selBleedForce, grid)));
    // A fourth distinct entry was added, yet the size stays at three, so one entry was evicted.
    EXPECT_EQ(memo.size(), 3u);
}


// A Plot's two branches: the rebound reference reaches a larger force, so its grid is longer.
TEST(SharedResampling, BothBranchesTogetherGiveTheBitsOfOneAfterTheOther) {
    const Curves c;
    std::vector<double> rebForce, rebVel = c.refVel;
    // Scaling by 2.31 makes the rebound reference reach 620.3 * 2.31 = 1432.893 N, so its grid is
    // longer than the compression grid.
    for (double f : c.refForce) rebForce.push_back(f * 2.31);
    std::vector<double> rebSel = c.selBleedForce;
    for (double& f : rebSel) f *= 0.83;
    using Inputs = ResampleMemo::BranchInputs;
    // Inputs hold pointers only, so the vectors they name must outlive every use of them.
    const Inputs comp{&c.refVel, &c.refForce, &c.bleedVel, &c.refBleedForce, &c.bleedVel,
                      &c.selBleedForce};
    const Inputs reb{&rebVel, &rebForce, &c.bleedVel, &c.refBleedForce, &c.bleedVel, &rebSel};
    // The whole synthesis of one branch, computed without any memory, serves as the reference
    // bits.
    auto alone = [](const Inputs& in, double slope) {
        return synthesizeBranch(*in.refVel, *in.refForce, *in.refBleedVel, *in.refBleedForce,
                                *in.selBleedVel, *in.selBleedForce, slope)
            .velocity;
    };

    ResampleMemo memo;
    ResampleMemo::BranchParts a, b;
    ASSERT_TRUE(memo.branchesTogether(comp, reb, a, b));
    EXPECT_TRUE(sameBits(synthesizeFromBase(*a.base, *a.selected, 1.03).velocity, alone(comp, 1.03)));
    EXPECT_TRUE(sameBits(synthesizeFromBase(*b.base, *b.selected, 0.97).velocity, alone(reb, 0.97)));
    // The two branches share their bleed velocities but not their entries, so three entries each.
    EXPECT_EQ(memo.size(), 6u);  // per branch: the base and both bleeds
    // Remembered now: not again together, and one branch at a time answers the same objects.
    EXPECT_FALSE(memo.branchesTogether(comp, reb, a, b));
    const auto again = memo.branch(*reb.refVel, *reb.refForce, *reb.refBleedVel,
                                   *reb.refBleedForce, *reb.selBleedVel, *reb.selBleedForce);
    // Pointer equality shows the single-branch call returned the cached objects rather than
    // recomputing them.
    EXPECT_EQ(again.base.get(), b.base.get());
    EXPECT_EQ(again.selected.get(), b.selected.get());
    EXPECT_EQ(memo.size(), 6u);

    // One branch at a time on a fresh memory: the pair of bleeds fitted side by side.
    ResampleMemo single;
    const auto parts = single.branch(*reb.refVel, *reb.refForce, *reb.refBleedVel,
                                     *reb.refBleedForce, *reb.selBleedVel, *reb.selBleedForce);
    EXPECT_TRUE(sameBits(synthesizeFromBase(*parts.base, *parts.selected, 0.97).velocity,
                         alone(reb, 0.97)));

    // Where the batch does not apply it declines and remembers nothing; the one-by-one calls
    // then meet the error.
    std::vector<double> shortForce = c.selBleedForce;
    shortForce.pop_back();
    std::vector<double> smallForce = c.refForce;
    // The largest reference force becomes 62.03 N.
    for (double& f : smallForce) f *= 0.1;  // below 99 N
    const Inputs refused{&c.refVel, &c.refForce, &c.bleedVel, &c.refBleedForce, &c.bleedVel,
                         &shortForce};
    const Inputs small{&c.refVel, &smallForce, &c.bleedVel, &c.refBleedForce, &c.bleedVel,
                       &c.selBleedForce};
    // The selected bleed here is the reference bleed itself.
    const Inputs sameBleed{&rebVel, &rebForce, &c.bleedVel, &c.refBleedForce, &c.bleedVel,
                           &c.refBleedForce};
    struct Case {
        const char* what;
        // References to the Inputs above, which live until the end of the test.
        const Inputs& first;
        const Inputs& second;
    };
    // Each case runs on a fresh memory, so a decline can be checked to leave nothing behind.
    // "grids of one size" pairs comp with itself, so both grids reach 620.3 N.
    for (const Case& k : {Case{"a bleed of unequal lengths", refused, reb},
                          Case{"a grid below 99 N", comp, small},
                          Case{"grids of one size", comp, comp},
                          Case{"the selected bleed is the reference bleed", comp, sameBleed}}) {
        SCOPED_TRACE(k.what);
        ResampleMemo fresh;
        EXPECT_FALSE(fresh.branchesTogether(k.first, k.second, a, b));
        EXPECT_EQ(fresh.size(), 0u);
    }
    ResampleMemo fresh;
    // The batch declined the unequal bleed quietly; the one-branch path throws for it instead.
    EXPECT_THROW(fresh.branch(*refused.refVel, *refused.refForce, *refused.refBleedVel,
                              *refused.refBleedForce, *refused.selBleedVel,
                              *refused.selBleedForce),
                 std::invalid_argument);
}

}  // namespace
}  // namespace kelmodex::model
