// The Plot button end to end on the shipped data: what is stored, what the
// comparison chart shows, and what is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "core/kelmodex_processor.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/plotfunctionmk2.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using core::App;

using testing::Session;

// The fixture joins a gtest test to a Session, so each test starts on the shipped data and calls
// choose, control, plot, chart and ids directly.
class Plot : public ::testing::Test, public Session {};

TEST_F(Plot, StoresTheOverlayWithItsIdentificationTexts) {
    choose("CompressionValve", "D30");
    choose("LSC", "10");
    choose("HSC", "20");
    choose("ReboundValve", "L45");
    choose("LSR", "5");
    choose("HSR", "0");
    control("motionratio").string = "1";
    control("piston").string = "40";
    control("internalshaft").string = "0";
    control("externalshaft").string = "12";
    plot();

    const core::State& s = app.state;
    // The counter names the next free slot: it starts at 1, and one Plot stores slot 1 and moves
    // it to 2.
    ASSERT_EQ(s.counter, 2);
    EXPECT_EQ(s.counter2, 2);
    ASSERT_EQ(s.plotdata.size(), 1u);
    const core::OverlayRecord& r = s.plotdata[0];
    EXPECT_EQ(r.curveID1,
              "1  Comp:  D30 - LSC10 - HSC20  /   Reb:  L45 - LSR5 - HSR0");
    EXPECT_EQ(r.curveID2,
              "     MR:1    Internal shaft:0    External shaft:12    Piston:40");
    EXPECT_EQ(s.curveID1, r.curveID1);
    // State keeps 1-based popup positions, not item texts: LSC item "10" is position 11 and HSR
    // "0" is position 1; cbleedvalue repeats the LSC position.
    EXPECT_EQ(s.LSC, 11);
    EXPECT_EQ(s.HSC, 21);
    EXPECT_EQ(s.CompressionValve, 3);
    EXPECT_EQ(s.cbleedvalue, 11);
    EXPECT_EQ(s.LSR, 6);
    EXPECT_EQ(s.HSR, 1);

    // The force grid runs 0, 1, 2 ... N; rebound is stored negative.
    ASSERT_GT(r.cmpforce.size(), 100u);
    // Exact equality holds because the force grid is whole numbers; rebound holds the same grid
    // with its sign flipped.
    for (std::size_t i = 0; i < r.cmpforce.size(); ++i) ASSERT_EQ(r.cmpforce[i], double(i));
    for (std::size_t i = 0; i < r.rebforce.size(); ++i) ASSERT_EQ(r.rebforce[i], -double(i));
    EXPECT_EQ(r.cmpvelocity.size(), r.cmpforce.size());
    EXPECT_EQ(*r.gasforce, 0);
    // The compression scale is the piston's area over the reference area, here pi times 40 squared
    // over 4; rebound uses workingArea of the 40 piston and the 12 external shaft.
    EXPECT_DOUBLE_EQ(*r.compscale, 40.0 * 40.0 * M_PI / 4 / model::kReferenceArea);
    EXPECT_EQ(*r.rebscale, model::workingArea(40, 12) / model::kReferenceArea);

    // Start-up shows US units: the snapshot is in inches/s and lbs.
    EXPECT_EQ(*s.sitous_vel, 39.37007874015748);
    EXPECT_EQ(*s.sitous_force, 4.45374);
    // Every 97th sample is checked against the formula written out in the same order as the code,
    // because EXPECT_EQ compares doubles exactly: velocity is raw times the velocity factor,
    // divided by compscale, times motion ratio 1; force is raw times compscale over the force
    // factor, plus gas force 0, divided by motion ratio 1.
    for (std::size_t i = 0; i < r.cmpforce.size(); i += 97) {
        EXPECT_EQ(r.compression_velocity[i],
                  ((r.cmpvelocity[i] * 39.37007874015748) / *r.compscale) * 1);
        EXPECT_EQ(r.compression_force[i],
                  ((r.cmpforce[i] * *r.compscale) / 4.45374 + 0 / 4.45374) / 1);
    }
}

