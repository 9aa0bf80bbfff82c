// The synthesis tools on the shipped data, driven as a user drives them: set the main window,
// press Plot, press a tool's button, inspect the comparison chart.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>

#include "core/kelmodex_processor.h"
#include "model/scanpositions.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using core::App;
using core::Row;

// The one colour scans and linear reference lines are drawn in; colours are compared exactly, and
// after a Plot no line of this colour may remain.
const graphics::Color kGrey{0.7, 0.7, 0.7};

// The started program with the synthesis tools' buttons.
struct Session : testing::Session {
    // Sets both unit buttons directly and sends no action word, so the choice only takes effect at
    // the next Plot; click is the way to switch the units of an existing chart.
    void units(bool si) {
        control("SIUnits").value = si ? 1 : 0;
        control("USUnits").value = si ? 0 : 1;
    }
    // A click on Metric or Imperial: the button ticks itself, then sends its word.
    void click(bool si) {
        // Only the clicked button is set here; whatever happens to the other button is left to the
        // si or us action.
        control(si ? "SIUnits" : "USUnits").value = 1;
        press(si ? "si" : "us");
    }
    // The four geometry fields are filled as typed text, exactly as a user would type them, so
    // each Plot parses them itself.
    void geometry(const std::string& mr, const std::string& piston, const std::string& internal,
                  const std::string& external) {
        control("motionratio").string = mr;
        control("piston").string = piston;
        control("internalshaft").string = internal;
        control("externalshaft").string = external;
    }
    // Runs an action as its button does, from the main window.
    void press(const std::string& word) { act(word); }
    // The message of an action that must fail.
    std::string refusal(const std::string& word) {
        // Only Error is caught; any other exception propagates out of the test, and an action that
        // returns normally fails the test.
        try {
            press(word);
        } catch (const Error& e) {
            return e.what();
        }
        // The empty string returned below makes the caller's find check fail as well, so a missing
        // refusal shows up twice.
        ADD_FAILURE() << word << " was not refused";
        return {};
    }
    // The lines are copied, so later redraws cannot change what a test inspects. A start past the
    // end yields an empty list: with 4 lines, linesFrom(6) returns nothing.
    std::vector<graphics::Line> linesFrom(std::size_t first) {
        const auto& l = chart().lines;
        return {l.begin() + static_cast<long>(std::min(first, l.size())), l.end()};
    }
};

// Curves of different lengths never match. Points match within a relative 1e-12 of b, e.g.
// 1.001e-9 when b is 1000; the comparison is negated so that a NaN on either side counts as a
// mismatch.
bool sameCurve(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(std::abs(a[i] - b[i]) <= 1e-12 * (1 + std::abs(b[i])))) return false;
    }
    return true;
}

