// The track computations: velocities, the histogram's bins and zones, the settings it refuses,
// the curve weighted by the track, and which channel serves which corner.
#include "model/trackdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <algorithm>
#include <random>

namespace kelmodex::model {
namespace {

// Time steps are 2, 2, 3 and 1 ms, so each value divides by its actual span. Interior points use
// x[i+1] - x[i-1] over t[i+1] - t[i-1]. The ends use their one neighbouring step, e.g. v[4] =
// -0.002 / 0.001 = -2.
TEST(TrackVelocity, CentralDifferencesWithOneSidedEnds) {
    const std::vector<double> t{0, 0.002, 0.004, 0.007, 0.008};
    const std::vector<double> x{0, 0.001, 0.001, 0.004, 0.002};
    const std::vector<double> v = centralVelocity(t, x);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_DOUBLE_EQ(v[0], 0.001 / 0.002);
    EXPECT_DOUBLE_EQ(v[1], (0.001 - 0) / 0.004);
    EXPECT_DOUBLE_EQ(v[2], (0.004 - 0.001) / 0.005);
    EXPECT_DOUBLE_EQ(v[3], (0.002 - 0.001) / 0.004);
    EXPECT_DOUBLE_EQ(v[4], (0.002 - 0.004) / 0.001);
}

TEST(TrackHistogramBins, SamplesFallIntoTheirBinsZonesAndTails) {
    // bin 0.1, range 0.2: bins [-0.2,-0.1) [-0.1,0) [0,0.1) [0.1,0.2); knee 0.15.
    const HistogramSettings s{0.1, 0.15, 0.2};
    const std::vector<double> v{0, 0, 0.05, 0.1, 0.15, 0.2, 0.35, -0.05, -0.1, -0.15, -0.2, -0.25};
    const std::vector<double> t{0, 0.001, 0.002, 0.003, 0.004, 0.006, 0.008, 0.01, 0.012, 0.014, 0.016, 0.018};
    const TrackHistogram h = trackHistogram(v, t, s);
    // Each of the 12 samples is 100 / 12 percent. halfBins = 0.2 / 0.1 = 2, so 4 bins run from
    // lower(0) = -0.2 to upper(3) = 0.2.
    const double one = 100.0 / 12;
    EXPECT_EQ(h.samples, 12u);
    EXPECT_EQ(h.halfBins, 2);
    ASSERT_EQ(h.percent.size(), 4u);
    // -0.2 and -0.15 in bin -2 (floor(-1.5) = -2); -0.1 and -0.05 in bin -1; 0, 0, 0.05 in bin
    // 0; 0.1 and 0.15 in bin 1; 0.2 and 0.35 above; -0.25 below.
    EXPECT_DOUBLE_EQ(h.percent[0], 2 * one);
    EXPECT_DOUBLE_EQ(h.percent[1], 2 * one);
    EXPECT_DOUBLE_EQ(h.percent[2], 3 * one);
    EXPECT_DOUBLE_EQ(h.percent[3], 2 * one);
    EXPECT_DOUBLE_EQ(h.above, 2 * one);
    EXPECT_DOUBLE_EQ(h.below, 1 * one);
    EXPECT_DOUBLE_EQ(h.lower(0), -0.2);
    EXPECT_DOUBLE_EQ(h.upper(3), 0.2);
    // Only the two samples at exactly 0 are still; 0.05 already counts as low compression.
    EXPECT_DOUBLE_EQ(h.zones.still, 2 * one);
    EXPECT_DOUBLE_EQ(h.zones.compressionLow, 2 * one);   // 0.05, 0.1
    EXPECT_DOUBLE_EQ(h.zones.compressionHigh, 3 * one);  // 0.15 (at the knee), 0.2, 0.35
    EXPECT_DOUBLE_EQ(h.zones.reboundLow, 2 * one);       // -0.05, -0.1
    EXPECT_DOUBLE_EQ(h.zones.reboundHigh, 3 * one);      // -0.15, -0.2, -0.25
    // Tail samples count in the means, and meanRebound averages magnitudes, so it is positive.
    EXPECT_DOUBLE_EQ(h.meanCompression, (0.05 + 0.1 + 0.15 + 0.2 + 0.35) / 5);
    EXPECT_DOUBLE_EQ(h.meanRebound, (0.05 + 0.1 + 0.15 + 0.2 + 0.25) / 5);
    // Steps 1 ms (4 of them) and 2 ms (7): the median is 2 ms.
    EXPECT_DOUBLE_EQ(h.rate, 500);
}

// Random logs have 1 to 3000 samples, a tenth exactly 0. Each gets 1 to 60 half-bins of random
// width, the knee 3 bins out and the range n bins. The bins and tails together, and the five zones
// together, must each hold all samples.
TEST(TrackHistogramBins, SharesSumToAHundredOnRandomVelocities) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::normal_distribution<double> speed(0, std::uniform_real_distribution<double>(0.01, 0.5)(rng));
        std::vector<double> v(1 + rng() % 3000), t(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = rng() % 10 == 0 ? 0.0 : speed(rng);
            t[i] = 0.002 * static_cast<double>(i);
        }
        const int n = 1 + static_cast<int>(rng() % 60);
        const double bin = std::uniform_real_distribution<double>(0.001, 0.05)(rng);
        const TrackHistogram h = trackHistogram(v, t, {bin, bin * 3, n * bin});
        const double bins = std::accumulate(h.percent.begin(), h.percent.end(), 0.0);
        EXPECT_NEAR(bins + h.below + h.above, 100, 1e-9);
        const ZoneShares& z = h.zones;
        EXPECT_NEAR(z.still + z.compressionLow + z.compressionHigh + z.reboundLow + z.reboundHigh,
                    100, 1e-9);
        // Every zone share follows from the bins' edges where the knee is a bin edge inside the
        // range.
        if (n <= 3) continue;
        // Bin i starts at (i - n) × bin, so i - n >= 3 starts at or above the knee. For n above 3
        // the knee lies inside the range, and high compression is those bins plus the upper tail.
        double upFromKnee = h.above;
        for (int i = 0; i < 2 * n; ++i) {
            if (i - n >= 3) upFromKnee += h.percent[static_cast<std::size_t>(i)];
        }
        EXPECT_NEAR(upFromKnee, z.compressionHigh, 1e-6 * 100) << "knee 3 bins up";
    }
}