TEST_F(Plot, ReferenceGeometryOnlyConvertsUnitsAndMotionRatio) {
    // Both radios are set by hand; only their values are read when plotting.
    control("SIUnits").value = 1;
    control("USUnits").value = 0;
    control("motionratio").string = "2";
    plot();
    const core::OverlayRecord& r = app.state.plotdata[0];
    // With the reference geometry both scales are exactly 1, so in SI only the motion ratio acts:
    // velocity doubles and force halves.
    EXPECT_EQ(*r.compscale, 1.0);
    EXPECT_EQ(*r.rebscale, 1.0);
    for (std::size_t i = 0; i < r.cmpforce.size(); ++i) {
        ASSERT_EQ(r.compression_velocity[i], r.cmpvelocity[i] * 2);
        ASSERT_EQ(r.compression_force[i], r.cmpforce[i] / 2);
    }
}

TEST_F(Plot, DrawsEveryOverlayInItsColourWithTheIdentificationList) {
    const std::vector<std::string> valves = {"D21", "D35", "L50", "L90"};
    for (const auto& v : valves) {
        choose("CompressionValve", v);
        choose("ReboundValve", v);
        plot();
    }
    const graphics::Axes& a = chart();
    // Compression and rebound of each overlay; the first replaced the clearing line.
    ASSERT_EQ(a.lines.size(), 8u);
    for (int i = 1; i <= 4; ++i) {
        const graphics::Line& comp = a.lines[2 * (i - 1)];
        const graphics::Line& reb = a.lines[2 * (i - 1) + 1];
        EXPECT_EQ(comp.color, plot::overlayColor(i));
        EXPECT_EQ(reb.color, plot::overlayColor(i));
        EXPECT_EQ(comp.style, graphics::LineStyle::Solid);
        EXPECT_GT(comp.y.back(), 0);
        EXPECT_LT(reb.y.back(), 0);
        EXPECT_EQ(comp.x.front(), 0);  // curves rise from the origin
    }
    EXPECT_EQ(a.title.text, "Damper Curve Comparison");
    EXPECT_EQ(a.xlabel.text, "Velocity (inches/s)");
    EXPECT_EQ(a.ylabel.text, "Force (lbs)");
    EXPECT_EQ(a.xlabel.font.angle, "italic");
    // These are the start-up limits, 0 to 10 inches/s and plus or minus 500 lbs.
    EXPECT_EQ(a.xlim, (graphics::Limits{0, 10}));
    EXPECT_EQ(a.ylim, (graphics::Limits{-500, 500}));
    EXPECT_TRUE(a.grid);

    // The identification list is a hidden axes with one square marker per overlay at x 0.05, y
    // 1.04 - 0.06i, and two text lines at that y and 0.02 lower; overlay 2, for example, has its
    // marker at 0.92 and texts at 0.92 and 0.90.
    const graphics::Axes& id = ids();
    EXPECT_FALSE(id.visible);
    ASSERT_EQ(id.lines.size(), 4u);
    ASSERT_EQ(id.texts.size(), 8u);
    for (int i = 1; i <= 4; ++i) {
        const graphics::Line& m = id.lines[i - 1];
        EXPECT_EQ(m.marker, graphics::Marker::Square);
        EXPECT_EQ(m.markerFace, plot::overlayColor(i));
        EXPECT_DOUBLE_EQ(m.x[0], 0.05);
        EXPECT_DOUBLE_EQ(m.y[0], 1.04 - 0.06 * i);
        EXPECT_DOUBLE_EQ(id.texts[2 * (i - 1)].y, 1.04 - 0.06 * i);
        EXPECT_DOUBLE_EQ(id.texts[2 * (i - 1) + 1].y, 1.02 - 0.06 * i);
        EXPECT_EQ(id.texts[2 * (i - 1)].string.rfind(std::to_string(i) + "  Comp:  " + valves[i - 1], 0), 0u);
        EXPECT_EQ(id.texts[2 * (i - 1)].font.size, 7);
    }
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
}

TEST_F(Plot, SwitchingUnitsRedrawsFromTheRawFields) {
    plot();
    const std::vector<double> usX = chart().lines[0].x;
    const std::vector<double> usY = chart().lines[0].y;
    control("SIUnits").value = 1;
    control("USUnits").value = 0;
    // Redrawing after the radio switch recomputes from the stored raw fields, so the SI points
    // times the velocity factor, and divided by the force factor, match the US points to a
    // relative 1e-9.
    plot::redrawChart(app);
    const graphics::Line& si = chart().lines[0];
    ASSERT_EQ(si.x.size(), usX.size());
    for (std::size_t i = 1; i < si.x.size(); i += 50) {
        EXPECT_NEAR(si.x[i] * 39.37007874015748, usX[i], 1e-9 * usX[i]);
        EXPECT_NEAR(si.y[i] / 4.45374, usY[i], 1e-9 * std::abs(usY[i]));
    }
    EXPECT_EQ(chart().xlabel.text, "Velocity (m/s)");
    EXPECT_EQ(chart().ylabel.text, "Force (N)");
}

