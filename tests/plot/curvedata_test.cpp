// The text of "Copy curve data": columns, headers, units and what is included.
#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/error.h"
#include "plot/curvedata.h"

namespace kelmodex {
namespace {

TEST(CurveData, ColumnsOfDifferentLengthLeaveEmptyCells) {
    const std::string text = plot::tabSeparatedColumns(
        {{"a", {1, 2.5, 3}}, {"b", {-0.25}}, {"c", {}}, {"d", {1e-05, 1e20}}});
    EXPECT_EQ(text,
              "a\tb\tc\td\n"
              "1\t-0.25\t\t1e-05\n"
              "2.5\t\t\t1e+20\n"
              "3\t\t\t\n");
}

// A small record: forces 0..2 N at the reference area.
core::OverlayRecord record(double motionratio, double compscale, const std::string& id) {
    core::OverlayRecord r;
    r.cmpvelocity = {0, 0.01, 0.02};
    r.cmpforce = {0, 1, 2};
    r.rebvelocity = {0, 0.03};
    r.rebforce = {0, -1};
    r.compscale = compscale;
    r.rebscale = 1;
    r.gasforce = 0;
    r.motionratio = motionratio;
    r.curveID1 = id;
    return r;
}

TEST(CurveData, OverlaysAreConvertedToTheUnitsShown) {
    core::State s;
    s.plotdata = {record(2, 1, "1"), core::OverlayRecord{}, record(1, 2, "3")};
    s.counter = 4;
    const auto si = plot::chartColumns(s, s, true, false, false);
    // The empty slot 2 is not drawn, so not copied.
    ASSERT_EQ(si.size(), 8u);
    EXPECT_EQ(si[0].header, "Curve 1 compression velocity (m/s)");
    EXPECT_EQ(si[3].header, "Curve 1 rebound force (N)");
    EXPECT_EQ(si[4].header, "Curve 3 compression velocity (m/s)");
    EXPECT_EQ(si[0].values, (std::vector<double>{0, 0.02, 0.04}));  // motion ratio 2
    EXPECT_EQ(si[1].values, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(si[3].values, (std::vector<double>{0, -0.5}));
    EXPECT_EQ(si[4].values, (std::vector<double>{0, 0.005, 0.01}));  // twice the area
    EXPECT_EQ(si[5].values, (std::vector<double>{0, 2, 4}));

    const auto us = plot::chartColumns(s, s, false, false, false);
    EXPECT_EQ(us[0].header, "Curve 1 compression velocity (inches/s)");
    EXPECT_EQ(us[1].header, "Curve 1 compression force (lbs)");
    EXPECT_DOUBLE_EQ(us[0].values[1], 0.02 * 39.37007874015748);
    EXPECT_DOUBLE_EQ(us[1].values[2], 1 / 4.45374);

    // Only overlays below counter are on the chart.
    s.counter = 2;
    EXPECT_EQ(plot::chartColumns(s, s, true, false, false).size(), 4u);
}

TEST(CurveData, HeldMeasuredCurvesAreAddedAsDrawn) {
    core::State s;
    s.counter = 1;
    s.import = datafile::NumberMatrix{2, 3, {0, 5, 0, 100, 0, -150}};
    s.Cvel = {0, 0.1};
    s.Cforce = {0, 250};
    s.Rvel = {0, 0.1, 0.2};
    s.Rforce = {0, -300, -560};
    s.ShockData.velocityData = {-0.1, 0, 0.2};
    s.ShockData.forceData = {-40, 10, 60};

    EXPECT_TRUE(plot::chartColumns(s, s, true, false, false).empty());
    EXPECT_THROW(plot::curveDataText(s, s, true, false, false), Error);

    const auto imported = plot::chartColumns(s, s, true, true, false);
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[0].header, "Import compression velocity (as imported)");
    EXPECT_EQ(imported[0].values, (std::vector<double>{0, 5}));
    EXPECT_EQ(imported[1].values, (std::vector<double>{0, 100}));
    EXPECT_EQ(imported[3].values, (std::vector<double>{0, -150}));

    const auto dyno = plot::chartColumns(s, s, true, false, true);
    ASSERT_EQ(dyno.size(), 6u);
    EXPECT_EQ(dyno[2].header, "Dyno rebound velocity (as imported)");
    EXPECT_EQ(dyno[3].values, s.Rforce);
    // The recording as the chart draws it: speed against force less the offset at v <= 0.
    EXPECT_EQ(dyno[4].values, (std::vector<double>{0.1, 0, 0.2}));
    EXPECT_EQ(dyno[5].values, (std::vector<double>{-50, 0, 50}));

    // The start-up import and recording, one point at the origin, are no curves.
    s.ShockData = core::ShockRecording{};
    EXPECT_EQ(plot::chartColumns(s, s, true, false, true).size(), 4u);
    s.import = datafile::NumberMatrix{1, 3, {0, 0, 0}};
    EXPECT_TRUE(plot::chartColumns(s, s, true, true, false).empty());
}

}  // namespace
}  // namespace kelmodex