// The branch of record p of a scan, computed here from the data tables and the last stored
// curve, in the units asked for.
struct Expected {
    Row velocity, force;
};
// The index for the swept table is p, and the other table keeps the current setting. A low-speed
// scan varies the bleed record while holding the high-speed setting; a high-speed scan does the
// opposite. The slope factor always comes from the centre low-speed setting, even when the bleed
// record is the one scanned.
Expected scannedBranch(const core::State& s, model::ScanAdjuster a, int p, bool si) {
    const bool reb = model::scansRebound(a);
    const bool low = model::scansBleed(a);
    // Pop-up values count from 1, so each stored setting is reduced by one to give a table index.
    const auto valve = static_cast<std::size_t>(*(reb ? s.ReboundValve : s.CompressionValve)) - 1;
    const auto high = static_cast<std::size_t>(low ? *(reb ? s.HSR : s.HSC) : p) - 1;
    const double centreLow = *(reb ? s.LSR : s.LSC);
    const auto bleed = static_cast<std::size_t>(low ? p : centreLow) - 1;
    const auto& vt = reb ? s.rebvel : s.compvel;
    const auto& ft = reb ? s.rebforce : s.compforce;
    const double sf =
        reb ? model::reboundSlopeFactor(centreLow) : model::compressionSlopeFactor(centreLow);
    // Bleed entry 10 is always passed as well as the chosen bleed entry, so the expected curve
    // follows the same call the program is checked against.
    const auto b =
        model::synthesizeBranch(vt[valve][high], ft[valve][high], s.bleedvel[10], s.bleedforce[10],
                                s.bleedvel[bleed], s.bleedforce[bleed], sf);
    // The counter is one more than the number of stored curves, so counter - 2 is the last stored
    // curve: after one Plot the counter is 2, which gives plotdata[0].
    const core::OverlayRecord& r = s.plotdata[static_cast<std::size_t>(s.counter) - 2];
    const double scale = reb ? *r.rebscale : *r.compscale;
    const auto u = model::unitFactors(si);
    Row f = b.forceGrid;
    // The synthesized rebound forces are positive, so they are negated here to match the sign of
    // the rebound branch on the chart.
    if (reb) {
        for (double& x : f) x = -x;
    }
    return {model::displayVelocity(b.velocity, u.velocity, scale, *r.motionratio),
            model::displayForce(f, scale, u.force, *r.gasforce, *r.motionratio)};
}

// ---------------------------------------------------------------------------- scans

struct ScanCase {
    // This is the action word the scan button sends.
    const char* word;
    model::ScanAdjuster adjuster;
    const char* popup;
    const char* item;  // the pop-up item: its number + 1 is the centre record
    // These are the records expected on the chart, in the order they are drawn; 0 would stand for
    // a curve that matched no record.
    std::vector<int> records;
};

class Scans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scans, DrawTheNeighbouringRecordsInOrderAndStoreNothing) {
    const ScanCase& c = GetParam();
    Session s;
    s.geometry("1.5", "36", "0", "14");
    s.choose(c.popup, c.item);
    s.press("view");
    // Both counters are saved so the test can check that the scan stores no curve.
    const double counter = s.app.state.counter;
    const double counter2 = s.app.state.counter2;
    const std::size_t before = s.chart().lines.size();

    s.press(c.word);

    const auto drawn = s.linesFrom(before);
    ASSERT_EQ(drawn.size(), c.records.size());
    // Identify every drawn curve among all records of the swept table.
    const core::State& st = s.app.state;
    // A bleed scan can reach every bleed record, while a high-speed scan can reach every record in
    // the first valve row of its direction's table.
    const std::size_t available =
        model::scansBleed(c.adjuster)
            ? st.bleedvel.size()
            : (model::scansRebound(c.adjuster) ? st.rebvel : st.compvel)[0].size();
    std::vector<Expected> candidates;
    for (int p = 1; p <= static_cast<int>(available); ++p) {
        candidates.push_back(scannedBranch(st, c.adjuster, p, false));
    }
    std::vector<int> records;
    for (const graphics::Line& l : drawn) {
        EXPECT_EQ(l.color, kGrey);
        EXPECT_EQ(l.style, graphics::LineStyle::Solid);
        EXPECT_EQ(l.marker, graphics::Marker::None);
        EXPECT_EQ(l.width, graphics::Line{}.width);
        // found stays 0 when no record of the table gives exactly this curve, and that makes the
        // comparison of records fail with a readable list.
        int found = 0;
        for (std::size_t p = 0; p < candidates.size(); ++p) {
            if (sameCurve(l.x, candidates[p].velocity) && sameCurve(l.y, candidates[p].force)) {
                found = static_cast<int>(p) + 1;
                break;
            }
        }
        records.push_back(found);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(st.counter, counter);
    EXPECT_EQ(st.counter2, counter2);
    // Figure 1 must still be current, so the next action is still sent from the main window.
    EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);

