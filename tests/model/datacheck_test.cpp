// Tests of the valving data-set check on a small hand-made data set and broken variants of it.
#include "model/datacheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kelmodex::model {
namespace {

// Bleed record j (1-based): F = a v + b v² with a = 3000 / j, b = 30000 / j, up to 1500 N.
double bleedVelocity(int record, double force) {
    // Solves F = a v + b v² for its positive root in the form 2F / (a + sqrt(a² + 4bF)), which
    // gives 0 at F = 0; for record 1 at 1500 N, a = 3000, b = 30000, sqrt(9e6 + 1.8e8) ≈ 13748, so
    // v ≈ 3000 / 16748 ≈ 0.179 m/s.
    const double a = 3000.0 / record, b = 30000.0 / record;
    return 2 * force / (a + std::sqrt(a * a + 4 * b * force));
}

// A reference curve up to 1000 N: the shim stack passes shimPerNewton m/s per N, in parallel
// with bleed record 11.
void referenceCurve(double shimPerNewton, std::vector<double>& vel, std::vector<double>& force) {
    // Both outputs are cleared first, so a row that already holds a curve is replaced rather than
    // appended to.
    vel.clear();
    force.clear();
    // 21 samples at 0, 50, ..., 1000 N; shim and bleed carry the same force in parallel, so their
    // velocities add at each force.
    for (int k = 0; k <= 20; ++k) {
        const double f = 50.0 * k;
        force.push_back(f);
        vel.push_back(shimPerNewton * f + bleedVelocity(11, f));
    }
}

// Two valves per branch, 6 high-speed records (item "0" and its scan), 11 bleed records (item
// "0", its scan up to record 6, and the reference bleed 11).
struct Fixture {
    ValvingData data;
    // Each of the four item lists after the valve names holds the single item "0".
    ItemLists items{{"V1", "V2"}, {"R1", "R2"}, {"0"}, {"0"}, {"0"}, {"0"}};

