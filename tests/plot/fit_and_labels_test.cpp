// "Fit all curves" from the chart's right-button menu, and the click numbers
// that name scan curves inside the chart, and long names in the list.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartmenu.h"
#include "platform/graphics/textmetrics.h"
#include "windows/plotfigure.h"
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

// Each scan curve is named by its click number, at the last point of the
// curve inside the chart's limits (the curves run far past the default
// velocity limit, where a label at their end would lie off the chart).
TEST_F(FitAndLabels, ScanCurvesCarryTheirClickNumberInsideTheChart) {
    plot();
    const std::size_t linesBefore = chart().lines.size();
    act("lscscan");
    const graphics::Axes& axes = chart();
    ASSERT_TRUE(axes.xlim && axes.ylim);
    const auto& lines = axes.lines;
    std::vector<std::string> labels;
    int endsOutside = 0;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        const graphics::TextItem* label = nullptr;
        for (const graphics::TextItem& t : axes.texts) {
            if (t.labels == static_cast<int>(i)) label = &t;
        }
        ASSERT_NE(label, nullptr) << "scan curve " << i << " has no label";
        labels.push_back(label->string);
        const auto& x = lines[i].x;
        const auto& y = lines[i].y;
        if (x.back() > axes.xlim->max || y.back() > axes.ylim->max || y.back() < axes.ylim->min) {
            ++endsOutside;
        }
        ASSERT_TRUE(label->visible) << "curve " << i << " crosses the chart";
        EXPECT_GE(label->x, axes.xlim->min);
        EXPECT_LE(label->x, axes.xlim->max);
        EXPECT_GE(label->y, axes.ylim->min);
        EXPECT_LE(label->y, axes.ylim->max);
        // On the curve, at its last point inside.
        const auto at = graphics::lastPointInside(x, y, axes.xlim, axes.ylim);
        ASSERT_TRUE(at);
        EXPECT_EQ(label->x, x[*at]);
        EXPECT_EQ(label->y, y[*at]);
    }
    EXPECT_GT(endsOutside, 0) << "the case of a curve running off the chart is not covered";
    ASSERT_FALSE(labels.empty());
    // Each names a click of the LSC pop-up.
    for (const std::string& l : labels) {
        const auto n = text::toNumber(l);
        ASSERT_TRUE(n) << l;
        const auto& items = control("LSC").items;
        EXPECT_NE(std::find(items.begin(), items.end(), text::numberToText(*n)), items.end()) << l;
    }
}

// A curve name of any length is cut to the list's room when drawn; the stored
// name stays whole and the window keeps its width.
TEST_F(FitAndLabels, ALongCurveNameIsCutInTheListAndSizesNothing) {
    plot();
    const graphics::Figure& chartWindow = app.gfx.figure(app.gfx.figureOf(app.state.plothandle));
    const double width = chartWindow.position.width;
    const std::string name = "1  Comp:  " + std::string(100000, 'W');
    app.state.plotdata[0].curveID1 = name;
    act("rescale");
    EXPECT_EQ(app.state.plotdata[0].curveID1, name);
    EXPECT_EQ(chartWindow.position.width, width);
    const double room = windows::identificationRoom(app.gfx, chartWindow.number);
    ASSERT_GT(room, 0);
    bool found = false;
    for (const graphics::TextItem& t : ids().texts) {
        EXPECT_LE(graphics::textWidthPoints(t.string, t.font), room) << t.string.substr(0, 40);
        if (t.string.rfind("1  Comp:  WWW", 0) == 0) {
            found = true;
            EXPECT_EQ(t.string.substr(t.string.size() - 3), "...");
        }
    }
    EXPECT_TRUE(found);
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