    // Any redraw from the stored curves removes the scan; the next Plot goes where it would
    // have gone without the scan.
    s.press("rescale");
    // Two lines remain: the compression and rebound branches of the single stored curve.
    EXPECT_EQ(s.chart().lines.size(), 2u);
    s.press(c.word);
    s.press("view");
    EXPECT_EQ(st.counter, counter + 1);
    // Two stored curves with two branches each; the scan drawn just before this Plot has not
    // survived it.
    EXPECT_EQ(s.chart().lines.size(), 4u);
    for (const auto& l : s.chart().lines) EXPECT_NE(l.color, kGrey);
}

// Each centre record is the item number plus one. Item 10 puts it on record 11, so five records
// below are drawn counting down, then five above counting up. Items 5, 35 and 46 expect records on
// one side only. The test names join the pop-up tag and the item, e.g. LSCitem10.
INSTANTIATE_TEST_SUITE_P(
    Centres, Scans,
    ::testing::Values(
        ScanCase{
            "lscscan", model::ScanAdjuster::LSC, "LSC", "10", {10, 9, 8, 7, 6, 12, 13, 14, 15, 16}},
        ScanCase{"lscscan", model::ScanAdjuster::LSC, "LSC", "5", {7, 8, 9, 10, 11}},
        ScanCase{"lscscan", model::ScanAdjuster::LSC, "LSC", "35", {35, 34, 33, 32, 31}},
        ScanCase{"hscscan",
                 model::ScanAdjuster::HSC,
                 "HSC",
                 "45",
                 {45, 44, 43, 42, 41, 47, 48, 49, 50, 51}},
        ScanCase{"hscscan", model::ScanAdjuster::HSC, "HSC", "46", {46, 45, 44, 43, 42}},
        ScanCase{
            "lsrscan", model::ScanAdjuster::LSR, "LSR", "10", {10, 9, 8, 7, 6, 12, 13, 14, 15, 16}},
        ScanCase{"lsrscan", model::ScanAdjuster::LSR, "LSR", "35", {35, 34, 33, 32, 31}},
        ScanCase{"hsrscan", model::ScanAdjuster::HSR, "HSR", "5", {7, 8, 9, 10, 11}},
        ScanCase{"hsrscan", model::ScanAdjuster::HSR, "HSR", "46", {46, 45, 44, 43, 42}}),
    [](const auto& info) { return std::string(info.param.popup) + "item" + info.param.item; });

// A high-speed scan curve is exactly the Plot of that neighbouring setting, so it must lie on
// the chart's own units even when they were switched after the Plot.
TEST(ScanUnits, AScanAfterSwitchingUnitsLiesOnTheChartsUnits) {
    // Each pass plots in one unit system, switches with a real click, and then scans. The result
    // is compared with a fresh session that plotted the neighbouring item in the target units from
    // the start.
    for (const bool toSI : {true, false}) {
        SCOPED_TRACE(toSI ? "US plot, then SI" : "SI plot, then US");
        Session scan;
        scan.geometry("2", "46", "0", "16");
        scan.units(!toSI);
        scan.choose("HSC", "20");
        scan.choose("HSR", "20");
        scan.press("view");
        scan.click(toSI);
        std::size_t before = scan.chart().lines.size();
        scan.press("hscscan");
        const graphics::Line compScan = scan.chart().lines[before];  // record 20: item 19
        before = scan.chart().lines.size();
        scan.press("hsrscan");
        const graphics::Line rebScan = scan.chart().lines[before];

        // units is called before the first Plot, so this chart never held the other units.
        // lines[0] is compression and lines[1] is rebound.
        Session neighbour;
        neighbour.geometry("2", "46", "0", "16");
        neighbour.units(toSI);
        neighbour.choose("HSC", "19");
        neighbour.choose("HSR", "19");
        neighbour.press("view");
        EXPECT_TRUE(sameCurve(compScan.x, neighbour.chart().lines[0].x));
        EXPECT_TRUE(sameCurve(compScan.y, neighbour.chart().lines[0].y));
        EXPECT_TRUE(sameCurve(rebScan.x, neighbour.chart().lines[1].x));
        EXPECT_TRUE(sameCurve(rebScan.y, neighbour.chart().lines[1].y));
    }
}

