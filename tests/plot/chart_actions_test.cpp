// The chart actions end to end on the shipped data: units, clear, rescale,
// overwrite, and what each of them refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/error.h"
#include "plot/chart.h"
#include "plot/units.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

// Adds chart helpers to the shared session. limitBoxes returns the texts of the limit boxes in the
// order xmin, xmax, ymin, ymax. units returns the (SI, US) radio values.
struct ChartSession : Session {
    std::vector<std::string> limitBoxes() {
        return {control("xmin").string, control("xmax").string, control("ymin").string,
                control("ymax").string};
    }
    std::pair<double, double> units() {
        return {control("SIUnits").value, control("USUnits").value};
    }
    // Three curves that can be told apart by their compression valve.
    void plotThree() {
        // Each plot uses a different valve, so the three stored records and their labels differ.
        for (const char* valve : {"D21", "D35", "L50"}) {
            choose("CompressionValve", valve);
            plot();
        }
    }
    // rfind with start position 0 can only match at the beginning, so this is true exactly when s
    // starts with prefix.
    static bool startsWith(const std::string& s, const std::string& prefix) {
        return s.rfind(prefix, 0) == 0;
    }
};

// Combines the gtest fixture with the session, so test bodies call the session helpers directly.
class ChartActions : public ::testing::Test, public ChartSession {};

// --- units ------------------------------------------------------------------

TEST_F(ChartActions, MetricConvertsTheLimitsAndImperialGivesThemBack) {
    plot();
    const std::vector<double> usX = chart().lines[0].x;
    const std::vector<double> usY = chart().lines[0].y;

    // The US limits 0, 10, -500, 500 are converted: 10 in/s × 25.4/1000 gives 0.254 m/s, and 500
    // lbs × 4.45374 gives 2226.87, which rounds to 2227 N.
    clickRadio("SIUnits", "si");
    EXPECT_EQ(limitBoxes(), (std::vector<std::string>{"0", "0.254", "-2227", "2227"}));
    EXPECT_EQ(units(), std::make_pair(1.0, 0.0));
    EXPECT_EQ(chart().xlabel.text, "Velocity (m/s)");
    EXPECT_EQ(chart().ylabel.text, "Force (N)");
    EXPECT_EQ(chart().title.text, "Damper Curve Comparison");
    EXPECT_EQ(chart().xlim, (graphics::Limits{0, 0.254}));
    EXPECT_EQ(chart().ylim, (graphics::Limits{-2227, 2227}));
    // The stored curve is redrawn in SI from its raw fields.
    const graphics::Line& si = chart().lines[0];
    ASSERT_EQ(si.x.size(), usX.size());
    // Checks every 40th point from index 1. x in m/s times 39.37007874015748 and y in N divided by
    // 4.45374 must match the US data within a relative 1e-9.
    for (std::size_t i = 1; i < si.x.size(); i += 40) {
        EXPECT_NEAR(si.x[i] * 39.37007874015748, usX[i], 1e-9 * usX[i]);
        EXPECT_NEAR(si.y[i] / 4.45374, usY[i], 1e-9 * std::abs(usY[i]));
    }
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);

    // Going back, 2227 N / 4.45374 is about 500.03, which rounds to 500. The x data equals the
    // first US plot exactly, so it is redrawn from the raw fields and not converted back from SI.
    clickRadio("USUnits", "us");
    EXPECT_EQ(limitBoxes(), (std::vector<std::string>{"0", "10", "-500", "500"}));
    EXPECT_EQ(units(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(chart().xlabel.text, "Velocity (inches/s)");
    EXPECT_EQ(chart().ylabel.text, "Force (lbs)");
    EXPECT_EQ(chart().xlim, (graphics::Limits{0, 10}));
    EXPECT_EQ(chart().ylim, (graphics::Limits{-500, 500}));
    EXPECT_EQ(chart().lines[0].x, usX);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
}

TEST_F(ChartActions, ClickingTheUnitAlreadySelectedChangesOnlyTheButtons) {
    plot();
    struct Case {
        const char* tag;
        const char* word;
        std::pair<double, double> after;
    };
    // Imperial while in US, then (after a real switch) Metric while in SI.
    for (const Case& c : {Case{"USUnits", "us", {0, 1}}, Case{"SIUnits", "si", {1, 0}}}) {
        SCOPED_TRACE(c.word);
        // A real switch to SI first, so the second case clicks Metric while the chart is already
        // in SI.
        if (std::string(c.word) == "si") clickRadio("SIUnits", "si");
        const auto boxes = limitBoxes();
        const auto lines = chart().lines.size();
        const auto xlim = chart().xlim;
        const auto label = chart().xlabel.text;
        const auto firstX = chart().lines[0].x;

        clickRadio(c.tag, c.word);  // the click clears the selected button
        EXPECT_EQ(units(), c.after);
        EXPECT_EQ(limitBoxes(), boxes);
        EXPECT_EQ(chart().lines.size(), lines);
        EXPECT_EQ(chart().lines[0].x, firstX);
        EXPECT_EQ(chart().xlim, xlim);
        EXPECT_EQ(chart().xlabel.text, label);
    }
}

// Exactly half a pound rounds away from zero, to ±1 lb, while velocity limits are converted
// without rounding: 1 m/s becomes 1000/25.4 in/s. In the other direction, -0.4 lb is -1.78 N and
// 0.6 lb is 2.67 N, which round to -2 and 3. -3 in/s becomes -0.0762 m/s.
TEST(LimitConversion, ForceLimitsRoundHalvesAwayFromZero) {
    // 2.22687 N is exactly half of 4.45374 N, half a pound.
    const plot::ChartLimits us = plot::limitsToUS({0, 1, -2.22687, 2.22687});
    EXPECT_EQ(us.ymin, -1);
    EXPECT_EQ(us.ymax, 1);
    EXPECT_DOUBLE_EQ(us.xmax, 1000 / 25.4);
    const plot::ChartLimits si = plot::limitsToSI({-3, 3, -0.4, 0.6});
    EXPECT_EQ(si.ymin, -2);  // -1.78 N
    EXPECT_EQ(si.ymax, 3);   //  2.67 N
    EXPECT_DOUBLE_EQ(si.xmin, -0.0762);
}

// The cases show that conversion noise is trimmed, so 0.1+0.2 shows "0.3". 1/3 inch per second in
// m/s shows six significant digits. Large whole numbers are written in full, and -0 shows as "0".
TEST(LimitConversion, BoxesShowShortTexts) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{10 * 25.4 / 1000, "0.254"}, Case{0.254 * 1000 / 25.4, "10"}, Case{-2227, "-2227"},
          Case{-0.0, "0"}, Case{0.1 + 0.2, "0.3"}, Case{1.0 / 3 * 25.4 / 1000, "0.00846667"},
          Case{7 * 25.4 / 1000, "0.1778"}, Case{123456789, "123456789"}}) {
        EXPECT_EQ(plot::limitText(c.value), c.text) << c.value;
    }
}