TEST(TrackHistogramBins, RateIsOneOverTheMedianStepForFewOrManyDistinctSteps) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::size_t n = 2 + rng() % 500;
        // Step sizes run 1 to 3 ms or 1 to 1000 ms, so the median is taken over few or many
        // distinct values. With an even count of steps, the expected value averages the two middle
        // ones.
        const int distinct = seed % 2 ? 3 : 1000;  // a logger's clock, or a jittery one
        std::vector<double> t(n), steps;
        for (std::size_t i = 1; i < n; ++i) {
            t[i] = t[i - 1] + 0.001 * (1 + static_cast<int>(rng() % static_cast<unsigned>(distinct)));
            steps.push_back(t[i] - t[i - 1]);
        }
        std::sort(steps.begin(), steps.end());
        const std::size_t m = steps.size() / 2;
        const double median = steps.size() % 2 ? steps[m] : (steps[m - 1] + steps[m]) / 2;
        // The settings are defaults and the velocities constant. The exact compare relies on the
        // expected steps being the same t differences.
        const TrackHistogram h = trackHistogram(std::vector<double>(n, 0.01), t, {});
        EXPECT_EQ(h.rate, 1 / median);
    }
}

// In each case checkedHalfBins must throw a TrackDataError containing the phrase. Here 0.255 /
// 0.01 = 25.5 is not whole, and 0.5001 / 0.0001 gives 5001 half-bins, or 10002 bins.
TEST(TrackHistogramSettings, RefusesWhatCannotMakeBins) {
    const double nan = std::nan("");
    const struct {
        HistogramSettings s;
        const char* says;
    } cases[] = {
        {{0, 0.05, 0.25}, "bin width must be a positive"},
        {{-0.01, 0.05, 0.25}, "bin width must be a positive"},
        {{nan, 0.05, 0.25}, "bin width must be a positive"},
        {{0.01, 0, 0.25}, "knee must be a positive"},
        {{0.01, -1, 0.25}, "knee must be a positive"},
        {{0.01, 0.05, 0.255}, "not a whole number of bins"},
        {{0.01, 0.05, 0.001}, "narrower than one bin"},
        {{0.0001, 0.05, 0.5001}, "at most 10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            checkedHalfBins(c.s);
            ADD_FAILURE() << "not refused";
        } catch (const TrackDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // A range a rounding away from n bins is whole; exactly 10,000 bins are allowed.
    EXPECT_EQ(checkedHalfBins({0.1, 1, 0.30000000000000004}), 3);
    // 5000 half-bins make 10000 bins across both sides, the most allowed.
    EXPECT_EQ(checkedHalfBins({0.0001, 0.05, 0.5}), 5000);
    EXPECT_EQ(checkedHalfBins(defaultHistogramSettings(Units::SI)), 25);
    EXPECT_EQ(checkedHalfBins(defaultHistogramSettings(Units::US)), 20);
}

// Below the first sample the force runs from an implied (0, 0): 0.05 gives 100 × 0.05 / 0.1 = 50.
// Past the end the last slope, (200 - 100) / 0.2 = 500, continues: 0.5 gives 200 + 500 × 0.2 =
// 300.
TEST(TrackWeighting, BranchForceIsLinearFromTheOriginAndGoesOnPastTheEnd) {
    const CurveBranch b{{0.1, 0.3}, {100, 200}};
    EXPECT_DOUBLE_EQ(branchForce(b, 0), 0);
    EXPECT_DOUBLE_EQ(branchForce(b, 0.05), 50);   // origin to the first sample
    EXPECT_DOUBLE_EQ(branchForce(b, 0.2), 150);
    EXPECT_DOUBLE_EQ(branchForce(b, 0.5), 300);   // last slope 500 N/(m/s) continued
    const CurveBranch fromZero{{0, 0.2}, {10, 50}};
    EXPECT_DOUBLE_EQ(branchForce(fromZero, 0), 10);  // no origin added: the sample at 0 holds
    // The slope (50 - 10) / 0.2 = 200 continues, so 0.4 gives 50 + 200 × 0.2 = 90.
    EXPECT_DOUBLE_EQ(branchForce(fromZero, 0.4), 90);
    EXPECT_DOUBLE_EQ(branchForce({}, 0.3), 0);
}

// One sample per branch means a straight slope from the origin, continued: 2000 in compression and
// -3000 in rebound. A logged -0.3 × 0.5 = -0.15 gives -450 N.
TEST(TrackWeighting, TwoSampleCurveWorkedByHand) {
    // Compression: 0.2 m/s -> 400 N (2000 N/(m/s) from the origin); rebound 0.1 -> -300 N.
    const CurveBranch c{{0.2}, {400}}, r{{0.1}, {-300}};
    // Logged velocities; motion ratio 0.5 halves the chart velocity. Knee 0.1.
    const std::vector<double> v{0.05, 0.2, 0, -0.04, -0.3};
    const WeightedCurve w = weightCurve(v, 0.1, 0.5, c, r, Units::SI);
    // chart: 0.025 -> 50 N; 0.1 -> 200 N; 0 -> 0; -0.02 -> -60 N; -0.15 -> -450 N.
    EXPECT_DOUBLE_EQ(w.compressionLow, 50);
    EXPECT_DOUBLE_EQ(w.compressionHigh, 200);
    EXPECT_DOUBLE_EQ(w.reboundLow, 60);
    EXPECT_DOUBLE_EQ(w.reboundHigh, 450);
    EXPECT_DOUBLE_EQ(w.power, (50 * 0.025 + 200 * 0.1 + 0 + 60 * 0.02 + 450 * 0.15) / 5);
    // In US units the same damper: forces in lbs and velocities in inches/s; the power is still
    // in watts.
    const CurveBranch cu{{0.2 * kUsVelocityFactor}, {400 / kNewtonsPerPound}};
    const CurveBranch ru{{0.1 * kUsVelocityFactor}, {-300 / kNewtonsPerPound}};
    std::vector<double> vu;
    for (double x : v) vu.push_back(x * kUsVelocityFactor);
    const WeightedCurve u = weightCurve(vu, 0.1 * kUsVelocityFactor, 0.5, cu, ru, Units::US);
    EXPECT_NEAR(u.compressionHigh, 200 / kNewtonsPerPound, 1e-9);
    EXPECT_NEAR(u.power, w.power, 1e-9);
    // No sample in a zone: 0.
    const WeightedCurve only = weightCurve({0.01}, 0.1, 1, c, r, Units::SI);
    EXPECT_EQ(only.reboundHigh, 0);
    EXPECT_DOUBLE_EQ(only.compressionLow, 20);
}

// Every force of the second curve is scaled by 1.05 to 2. At the same motion ratio of 1 it must
// dissipate more power and give more high-speed force.
TEST(TrackWeighting, MoreDampingDissipatesMorePowerOnRandomLogs) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.05, 1);
        std::vector<double> v(200);
        for (double& x : v) x = std::normal_distribution<double>(0, 0.1)(rng);
        const double k = 1000 * u(rng), more = 1 + u(rng);
        const CurveBranch c{{0.1, 0.3}, {k * 0.1, k * 0.25}}, r{{0.1, 0.3}, {-k * 0.15, -k * 0.4}};
        const CurveBranch c2{c.velocity, {k * 0.1 * more, k * 0.25 * more}};
        const CurveBranch r2{r.velocity, {-k * 0.15 * more, -k * 0.4 * more}};
        // a uses a motion ratio of 0.35 to 1.3 and is checked only for positive power. Its
        // compression forces are positive and its rebound forces negative.
        const WeightedCurve a = weightCurve(v, 0.05, u(rng) + 0.3, c, r, Units::SI);
        const WeightedCurve b = weightCurve(v, 0.05, 1, c2, r2, Units::SI);
        EXPECT_GT(a.power, 0);  // a damper only takes energy out
        const WeightedCurve a1 = weightCurve(v, 0.05, 1, c, r, Units::SI);
        EXPECT_GT(b.power, a1.power);
        EXPECT_GT(b.reboundHigh + b.compressionHigh, a1.reboundHigh + a1.compressionHigh);
        (void)a;
    }
}