TEST_F(Plot, TheFourteenthPlotStoresAndTheFifteenthOpensTheWarning) {
    // Fourteen plots fill slots 1 to 14; the last text line sits at 1.02 - 0.06 × 14 = 0.18.
    for (int i = 1; i <= 14; ++i) plot();
    EXPECT_EQ(app.state.counter, 15);
    EXPECT_EQ(chart().lines.size(), 28u);
    EXPECT_DOUBLE_EQ(ids().texts.back().y, 0.18);
    const auto before = app.gfx.allFigures();

    // The fifteenth plot changes no state and adds exactly one figure, the warning window, which
    // is the last one listed.
    plot();
    EXPECT_EQ(app.state.counter, 15);
    EXPECT_EQ(app.state.counter2, 15);
    EXPECT_EQ(app.state.plotdata.size(), 14u);
    const auto after = app.gfx.allFigures();
    ASSERT_EQ(after.size(), before.size() + 1);
    const graphics::Figure& warning = app.gfx.figure(after.back());
    EXPECT_EQ(warning.name, "Norrsten Racing");
    EXPECT_EQ(warning.pointer, "arrow");
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
}

TEST_F(Plot, WithHoldTickedTheImportedCurveIsDrawnTwice) {
    // The state holds an imported curve as a 2-by-3 matrix; ticking holdimport makes Plot draw it.
    app.state.import = datafile::NumberMatrix{2, 3, {0, 5, 0, 100, 0, -150}};
    control("holdimport").value = 1;
    plot();
    int dashedBlue = 0;
    for (const auto& l : chart().lines) {
        if (l.style == graphics::LineStyle::Dashed && l.color == graphics::Color{0, 0, 1}) {
            ++dashedBlue;
        }
    }
    // The imported curve's two branches are dashed blue, drawn once by the chart's redraw and
    // again after it, hence four.
    EXPECT_EQ(dashedBlue, 4);  // two branches, once in the redraw and once after it
}

TEST_F(Plot, RefusedSetupsStoreNothingAndSayWhy) {
    struct Case {
        std::string tag, text, expect;
    };
    const std::vector<Case> cases = {
        {"piston", "12", "piston diameter 12"},
        {"piston", "10", "must be larger than both shafts"},
        {"piston", "abc", "piston diameter \"abc\""},
        {"externalshaft", "", "external shaft \"\""},
        {"motionratio", "0", "motion ratio \"0\""},
        {"motionratio", "1+1", "motion ratio \"1+1\""},
    };
    // Each case first restores a valid piston, external shaft and motion ratio and then spoils one
    // box, so only that box can cause the refusal; the message must quote the text as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " = '" + c.text + "'");
        control("piston").string = "40";
        control("externalshaft").string = "12";
        control("motionratio").string = "1";
        control(c.tag).string = c.text;
        try {
            plot();
            ADD_FAILURE() << "the Plot was not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
        // A refused Plot leaves the counter at 1 and stores no overlay.
        EXPECT_EQ(app.state.counter, 1);
        EXPECT_TRUE(app.state.plotdata.empty());
    }
}

TEST_F(Plot, AnAdjusterItemWithoutDataNamesThePopupAndTheValue) {
    struct Case {
        std::string tag, item, expect;
    };
    for (const Case& c : {Case{"HSC", "x", "HSC"}, Case{"LSR", "3.5", "LSR"},
                          Case{"LSC", "99", "LSC"}}) {
        SCOPED_TRACE(c.tag + " item " + c.item);
        // Each case uses a fresh session, because rewriting a popup's first item would otherwise
        // carry over to the next case.
        Session fresh;
        graphics::Control& popup = fresh.control(c.tag);
        // The first item is replaced and selected: "x" is no number, "3.5" is no whole number, and
        // "99" is a click with no data.
        popup.items[0] = c.item;
        popup.value = 1;
        try {
            fresh.plot();
            ADD_FAILURE() << "the Plot was not refused";
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(c.tag), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.item), std::string::npos) << msg;
        }
        EXPECT_EQ(fresh.app.state.counter, 1);
        EXPECT_TRUE(fresh.app.state.plotdata.empty());
    }
}

}  // namespace
}  // namespace kelmodex