// --- clear ------------------------------------------------------------------

TEST_F(ChartActions, ClearWithAllForgetsEveryCurve) {
    // Clearing with the all box ticked resets the next curve number to 1 and leaves only the white
    // clearing line. It empties both id lists, restores the US limits and label, and leaves figure
    // 1 current. The next plot then becomes curve 1 in plotdata[0].
    plotThree();
    tick("clearall", true);
    act("clear");
    EXPECT_EQ(app.state.counter, 1);
    ASSERT_EQ(chart().lines.size(), 1u);  // the white clearing line alone
    EXPECT_EQ(chart().lines[0].color, graphics::kWhite);
    EXPECT_TRUE(ids().texts.empty());
    EXPECT_TRUE(ids().lines.empty());
    EXPECT_EQ(chart().xlim, (graphics::Limits{0, 10}));
    EXPECT_EQ(chart().xlabel.text, "Velocity (inches/s)");
    EXPECT_EQ(app.gfx.figure(2).color, plot::kWindowBeige);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);

    choose("CompressionValve", "L90");
    plot();
    EXPECT_EQ(app.state.counter, 2);
    EXPECT_TRUE(startsWith(app.state.plotdata[0].curveID1, "1  Comp:  L90"));
    EXPECT_EQ(chart().lines.size(), 2u);
}