// For LF, RF, LR, RR in that order, guessCorners gives a matched column index or nothing. The
// cases cover FL and LF order, spelled-out sides, names without separators, and a log with no
// damper channel.
TEST(TrackCorners, ChannelNamesAreMatchedToCorners) {
    using Names = std::vector<std::string>;
    const struct {
        Names names;
        std::array<int, 4> expect;  // index per LF RF LR RR, -1 none
    } cases[] = {
        {{"Time", "Damper Pos FL", "Damper Pos FR", "Damper Pos RL", "Damper Pos RR"}, {1, 2, 3, 4}},
        {{"Time", "Susp_Pos_RR", "Susp_Pos_LR", "Susp_Pos_RF", "Susp_Pos_LF"}, {4, 3, 2, 1}},
        {{"Time", "damper front left", "damper front right", "damper rear left",
          "damper rear right"}, {1, 2, 3, 4}},
        {{"Time", "DamperFL", "DamperFR", "DamperRL", "DamperRR"}, {1, 2, 3, 4}},
        // A velocity or wheel speed channel of the same corner loses against the position.
        {{"Time", "Damper Vel FL", "Wheel Speed FL", "Damper Pos FL", "Brake Pres F"}, {3, -1, -1, -1}},
        {{"Time", "Speed", "Throttle"}, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[1]);
        const auto got = guessCorners(c.names);
        for (int k = 0; k < 4; ++k) {
            if (c.expect[k] < 0) {
                EXPECT_FALSE(got[k].has_value()) << kCornerNames[k];
            } else {
                ASSERT_TRUE(got[k].has_value()) << kCornerNames[k];
                EXPECT_EQ(*got[k], static_cast<std::size_t>(c.expect[k])) << kCornerNames[k];
            }
        }
    }
}

}  // namespace
}  // namespace kelmodex::model