TEST(ScanRefusals, BeforeAnyPlotOrWithoutAStoredCurveOrBeyondTheData) {
    for (const char* word : {"lscscan", "hscscan", "lsrscan", "hsrscan"}) {
        SCOPED_TRACE(word);
        Session s;
        // The count is taken before the refusal, to show that a refused scan leaves the start-up
        // chart untouched.
        const std::size_t lines = s.chart().lines.size();
        EXPECT_NE(s.refusal(word).find("press Plot first"), std::string::npos);
        EXPECT_EQ(s.chart().lines.size(), lines);
        EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);
    }

    Session cleared;
    cleared.press("view");
    // Clear all brings the counter back to 1, so a Plot has happened but no curve is stored.
    cleared.control("clearall").value = 1;
    cleared.press("clear");
    ASSERT_EQ(cleared.app.state.counter, 1);
    EXPECT_NE(cleared.refusal("lscscan").find("No curve is stored"), std::string::npos);

    // A smaller bleed table than the scan reaches: nothing is drawn, and the next action runs.
    Session small;
    small.choose("LSC", "10");
    small.press("view");
    // The bleed tables are cut to 14 entries, indices 0 to 13, so a scan centred on record 11 runs
    // past their end.
    small.app.state.bleedvel.resize(14);
    small.app.state.bleedforce.resize(14);
    const std::size_t lines = small.chart().lines.size();
    const std::string msg = small.refusal("lscscan");
    EXPECT_NE(msg.find("setting 14"), std::string::npos) << msg;
    EXPECT_NE(msg.find("0 to 13"), std::string::npos) << msg;
    EXPECT_EQ(small.chart().lines.size(), lines);
    small.press("view");
    // The counter is 3, so the second Plot stored its curve after the refusal and the refused scan
    // stored none.
    EXPECT_EQ(small.app.state.counter, 3);
}

// ---------------------------------------------------------------------- third element

// The Part's own rule on the stored snapshots: first sample above each grid speed.
double lookup(const Row& v, const Row& f, double speed) {
    // The lookup dereferences the result without checking it; the tests call it only on grid
    // speeds where each stored snapshot has a faster sample.
    return *model::firstSampleAbove(v, f, speed);
}

TEST(ThirdElement, ACurveWithItselfIsOneAndAHalfTimesItFromTheFirstStep) {
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "SI" : "US");
        Session s;
        s.units(si);
        s.geometry("2", "40", "12", "12");
        // Two Plots of the same settings give two identical stored curves, so the total is the
        // curve plus half of itself.
        s.press("view");
        s.press("view");
        const std::size_t before = s.chart().lines.size();
        s.press("add3rd");
        const auto drawn = s.linesFrom(before);
        ASSERT_EQ(drawn.size(), 2u);
        const core::OverlayRecord& r = s.app.state.plotdata[0];
        // The grid starts one step above zero: 0.001 in SI or 0.04 in US units, 300 points per
        // branch.
        const double step = si ? 0.001 : 0.04;
        for (std::size_t b = 0; b < 2; ++b) {
            const graphics::Line& l = drawn[b];
            EXPECT_EQ(l.color, (graphics::Color{0, 0, 1}));
            EXPECT_EQ(l.style, graphics::LineStyle::DashDot);
            ASSERT_EQ(l.x.size(), 300u);
            EXPECT_EQ(l.x.front(), step);
            const Row& v = b == 0 ? r.compression_velocity : r.rebound_velocity;
            const Row& f = b == 0 ? r.compression_force : r.rebound_force;
            for (std::size_t i = 0; i < 300; ++i) {
                EXPECT_EQ(l.x[i], double(i + 1) * step);
                const double one = lookup(v, f, l.x[i]);
                // This is exact equality, so the same sample must be picked as the program picks:
                // a lookup of 200 N must give 300 N.
                ASSERT_EQ(l.y[i], one + one / 2) << "grid point " << i + 1;
            }
        }
        EXPECT_LT(drawn[1].y.back(), 0);  // rebound keeps its sign
        // add3rd stores nothing, so the counter stays where two Plots left it.
        EXPECT_EQ(s.app.state.counter, 3);
        EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);
    }
}