// Clearing without all keeps curve 1 and its label. The counter drops to 2, so the next plot is
// numbered 2 and stored in plotdata[1], and the record for curve 1 stays unchanged.
TEST_F(ChartActions, ClearWithoutAllKeepsCurveOne) {
    plotThree();
    const std::string first = app.state.plotdata[0].curveID1;
    tick("clearall", false);
    act("clear");
    EXPECT_EQ(app.state.counter, 2);
    ASSERT_EQ(chart().lines.size(), 2u);
    EXPECT_EQ(chart().lines[0].color, plot::overlayColor(1));
    ASSERT_EQ(ids().texts.size(), 2u);
    EXPECT_EQ(ids().texts[0].string, first);

    choose("CompressionValve", "L90");
    plot();
    EXPECT_EQ(app.state.counter, 3);
    EXPECT_TRUE(startsWith(app.state.plotdata[1].curveID1, "2  Comp:  L90"));
    EXPECT_EQ(app.state.plotdata[0].curveID1, first);
    EXPECT_EQ(chart().lines.size(), 4u);
}

// With no curve stored, clearing without all acts like a full clear. It also has nothing to bring
// back after a full clear has already forgotten curve 1.
TEST_F(ChartActions, ClearWithoutAllAndNoCurveStoredClearsAll) {
    tick("clearall", false);
    act("clear");  // before any Plot: there is no curve 1 to keep
    EXPECT_EQ(app.state.counter, 1);
    ASSERT_EQ(chart().lines.size(), 1u);
    EXPECT_TRUE(ids().texts.empty());

    // After everything was forgotten, keeping "curve 1" does not bring it back.
    plot();
    tick("clearall", true);
    act("clear");
    tick("clearall", false);
    act("clear");
    EXPECT_EQ(app.state.counter, 1);
    EXPECT_EQ(chart().lines.size(), 1u);
    plot();
    EXPECT_TRUE(startsWith(app.state.plotdata[0].curveID1, "1  "));
}

// --- held curves --------------------------------------------------------------

TEST_F(ChartActions, HeldCurvesSurviveClearRescaleAndOverwrite) {
    core::State& s = app.state;
    // Import and dyno data are set by hand so that the held curves have something to draw.
    // countHeld looks for lines whose x equals the first three values, {0, 4, 8}.
    s.import = datafile::NumberMatrix{3, 3, {0, 4, 8, 0, 90, 200, 0, -120, -260}};
    s.Cvel = {0, 0.1, 0.2};
    s.Cforce = {0, 250, 480};
    s.Rvel = {0, 0.1, 0.2};
    s.Rforce = {0, -300, -560};
    tick("holdimport", true);
    tick("holdroehrig", true);
    plotThree();

    // Counts the dashed lines: blue ones with the import velocities, and black ones whose x equals
    // Cvel. At least two imported lines are expected, one for each branch.
    auto countHeld = [this] {
        int imported = 0, dyno = 0;
        for (const auto& l : chart().lines) {
            if (l.style != graphics::LineStyle::Dashed) continue;
            if (l.color == graphics::Color{0, 0, 1} && l.x == std::vector<double>{0, 4, 8}) {
                ++imported;
            }
            if (l.color == graphics::kBlack && l.x == app.state.Cvel) ++dyno;
        }
        return std::make_pair(imported, dyno);
    };
    struct Case {
        const char* word;
        bool clearall;
    };
    // The actions run in turn on the same chart with curve 1 selected. After each one, both kinds
    // of held curve must still be drawn, with the velocity limits at 0 to 10.
    for (const Case& c : {Case{"rescale", false}, Case{"overwrite", false}, Case{"clear", false},
                          Case{"clear", true}}) {
        SCOPED_TRACE(std::string(c.word) + (c.clearall ? " all" : ""));
        tick("clearall", c.clearall);
        type("curveselect", "1");
        act(c.word);
        const auto [imported, dyno] = countHeld();
        EXPECT_GE(imported, 2);  // both branches
        EXPECT_EQ(dyno, 2);
        EXPECT_EQ(chart().xlim, (graphics::Limits{0, 10}));
    }
}

// --- rescale ------------------------------------------------------------------

TEST_F(ChartActions, RescaleTakesTheTypedLimitsAndDropsUnstoredDrawings) {
    plotThree();
    // A drawing that is not stored (as a scan draws it).
    app.gfx.setCurrentAxes(app.state.plothandle);
    app.gfx.plot({0, 5}, {0, 100}, graphics::parseLineSpec("k-."));
    type("xmax", "20");
    type("ymin", "-1000");
    act("rescale");
    EXPECT_EQ(chart().xlim, (graphics::Limits{0, 20}));
    EXPECT_EQ(chart().ylim, (graphics::Limits{-1000, 500}));
    EXPECT_EQ(chart().lines.size(), 6u);
    EXPECT_EQ(ids().texts.size(), 6u);
    // The counter stays at 4 because rescale adds no curve.
    EXPECT_EQ(app.state.counter, 4);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
}