    Fixture() {
        // Every table becomes 2 valve rows of 6 empty records, filled in below.
        for (CurveTable* table : {&data.compvel, &data.compforce, &data.rebvel, &data.rebforce}) {
            table->assign(2, std::vector<std::vector<double>>(6));
        }
        for (int v = 0; v < 2; ++v) {
            for (int r = 0; r < 6; ++r) {
                // The shim rate rises by 200 N per m/s with each record, and rebound starts higher
                // than compression, so no two records of a row share a curve.
                referenceCurve(1.0 / (2000 + 200 * r), data.compvel[v][r], data.compforce[v][r]);
                referenceCurve(1.0 / (3500 + 200 * r), data.rebvel[v][r], data.rebforce[v][r]);
            }
        }
        // Records 1 to 11 are built in order; record 11 is the bleed that referenceCurve places in
        // parallel with the shims.
        for (int j = 1; j <= 11; ++j) {
            const double reach = bleedVelocity(j, 1500);
            std::vector<double> vel, force;
            // 15 evenly spaced velocities from 0 to the velocity of 1500 N, with forces from the
            // same law, so every bleed curve ends at 1500 N.
            for (int k = 0; k <= 14; ++k) {
                const double v = reach * k / 14;
                vel.push_back(v);
                force.push_back(3000.0 / j * v + 30000.0 / j * v * v);
            }
            data.bleedvel.push_back(vel);
            data.bleedforce.push_back(force);
        }
    }
};

TEST(DataCheck, HandMadeDataSetPasses) {
    const Fixture f;
    const std::vector<Violation> violations = checkValvingData(f.data, f.items);
    // Each violation becomes its own failure naming its place and detail, so the report lists all
    // of them.
    for (const Violation& v : violations) ADD_FAILURE() << v.where << ": " << v.detail;
}

struct BrokenCase {
    const char* name;
    // Breaks a fresh fixture in one way; every violation it causes must carry the expected place
    // and requirement.
    std::function<void(ValvingData&, ItemLists&)> breakIt;
    std::string where;
    int requirement;
};

TEST(DataCheck, ReportsEachBrokenVariantAtItsPlace) {
    const std::vector<BrokenCase> cases = {
        {"largest force 98.5 N",
         [](ValvingData& d, ItemLists&) {
             // The largest force, 1000 N, becomes 98.5 N, under the 99 N floor quoted in the
             // detail below.
             for (double& f : d.compforce[0][0]) f *= 98.5 / 1000;
         },
         "compression valve 1 (V1), record 1", kRequirementLargestForce},
        {"forces around 1e300 N",
         [](ValvingData& d, ItemLists&) {
             // The largest force becomes 1000 × 1e297 = 1e300 N.
             for (double& f : d.compforce[1][3]) f *= 1e297;
         },
         "compression valve 2 (V2), record 4", kRequirementLargestForce},
        {"repeated velocity",
         [](ValvingData& d, ItemLists&) { d.rebvel[1][2][4] = d.rebvel[1][2][3]; },
         "rebound valve 2 (R2), record 3", kRequirementDistinctCurve},
        {"repeated force",
         [](ValvingData& d, ItemLists&) { d.compforce[1][5][7] = d.compforce[1][5][8]; },
         "compression valve 2 (V2), record 6", kRequirementDistinctCurve},
        {"velocities and forces of different length",
         [](ValvingData& d, ItemLists&) { d.rebforce[0][0].pop_back(); },
         "rebound valve 1 (R1), record 1", kRequirementDistinctCurve},
        {"missing reference bleed record 11",
         [](ValvingData& d, ItemLists&) {
             // Drops record 11 from both bleed tables, so each table is reported once under the
             // same place.
             d.bleedvel.resize(10);
             d.bleedforce.resize(10);
         },
         "bleed record 11", kRequirementReachable},
        {"repeated bleed velocity",
         [](ValvingData& d, ItemLists&) { d.bleedvel[3][5] = d.bleedvel[3][6]; }, "bleed record 4",
         kRequirementBleed},
        {"bleed forces all equal, so the resampled forces repeat",
         [](ValvingData& d, ItemLists&) {
             // The bleed force never rises, so resampling gives the same force at every point.
             for (double& f : d.bleedforce[2]) f = 0;
         },
         "bleed record 3", kRequirementBleed},
        {"HSC item 3.5",
         [](ValvingData&, ItemLists& i) {
             // Item places count from 1 and quote the item text as given.
             i.hsc = {"0", "3.5"};
         },
         "HSC item 2 (\"3.5\")", kRequirementWholeItems},
        {"LSR item abc", [](ValvingData&, ItemLists& i) { i.lsr = {"abc"}; },
         "LSR item 1 (\"abc\")", kRequirementWholeItems},
        {"LSC item with a blank",
         [](ValvingData&, ItemLists& i) {
             i.lsc = {"0", " 1"};
         },
         "LSC item 2 (\" 1\")", kRequirementWholeItems},
        {"valve list longer than the table",
         [](ValvingData&, ItemLists& i) { i.compressionValves.push_back("V3"); },
         "compression valve 3 (V3)", kRequirementReachable},
        {"rebound valve list longer than rebforce only",
         [](ValvingData& d, ItemLists& i) {
             // Only rebvel gains a third row, so the third valve is reported even though one of
             // its tables reaches it.
             i.reboundValves.push_back("R3");
             d.rebvel.push_back(d.rebvel[0]);
         },
         "rebound valve 3 (R3)", kRequirementReachable},
        {"curve too slow with the smallest bleed",
         [](ValvingData& d, ItemLists&) {
             // A stiffer shim stack, 10000 N per m/s, lowers the curve's top velocity; the checker
             // reports it paired with bleed record 1.
             referenceCurve(1.0 / 10000, d.compvel[0][0], d.compforce[0][0]);
         },
         "compression valve 1 (V1), record 1, bleed record 1", kRequirementTopVelocity},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one break from leaking into the next.
        Fixture f;
        c.breakIt(f.data, f.items);
        const std::vector<Violation> violations = checkValvingData(f.data, f.items);
        // An empty list ends the whole test here, not just this case.
        ASSERT_FALSE(violations.empty());
        for (const Violation& v : violations) {
            EXPECT_EQ(v.where, c.where) << v.detail;
            EXPECT_EQ(v.requirement, c.requirement) << v.detail;
        }
    }
}

TEST(DataCheck, NamesTheDetailOfAViolation) {
    Fixture f;
    for (double& x : f.data.compforce[0][0]) x *= 98.5 / 1000;
    f.data.bleedvel.resize(10);
    f.data.bleedforce.resize(10);
    const std::vector<Violation> violations = checkValvingData(f.data, f.items);
    // Index order is checked: the force violation comes before the two bleed tables, bleedvel
    // before bleedforce.
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(violations[0].detail, "largest force 98.5 N is below 99 N");
    EXPECT_EQ(violations[1].detail, "bleedvel holds 10 records; record 11 is the reference bleed");
    EXPECT_EQ(violations[2].detail,
              "bleedforce holds 10 records; record 11 is the reference bleed");
}

TEST(DataCheck, AForceBeyondAnyDamperIsReportedWithItsValue) {
    // The expected detail is printed with the same %g format, so 1e300 reads "1e+300" and 2e6
    // reads "2e+06".
    for (double largest : {1e300, 2e6, 9.3e18, 1e19}) {
        SCOPED_TRACE(largest);
        Fixture f;
        // Scales the curve so its largest force, 1000 N, becomes exactly the value under test.
        for (double& x : f.data.rebforce[0][2]) x *= largest / 1000;
        const std::vector<Violation> violations = checkValvingData(f.data, f.items);
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_EQ(violations[0].where, "rebound valve 1 (R1), record 3");
        EXPECT_EQ(violations[0].requirement, kRequirementLargestForce);
        char text[32];
        std::snprintf(text, sizeof text, "%g", largest);
        EXPECT_EQ(violations[0].detail, "largest force " + std::string(text) +
                                            " N is beyond the 1000000 N that any damper can take");
    }
}

TEST(DataCheck, FollowsTheScansBeyondTheSelectedRecords) {
    // Item "5" selects record 6, whose scan draws records 7 to 11: the rows hold only 6.
    Fixture f;
    // Item "5" is record 6, counting items from 0 and records from 1.
    f.items.hsc = {"5"};
    const std::vector<Violation> violations = checkValvingData(f.data, f.items);
    // Only the compression tables, compvel and compforce, are involved, front to back from valve 1
    // record 7 to valve 2 record 11.
    ASSERT_EQ(violations.size(), 2u * 2u * 5u);  // 2 valves x 2 tables x records 7..11
    EXPECT_EQ(violations.front().where, "compression valve 1 (V1), record 7");
    EXPECT_EQ(violations.front().detail,
              "compvel row 1 holds 6 records; record 7 is reached by the HSC scan from record 6");
    EXPECT_EQ(violations.back().where, "compression valve 2 (V2), record 11");
    for (const Violation& v : violations) EXPECT_EQ(v.requirement, kRequirementReachable);

    // A negative item reads as a whole number but indexes record 0.
    Fixture g;
    g.items.lsr = {"-1"};
    const std::vector<Violation> low = checkValvingData(g.data, g.items);
    // One violation for each bleed table, bleedvel first.
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].where, "bleed record 0");
    EXPECT_EQ(low[0].detail, "bleedvel holds 11 records; record 0 is selected by LSR item \"-1\"");
}

}  // namespace
}  // namespace kelmodex::model