TEST(ThirdElement, AfterSwitchingUnitsTheTotalsAreThoseOfTheNewUnits) {
    // The two Plots use different valves and geometry, so the main damper and the third element
    // differ.
    auto twoCurves = [](Session& s, bool si) {
        s.units(si);
        s.geometry("2", "40", "12", "12");
        s.press("view");
        s.choose("CompressionValve", "D35");
        s.choose("ReboundValve", "D35");
        s.geometry("1.8", "36", "0", "14");
        s.press("view");
    };
    Session switched;
    twoCurves(switched, false);
    // The switched session plotted both curves in US units, then switched to SI with a real click
    // before the totals were drawn.
    switched.click(true);
    std::size_t before = switched.chart().lines.size();
    switched.press("add3rd");
    const auto totals = switched.linesFrom(before);

    Session plain;  // plotted in SI: the stored snapshots are in SI
    twoCurves(plain, true);
    const auto& main = plain.app.state.plotdata[0];
    const auto& third = plain.app.state.plotdata[1];
    ASSERT_EQ(totals.size(), 2u);
    for (std::size_t i = 0; i < 300; ++i) {
        const double v = totals[0].x[i];
        EXPECT_EQ(v, double(i + 1) * 0.001);
        // A tolerance of 1e-9 allows for rounding in the unit conversion that separates the two
        // sessions.
        ASSERT_NEAR(totals[0].y[i],
                    lookup(main.compression_velocity, main.compression_force, v) +
                        lookup(third.compression_velocity, third.compression_force, v) / 2,
                    1e-9);
        ASSERT_NEAR(totals[1].y[i],
                    lookup(main.rebound_velocity, main.rebound_force, v) +
                        lookup(third.rebound_velocity, third.rebound_force, v) / 2,
                    1e-9);
    }
}

TEST(ThirdElement, RefusalsNameTheCurveAndTheSpeedAndDrawNothing) {
    Session s;
    s.units(true);
    // The refusal before any Plot is tested in SI, with a fresh session's empty store.
    EXPECT_NE(s.refusal("add3rd").find("no curve is stored"), std::string::npos);
    s.press("view");
    const std::string one = s.refusal("add3rd");
    EXPECT_NE(one.find("curve 1 is the only one stored"), std::string::npos) << one;
    // A refused add3rd leaves the two lines of curve 1 as they were.
    EXPECT_EQ(s.chart().lines.size(), 2u);

    // A third element too slow to reach 0.3 m/s at the wheel.
    s.geometry("0.2", "40", "12", "12");
    s.press("view");
    const std::size_t lines = s.chart().lines.size();
    const std::string slow = s.refusal("add3rd");
    EXPECT_NE(slow.find("curve 2 (the third element)"), std::string::npos) << slow;
    EXPECT_NE(slow.find("rebound sample faster than 0."), std::string::npos) << slow;
    EXPECT_NE(slow.find(" m/s"), std::string::npos) << slow;
    EXPECT_EQ(s.chart().lines.size(), lines);
    EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);

    // The next action runs normally; the slow curve is now the main damper.
    s.geometry("1", "40", "12", "12");
    s.press("view");
    const std::string main = s.refusal("add3rd");
    // The pair is the last two stored curves, so after a third Plot curve 2 becomes the main
    // damper and is refused in that role.
    EXPECT_NE(main.find("curve 2 (the main damper)"), std::string::npos) << main;
    s.press("view");
    s.press("add3rd");
    // Four Plots with two branches each, plus the two total lines, give 10.
    EXPECT_EQ(s.chart().lines.size(), 10u);
}

