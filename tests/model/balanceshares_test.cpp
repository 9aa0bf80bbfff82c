// The front/rear shares on hand-made corner curves: the speed grids, the
// first-sample-above lookup, which corner goes where, and what is missing.
#include "model/balanceshares.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmodex::model {
namespace {

// A curve with samples half a step above each grid point, force = k * v in
// compression and -r * v in rebound, up to maxSpeed.
CornerCurve linearCorner(double k, double r, double step, double maxSpeed) {
    CornerCurve c;
    for (double v = step / 2; v <= maxSpeed; v += step) {
        c.compressionVelocity.push_back(v);
        c.compressionForce.push_back(k * v);
        c.reboundVelocity.push_back(v);
        c.reboundForce.push_back(-r * v);
    }
    return c;
}

BalanceShares shares(const std::variant<BalanceShares, MissingSample>& result) {
    if (const auto* gap = std::get_if<MissingSample>(&result)) {
        ADD_FAILURE() << "no sample for " << cornerName(gap->corner) << " at " << gap->speed;
    }
    return std::get<BalanceShares>(result);
}

TEST(BalanceGrid, BothUnitSystemsHave167PointsBelowTheGridEnd) {
    struct Case {
        BalanceGrid grid;
        double step, last;
    };
    for (const Case& c :
         {Case{kMetricBalanceGrid, 0.0015, 0.249}, Case{kImperialBalanceGrid, 0.06, 9.96}}) {
        const std::vector<double> x = balanceSpeeds(c.grid);
        ASSERT_EQ(x.size(), 167u);
        EXPECT_EQ(x.front(), 0);
        EXPECT_NEAR(x.back(), c.last, 1e-12);
        EXPECT_LT(x.back(), c.grid.end);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], static_cast<double>(i) * c.step);
    }
}

TEST(BalanceShares, TheFirstPointTakesTheFirstSampleAboveZero) {
    CornerCurve c;
    // A sample at 0 itself is not above 0; the next one is taken, without interpolation.
    c.compressionVelocity = {0, 0.001, 0.3};
    c.compressionForce = {0, 7, 500};
    c.reboundVelocity = {0, 0.002, 0.3};
    c.reboundForce = {0, -9, -400};
    const auto result = computeBalance({c, c, c, c}, kMetricBalanceGrid);
    const BalanceShares s = shares(result);
    EXPECT_EQ(s.RFCompForce[0], 7);
    EXPECT_EQ(s.LFRebForce[0], -9);
    EXPECT_EQ(s.RFCompForce[1], 500);  // 0.0015 lies beyond the sample at 0.001
    EXPECT_EQ(s.LFRebForce[1], -9);    // but 0.0015 lies below 0.002
}

TEST(BalanceShares, IdenticalFrontAndRearGiveFiftyPercent) {
    const CornerCurve c = linearCorner(3000, 2000, 0.0015, 0.3);
    const BalanceShares s = shares(computeBalance({c, c, c, c}, kMetricBalanceGrid));
    for (const auto* share :
         {&s.CompBalanceLHT, &s.RebBalanceLHT, &s.CompBalanceRHT, &s.RebBalanceRHT}) {
        ASSERT_EQ(share->size(), 167u);
        for (double v : *share) EXPECT_NEAR(v, 50, 1e-12);
    }
}