// --- overwrite ------------------------------------------------------------------

TEST_F(ChartActions, OverwritingCurveTwoOfThreeKeepsTheOthers) {
    // Overwriting curve 2 leaves the counter at 4, so the next plot is still number 4. counter2
    // goes from 4 to 5. Records 1 and 3 keep their labels and velocities.
    plotThree();
    const core::OverlayRecord one = app.state.plotdata[0];
    const core::OverlayRecord three = app.state.plotdata[2];

    choose("CompressionValve", "L90");
    type("curveselect", "2");
    act("overwrite");
    const core::State& s = app.state;
    EXPECT_EQ(s.counter, 4);
    EXPECT_EQ(s.counter2, 5);
    ASSERT_EQ(s.plotdata.size(), 3u);
    EXPECT_TRUE(startsWith(s.plotdata[1].curveID1, "2  Comp:  L90"));
    EXPECT_EQ(s.plotdata[0].curveID1, one.curveID1);
    EXPECT_EQ(s.plotdata[0].cmpvelocity, one.cmpvelocity);
    EXPECT_EQ(s.plotdata[2].curveID1, three.curveID1);
    EXPECT_EQ(s.plotdata[2].cmpvelocity, three.cmpvelocity);
    EXPECT_EQ(chart().lines.size(), 6u);
    ASSERT_EQ(ids().texts.size(), 6u);
    // The third id text shows the new curve 2 label.
    EXPECT_EQ(ids().texts[2].string, s.plotdata[1].curveID1);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);

    choose("CompressionValve", "D21");
    plot();
    EXPECT_EQ(s.counter, 5);
    EXPECT_TRUE(startsWith(s.plotdata[3].curveID1, "4  Comp:  D21"));
}

// Each typed number is refused with a message naming the range 1 to 3: empty, zero, negative,
// fractional, past the last curve, a word, an expression or Inf. After each refusal the counters,
// records, line count and current figure are unchanged, and the next plot is still number 4.
TEST_F(ChartActions, OverwriteRefusesACurveNumberNotShown) {
    plotThree();
    const auto before = app.state.plotdata;
    for (const char* typed : {"", "0", "-1", "1.5", "4", "15", "abc", "1+1", "Inf"}) {
        SCOPED_TRACE(std::string("curveselect '") + typed + "'");
        type("curveselect", typed);
        try {
            act("overwrite");
            ADD_FAILURE() << "the update was not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("from 1 to 3"), std::string::npos) << e.what();
        }
        EXPECT_EQ(app.state.counter, 4);
        EXPECT_EQ(app.state.counter2, 4);
        ASSERT_EQ(app.state.plotdata.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(app.state.plotdata[i].curveID1, before[i].curveID1);
        }
        EXPECT_EQ(chart().lines.size(), 6u);
        EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    }
    plot();
    EXPECT_TRUE(startsWith(app.state.plotdata[3].curveID1, "4  "));
}

// With no curve plotted, the refusal message tells the user to press Plot, and the counter stays
// 1.
TEST_F(ChartActions, OverwriteBeforeAnyPlotSaysToPlotFirst) {
    type("curveselect", "1");
    try {
        act("overwrite");
        ADD_FAILURE() << "the update was not refused";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("press Plot"), std::string::npos) << e.what();
    }
    EXPECT_EQ(app.state.counter, 1);
    EXPECT_TRUE(app.state.plotdata.empty());
    plot();
    EXPECT_EQ(app.state.counter, 2);
}

// The recomputation fails before anything is stored. The counter and record 2 are unchanged, and
// once the piston is fixed, the next plot still gets number 4.
TEST_F(ChartActions, ARefusedRecomputationKeepsTheNextPlotsPosition) {
    plotThree();
    const std::string two = app.state.plotdata[1].curveID1;
    type("piston", "5");  // smaller than the shafts: view refuses
    type("curveselect", "2");
    EXPECT_THROW(act("overwrite"), Error);
    EXPECT_EQ(app.state.counter, 4);
    EXPECT_EQ(app.state.plotdata[1].curveID1, two);
    type("piston", "40");
    plot();
    EXPECT_TRUE(startsWith(app.state.plotdata[3].curveID1, "4  "));
}

// --- limit boxes that cannot be used --------------------------------------------