// ------------------------------------------------------------------- linear reference

TEST(LinearReference, TheExamplesInBothUnitSystems) {
    struct Case {
        bool si;
        std::string slope;
        std::size_t points;
        double labelX, labelY, lastX, lastY;
    };
    // The counts imply an even spacing of 1/slope, so the force rises by one per point: slope 25
    // gives 26 points to 1 m/s in SI and 501 points to 20 in/s in US. The label sits at y = 2, or
    // 124 in US.
    for (const Case& c :
         {Case{true, "25", 26, 0.08, 2, 1, 25}, Case{false, "25", 501, 4.96, 124, 20, 500},
          Case{true, "25.0", 26, 0.08, 2, 1, 25}, Case{true, "20", 21, 0.1, 2, 1, 20}}) {
        SCOPED_TRACE(c.slope + (c.si ? " SI" : " US"));
        Session s;
        s.units(c.si);
        s.press("view");
        s.control("slope").string = c.slope;
        const std::size_t lines = s.chart().lines.size();
        const std::size_t texts = s.chart().texts.size();
        s.press("linear");
        const auto drawn = s.linesFrom(lines);
        ASSERT_EQ(drawn.size(), 2u);
        // Sign 1 is the compression line, drawn first; sign -1 is the mirrored rebound line.
        for (int sign : {1, -1}) {
            const graphics::Line& l = drawn[sign == 1 ? 0 : 1];
            EXPECT_EQ(l.color, kGrey);
            EXPECT_EQ(l.style, graphics::LineStyle::Solid);
            ASSERT_EQ(l.x.size(), c.points);
            EXPECT_EQ(l.x.front(), 0);
            EXPECT_DOUBLE_EQ(l.x.back(), c.lastX);
            EXPECT_EQ(l.y.back(), sign * c.lastY);
        }
        const auto& t = s.chart().texts;
        ASSERT_EQ(t.size(), texts + 2);
        for (std::size_t i = 0; i < 2; ++i) {
            const graphics::TextItem& label = t[texts + i];
            // The label keeps the slope text as typed, so "25.0" stays "25.0".
            EXPECT_EQ(label.string, c.slope);
            EXPECT_DOUBLE_EQ(label.x, c.labelX);
            EXPECT_EQ(label.y, (i == 0 ? 1 : -1) * c.labelY);
            EXPECT_EQ(label.font.name, "arial");
            EXPECT_EQ(label.font.size, 8);
        }
        // The line stores no curve; the counter is still 2 from the single Plot.
        EXPECT_EQ(s.app.state.counter, 2);
        EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);
    }
}

TEST(LinearReference, SlopesThatAreNotNumbersOrTooSmallDrawNothing) {
    struct Case {
        bool si;
        std::string slope, expect;
    };
    // Text that is not a number, an expression or Inf is refused as not a number. The minimum
    // slope depends on the units, and 1e308 in US units is refused as too steep.
    for (const Case& c :
         {Case{true, "abc", "not a number"}, Case{true, "", "not a number"},
          Case{true, "2*10", "not a number"}, Case{true, "Inf", "not a number"},
          Case{true, "3.9", "at least 4 N per m/s"}, Case{true, "-25", "at least 4 N per m/s"},
          Case{false, "0.05", "at least 0.1 lbs per inch/s"}, Case{false, "1e308", "too steep"}}) {
        SCOPED_TRACE("'" + c.slope + "'");
        Session s;
        s.units(c.si);
        s.press("view");
        s.control("slope").string = c.slope;
        const std::size_t lines = s.chart().lines.size();
        const std::string msg = s.refusal("linear");
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        EXPECT_EQ(s.chart().lines.size(), lines);
        EXPECT_TRUE(s.chart().texts.empty());
        EXPECT_EQ(s.app.gfx.currentFigureNumber(), 1);
        s.press("view");
        // The counter is 3, so the Plot after a refusal runs and stores normally.
        EXPECT_EQ(s.app.state.counter, 3);
    }
}