TEST(BalanceShares, EachTurnComparesItsOwnCornersAndBranches) {
    // Every corner and branch has its own slope, so a mixed-up corner shows.
    const double step = kImperialBalanceGrid.step;
    const CornerCurve lf = linearCorner(10, 1, step, 11), rf = linearCorner(20, 2, step, 11),
                      lr = linearCorner(30, 3, step, 11), rr = linearCorner(40, 4, step, 11);
    const BalanceShares s = shares(computeBalance({lf, rf, lr, rr}, kImperialBalanceGrid));
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        const double v = s.x[i] + step / 2;  // the sample just above the point
        EXPECT_NEAR(s.RFCompForce[i], 20 * v, 1e-9);
        EXPECT_NEAR(s.LRRebForce[i], -3 * v, 1e-9);
        EXPECT_NEAR(s.CompBalanceLHT[i], 100.0 * 20 / 60, 1e-9);  // RF against RR
        EXPECT_NEAR(s.RebBalanceLHT[i], 100.0 * 1 / 4, 1e-9);     // LF against LR
        EXPECT_NEAR(s.CompBalanceRHT[i], 100.0 * 10 / 40, 1e-9);  // LF against LR
        EXPECT_NEAR(s.RebBalanceRHT[i], 100.0 * 2 / 6, 1e-9);     // RF against RR
    }
}

TEST(BalanceShares, ReboundSharesArePositiveFromNegativeForces) {
    const double step = kMetricBalanceGrid.step;
    const CornerCurve front = linearCorner(1000, 3000, step, 0.3),
                      rear = linearCorner(1000, 1000, step, 0.3);
    const BalanceShares s = shares(computeBalance({front, front, rear, rear}, kMetricBalanceGrid));
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        ASSERT_LT(s.LFRebForce[i], 0);
        EXPECT_NEAR(s.RebBalanceLHT[i], 75, 1e-9);
        EXPECT_NEAR(s.RebBalanceRHT[i], 75, 1e-9);
    }
}

TEST(BalanceShares, AZeroSumIsPassedOnAsNotANumber) {
    CornerCurve c;
    c.compressionVelocity = c.reboundVelocity = {1};
    c.compressionForce = c.reboundForce = {0};
    const BalanceShares s = shares(computeBalance({c, c, c, c}, kMetricBalanceGrid));
    EXPECT_TRUE(std::isnan(s.CompBalanceLHT[0]));
    EXPECT_TRUE(std::isnan(s.RebBalanceRHT[166]));
}

TEST(BalanceShares, ACurveEndingBelowAPointNamesTheCornerBranchAndSpeed) {
    const double step = kMetricBalanceGrid.step;
    const CornerCurve full = linearCorner(1000, 1000, step, 0.3);

    // One sample beyond the last point is enough.
    CornerCurve justEnough = full;
    justEnough.compressionVelocity = {0.1, 0.2491};
    justEnough.compressionForce = {1, 2};
    EXPECT_TRUE(std::holds_alternative<BalanceShares>(
        computeBalance({full, full, justEnough, full}, kMetricBalanceGrid)));

    struct Case {
        const char* name;
        std::array<CornerCurve, 4> corners;
        CarCorner corner;
        BranchKind branch;
        double speed;
    };
    CornerCurve shortComp = full, shortReb = full;
    shortComp.compressionVelocity = {0.1, 0.2489};
    shortComp.compressionForce = {1, 2};
    shortReb.reboundVelocity = {0.0001, 0.1};
    shortReb.reboundForce = {-1, -2};
    const std::vector<Case> cases = {
        {"LR compression just below the last point",
         {full, full, shortComp, full},
         CarCorner::LR,
         BranchKind::Compression,
         166 * step},
        {"RF rebound ending at 0.1",
         {full, shortReb, full, full},
         CarCorner::RF,
         BranchKind::Rebound,
         67 * step},
        // Lookups run RR compression before LF rebound: the first failure is reported.
        {"LF rebound and RR compression",
         {shortReb, full, full, shortComp},
         CarCorner::RR,
         BranchKind::Compression,
         166 * step},
        {"an empty corner",
         {full, full, full, CornerCurve{}},
         CarCorner::RR,
         BranchKind::Compression,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = computeBalance(c.corners, kMetricBalanceGrid);
        const auto* gap = std::get_if<MissingSample>(&result);
        ASSERT_NE(gap, nullptr);
        EXPECT_EQ(gap->corner, c.corner);
        EXPECT_EQ(gap->branch, c.branch);
        EXPECT_EQ(gap->speed, c.speed);
    }
}

}  // namespace
}  // namespace kelmodex::model