// Each refused action leaves the chart, the boxes and the curves as they
// were, the main window current, and the next Plot works.
TEST(ChartActionRefusals, ABadLimitBoxIsNamedAndTheChartKeepsItsLimits) {
    // word is the action or unit button, tag and text are the box and what is typed into it, and
    // named is the word the error message must contain. Each case runs in a new session, so no
    // refusal carries into the next case.
    struct Case {
        const char* word;
        const char* tag;
        const char* text;
        const char* named;
    };
    // Besides texts that do not read as numbers, the cases include numbers that break the order of
    // the limits. ymin 600 lies above ymax 500, ymax -600 lies below ymin -500, and xmin 10 equals
    // xmax 10. Inf is refused as well.
    const std::vector<Case> cases = {
        {"rescale", "xmax", "abc", "vmax"},  {"rescale", "ymin", "600", "fmin"},
        {"clear", "xmin", "", "vmin"},       {"clear", "ymax", "-600", "fmax"},
        {"overwrite", "ymax", "x1", "fmax"}, {"overwrite", "xmin", "10", "vmin"},
        {"si", "xmax", "ten", "vmax"},       {"si", "ymin", "Inf", "fmin"},
        {"us", "ymax", "abc", "fmax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " with " + c.tag + " = '" + c.text + "'");
        ChartSession session;
        session.plotThree();
        session.tick("clearall", true);
        session.type("curveselect", "2");
        // The unit cases go through clickRadio, while the other actions go through act.
        const bool radio = std::string(c.word) == "si" || std::string(c.word) == "us";
        if (std::string(c.word) == "us") {
            // Setting the SI button makes the click on US a real switch, which has to read and
            // convert the limit boxes.
            session.control("SIUnits").value = 1;  // as if the chart were in SI
        }
        const auto lines = session.chart().lines.size();
        const auto xlim = session.chart().xlim;
        const auto ylim = session.chart().ylim;
        const auto record2 = session.app.state.plotdata[1].cmpvelocity;
        const std::string saved = session.control(c.tag).string;
        session.type(c.tag, c.text);
        const auto boxes = session.limitBoxes();
        try {
            if (radio) {
                session.clickRadio(std::string(c.word) == "si" ? "SIUnits" : "USUnits", c.word);
            } else {
                session.act(c.word);
            }
            ADD_FAILURE() << "the action was not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        EXPECT_EQ(session.chart().lines.size(), lines);
        EXPECT_EQ(session.chart().xlim, xlim);
        EXPECT_EQ(session.chart().ylim, ylim);
        EXPECT_EQ(session.limitBoxes(), boxes);
        EXPECT_EQ(session.app.state.counter, 4);
        EXPECT_EQ(session.app.state.counter2, 4);
        EXPECT_EQ(session.app.state.plotdata[1].cmpvelocity, record2);
        EXPECT_EQ(session.app.gfx.currentFigureNumber(), 1);

        // Fixed, the next Plot works.
        session.type(c.tag, saved);
        // Puts the buttons back to US so that the fixed session plots in US units.
        session.control("SIUnits").value = 0;
        session.control("USUnits").value = 1;
        session.plot();
        // Counter 5 and 8 lines and texts show that the next plot is the fourth curve, so the
        // refused action stored nothing.
        EXPECT_EQ(session.app.state.counter, 5);
        EXPECT_EQ(session.chart().lines.size(), 8u);
        EXPECT_EQ(session.ids().texts.size(), 8u);
    }
}

// In SI the force limits are set to 0 and 2 N. In pounds these are 0 and 2/4.45374, about 0.449,
// and both round to 0. The switch to US is refused with a message to widen them. The boxes, the SI
// label and the SI button stay as they were.
TEST_F(ChartActions, AUnitSwitchThatWouldCollapseTheForceLimitsIsRefused) {
    control("SIUnits").value = 1;
    control("USUnits").value = 0;
    act("rescale");
    type("ymin", "0");
    type("ymax", "2");  // 0 and 0.449 lbs both round to 0
    const auto boxes = limitBoxes();
    try {
        clickRadio("USUnits", "us");
        ADD_FAILURE() << "the switch was not refused";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Widen fmin and fmax"), std::string::npos) << e.what();
    }
    EXPECT_EQ(limitBoxes(), boxes);
    EXPECT_EQ(chart().xlabel.text, "Velocity (m/s)");
    EXPECT_EQ(control("SIUnits").value, 1);  // the handler set no button
}

}  // namespace
}  // namespace kelmodex