TEST(LinearReference, RightAfterStartUpTheLineReplacesTheEmptyChart) {
    Session s;
    // No Plot is needed first; the line goes onto the empty start-up chart.
    s.press("linear");  // the start-up slope 25 in US units
    ASSERT_EQ(s.chart().lines.size(), 2u);
    EXPECT_EQ(s.chart().lines[0].x.size(), 501u);
    ASSERT_EQ(s.chart().texts.size(), 2u);
    // The rebound label sits at -124, the US position found in the examples test.
    EXPECT_EQ(s.chart().texts[1].y, -124);
    // Hold is on after the line is drawn, so later lines are added beside it rather than replacing
    // it.
    EXPECT_TRUE(s.chart().hold);
}

// -------------------------------------------------------------------------- valve seats

TEST(ValveSeats, SeatByValvePositionInTheDisplayBesideEachPopup) {
    Session s;
    for (const auto& [position, seat] :
         {std::pair{7.0, "5820-02"}, std::pair{8.0, "5820-01"}, std::pair{1.0, "5820-02"}}) {
        s.control("CompressionValve").value = position;
        // The rebound valve takes the other of positions 7 and 8, so in each round the two
        // displays show different seats.
        s.control("ReboundValve").value = position == 7 ? 8 : 7;
        s.press("valveseatcompression");
        s.press("valveseatrebound");
        EXPECT_EQ(s.control("valveseatcompression").string, seat) << position;
        EXPECT_EQ(s.control("valveseatrebound").string, position == 7 ? "5820-01" : "5820-02");
    }
    // A window without the display: the action runs and changes nothing.
    s.control("valveseatrebound").tag = "elsewhere";
    s.control("ReboundValve").value = 9;
    EXPECT_NO_THROW(s.press("valveseatrebound"));
    // The renamed control keeps the text from the last round, where the rebound valve was at 7.
    EXPECT_EQ(s.control("elsewhere").string, "5820-02");
}

TEST(ValveSeats, LoadingADamperRefreshesBothDisplays) {
    namespace fs = std::filesystem;
    using datafile::Value;
    // The process id in the folder name keeps test programs that run side by side apart.
    const fs::path dir = fs::temp_directory_path() / ("kelmodex-seats-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Only the valve positions, 8 for compression and 7 for rebound, decide the seats expected
    // below; the other values complete the variables a damper file carries.
    datafile::writeVariables(dir / "seats.mat", {{"cvalvevalue", Value::number(8)},
                                                 {"cspringvalue", Value()},
                                                 {"cbleedvalue", Value::number(21)},
                                                 {"chighvalue", Value::number(31)},
                                                 {"rvalvevalue", Value::number(7)},
                                                 {"rspringvalue", Value()},
                                                 {"rbleedvalue", Value::number(21)},
                                                 {"rhighvalue", Value::number(31)},
                                                 {"mrstr", Value::text("1")},
                                                 {"internalstr", Value::text("12")},
                                                 {"externalstr", Value::text("12")},
                                                 {"pistonstr", Value::text("40")}});
    Session s;
    // This scripts the answer of the next open dialog: the file name and its folder, with a
    // trailing separator.
    s.services.nextOpen = {false, "seats.mat", dir.string() + "/"};
    s.press("load");
    EXPECT_EQ(s.control("valveseatcompression").string, "5820-01");
    EXPECT_EQ(s.control("valveseatrebound").string, "5820-02");
    // The folder is removed only when the test gets this far, since an exception in between skips
    // this line.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kelmodex
