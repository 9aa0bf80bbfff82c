// "Fit all curves" from the chart's right-button menu, and the click numbers
// that name scan curves at their right end.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartmenu.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

class FitAndLabels : public ::testing::Test, public Session {};

TEST_F(FitAndLabels, FittingLimitsAreRoundAndHoldEveryPoint) {
    struct Case {
        std::vector<double> x, y;
        plot::ChartLimits expected;
    };
    const Case cases[] = {
        {{0, 3.7, 9.2}, {0, 140, 433}, {0, 10, 0, 450}},
        {{0, 0.21}, {-612, 388}, {0, 0.25, -700, 400}},
        {{0.5, 27}, {-40, -5}, {0, 30, -40, 0}},  // the origin is always shown
    };
    for (const Case& c : cases) {
        graphics::Axes axes;
        axes.lines.push_back({c.x, c.y});
        const plot::ChartLimits l = plot::fittingLimits(axes);
        EXPECT_DOUBLE_EQ(l.xmin, c.expected.xmin);
        EXPECT_DOUBLE_EQ(l.xmax, c.expected.xmax);
        EXPECT_DOUBLE_EQ(l.ymin, c.expected.ymin);
        EXPECT_DOUBLE_EQ(l.ymax, c.expected.ymax);
    }
    EXPECT_THROW(plot::fittingLimits(graphics::Axes{}), Error);
}

TEST_F(FitAndLabels, FitAllTypesTheLimitsAndRescales) {
    type("xmax", "1");
    type("ymin", "-5");
    type("ymax", "5");
    plot();
    plot::fitAllCurves(app);
    ASSERT_TRUE(chart().xlim && chart().ylim);
    double xmax = 0, ymin = 0, ymax = 0;
    for (const graphics::Line& l : chart().lines) {
        if (l.color == graphics::kWhite) continue;
        for (double x : l.x) xmax = std::max(xmax, x);
        for (double y : l.y) ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    EXPECT_GE(chart().xlim->max, xmax);
    EXPECT_LE(chart().ylim->min, ymin);
    EXPECT_GE(chart().ylim->max, ymax);
    EXPECT_EQ(*text::toNumber(control("xmax").string), chart().xlim->max);
    EXPECT_EQ(*text::toNumber(control("ymin").string), chart().ylim->min);
}

TEST_F(FitAndLabels, ScanCurvesCarryTheirClickNumberAtTheirRightEnd) {
    plot();
    const std::size_t linesBefore = chart().lines.size();
    act("lscscan");
    const auto& lines = chart().lines;
    std::vector<std::string> labels;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        bool found = false;
        for (const graphics::TextItem& t : chart().texts) {
            if (t.x == lines[i].x.back() && t.y == lines[i].y.back()) {
                labels.push_back(t.string);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "scan curve " << i << " has no label at its end";
    }
    ASSERT_FALSE(labels.empty());
    // Each names a click of the LSC pop-up.
    for (const std::string& l : labels) {
        const auto n = text::toNumber(l);
        ASSERT_TRUE(n) << l;
        const auto& items = control("LSC").items;
        EXPECT_NE(std::find(items.begin(), items.end(), text::numberToText(*n)), items.end()) << l;
    }
}

TEST_F(FitAndLabels, TheIdentificationListNamesTheCurvesThatAreNoOverlays) {
    auto named = [this](const std::string& name) {
        for (const graphics::TextItem& t : ids().texts) {
            if (t.string.rfind(name, 0) == 0) return true;
        }
        return false;
    };
    app.state.import = core::NumberMatrix{2, 3, {1, 5, 100, 300, -80, -250}};
    tick("holdimport", true);
    plot();
    plot();  // the main damper, then the third element
    act("linear");
    act("add3rd");
    EXPECT_TRUE(named("Imported curve"));
    EXPECT_TRUE(named("Linear reference"));
    EXPECT_TRUE(named("Third element"));
    // Below the overlay's two lines, each in its own row.
    double lowestOverlayRow = 2;
    for (const graphics::TextItem& t : ids().texts) {
        if (t.string == app.state.plotdata[1].curveID2) lowestOverlayRow = t.y;
    }
    int notes = 0;
    for (const graphics::TextItem& t : ids().texts) {
        for (const char* name : {"Imported curve", "Linear reference", "Third element"}) {
            if (t.string.rfind(name, 0) != 0) continue;
            EXPECT_LT(t.y, lowestOverlayRow) << t.string;
            ++notes;
        }
    }
    EXPECT_EQ(notes, 3);

    // A redraw keeps the held curve's row and drops the rest; Clear All drops all.
    plot();
    EXPECT_TRUE(named("Imported curve"));
    EXPECT_FALSE(named("Linear reference"));
    tick("holdimport", false);
    tick("clearall", true);
    act("clear");
    EXPECT_FALSE(named("Imported curve"));
    EXPECT_TRUE(app.state.chartNotes.empty());
}

}  // namespace
}  // namespace kelmodex
