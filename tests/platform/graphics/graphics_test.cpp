// The retained graphics model: figure numbering and closing, the current
// figure, find-by-tag, hold, line specs, limits and scaled images.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/error.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::graphics {
namespace {

// Builds a control whose only set field is its tag, for the tests that add controls and look them
// up by tag.
Control tagged(const std::string& tag) {
    Control c;
    c.tag = tag;
    return c;
}

TEST(Figures, NumberedInOrderAndSelectingAMissingOneCreatesIt) {
    Graphics g;
    // Numbering starts at 1 on an empty model and goes up by one.
    EXPECT_EQ(g.newFigure().number, 1);
    EXPECT_EQ(g.newFigure().number, 2);
    // Selecting number 5 when only 1 and 2 exist creates it empty and makes it current.
    Figure& five = g.selectFigure(5);
    EXPECT_EQ(five.number, 5);
    EXPECT_TRUE(five.children.empty());
    EXPECT_EQ(g.currentFigureNumber(), 5);
    // With 1, 2 and 5 taken, the next new figure gets 3, not 6.
    EXPECT_EQ(g.newFigure().number, 3) << "the lowest free number";
    // Figure numbers start at 1, so 0 is refused with Error.
    EXPECT_THROW(g.selectFigure(0), Error);
}

TEST(Figures, SelectingBringsToTheFrontAndClosingFallsBackToTheFrontMost) {
    Graphics g;
    g.newFigure();
    g.newFigure();
    g.newFigure();
    g.selectFigure(1);
    // openFigures lists back to front. Selecting 1 moves it to the end, the front.
    EXPECT_EQ(g.openFigures(), (std::vector<int>{2, 3, 1}));
    // Closing the current figure makes the last figure in that list, 3, current.
    g.closeFigure(1);
    EXPECT_EQ(g.currentFigureNumber(), 3);
    g.closeFigure(2);  // not current: the current one stays
    EXPECT_EQ(g.currentFigureNumber(), 3);
    g.closeCurrentFigure();
    EXPECT_EQ(g.currentFigureNumber(), 0);
    // With no figure open, currentFigure throws, while findByTag just returns an empty list.
    EXPECT_THROW(g.currentFigure(), Error);
    EXPECT_TRUE(g.findByTag("anything").empty());
}

TEST(Figures, CloseDeletesUnlessTheFigureHidesOnClose) {
    Graphics g;
    g.newFigure();
    // Controls and axes are added to a figure by its number, and the returned id is used for later
    // lookups.
    const ObjectId button = g.addControl(1, tagged("Plot"));
    Figure& kept = g.newFigure();
    kept.hideOnClose = true;
    const ObjectId axes = g.addAxes(2, Axes{});

    g.closeFigure(1);
    // Closing a figure that does not hide on close deletes the figure and its children, so the old
    // control id no longer resolves.
    EXPECT_FALSE(g.exists(1));
    EXPECT_FALSE(g.isControl(button));
    EXPECT_THROW(g.control(button), Error);

    // With hideOnClose set, closing only hides the figure: it still exists, its children stay, and
    // it leaves the open list until selected again.
    g.closeFigure(2);
    EXPECT_TRUE(g.exists(2));
    EXPECT_FALSE(g.isOpen(2));
    EXPECT_TRUE(g.isAxes(axes)) << "references into a hidden figure stay good";
    EXPECT_TRUE(g.openFigures().empty());
    g.selectFigure(2);
    EXPECT_TRUE(g.isOpen(2));
    EXPECT_EQ(g.figure(2).children, (std::vector<ObjectId>{axes}));

    // Figure 1 was deleted, so selecting its number creates a new, empty figure rather than
    // bringing back the old control.
    g.selectFigure(1);  // a deleted number comes back empty
    EXPECT_TRUE(g.figure(1).children.empty());
}

TEST(Objects, FindByTagLooksInTheCurrentFigureOnly) {
    Graphics g;
    g.newFigure();
    const ObjectId a = g.addControl(1, tagged("xmin"));
    const ObjectId b = g.addControl(1, tagged("xmin"));
    g.newFigure();
    Axes chart;
    chart.tag = "xmin";
    const ObjectId c = g.addAxes(2, chart);

    // Figure 2 is current, so only its axes c is found even though figure 1 holds two controls
    // with the same tag.
    EXPECT_EQ(g.findByTag("xmin"), (std::vector<ObjectId>{c}));
    EXPECT_EQ(g.findControl("xmin"), nullptr) << "an axes is not a control";
    g.selectFigure(1);
    // Matches come back in the order they were added, and findOne returns the first, a.
    EXPECT_EQ(g.findByTag("xmin"), (std::vector<ObjectId>{a, b}));
    EXPECT_EQ(g.findOne("xmin"), a);
    EXPECT_TRUE(g.findByTag("ymax").empty());
    try {
        g.findOne("ymax");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The error message must name the missing tag.
        EXPECT_NE(std::string(e.what()).find("ymax"), std::string::npos);
    }
}

TEST(Drawing, HoldOffReplacesHoldOnAdds) {
    Graphics g;
    g.newFigure();
    // Asking a figure without axes for its current axes creates one.
    const ObjectId axes = g.currentAxes();  // created on first use
    EXPECT_TRUE(g.isAxes(axes));
    // Hold starts off, so this plot replaces everything in the axes, including the text added just
    // before.
    g.text(0.1, 0.2, "old text", Font{});
    g.plot({0, 1}, {0, 1}, parseLineSpec("w"));
    EXPECT_EQ(g.axes(axes).lines.size(), 1u);
    EXPECT_TRUE(g.axes(axes).texts.empty()) << "hold off clears texts too";
    g.hold(true);
    g.plot({0, 1}, {1, 2}, parseLineSpec("b--"));
    g.text(0.1, 0.2, "kept", Font{});
    EXPECT_EQ(g.axes(axes).lines.size(), 2u);
    g.hold(false);
    // After hold goes off again, the next plot clears both earlier lines and the kept text,
    // leaving only the black square-marker line.
    g.plot({0}, {0}, parseLineSpec("ks"));
    ASSERT_EQ(g.axes(axes).lines.size(), 1u);
    EXPECT_EQ(g.axes(axes).lines[0].marker, Marker::Square);
    EXPECT_TRUE(g.axes(axes).texts.empty());
    // x and y of different lengths are refused with Error.
    EXPECT_THROW(g.plot({0, 1}, {0}, parseLineSpec("")), Error);
}

TEST(Drawing, ParseLineSpec) {
    struct Case {
        const char* spec;
        Color color;
        LineStyle style;
        Marker marker;
    };
    // The cases show that an empty spec gives black, solid and no marker. The order of colour and
    // style does not matter ("--b"). A marker alone gives no line ("s"), while "rs-" asks for a
    // solid line as well.
    const Case cases[] = {
        {"", kBlack, LineStyle::Solid, Marker::None},
        {"r", {1, 0, 0}, LineStyle::Solid, Marker::None},
        {"b--", {0, 0, 1}, LineStyle::Dashed, Marker::None},
        {"--b", {0, 0, 1}, LineStyle::Dashed, Marker::None},
        {"k--", kBlack, LineStyle::Dashed, Marker::None},
        {"g-.", {0, 1, 0}, LineStyle::DashDot, Marker::None},
        {"w", kWhite, LineStyle::Solid, Marker::None},
        {"m:", {1, 0, 1}, LineStyle::Dotted, Marker::None},
        {"s", kBlack, LineStyle::None, Marker::Square},
        {"rs-", {1, 0, 0}, LineStyle::Solid, Marker::Square},
    };
    for (const Case& c : cases) {
        const LineSpec s = parseLineSpec(c.spec);
        EXPECT_EQ(s.color, c.color) << c.spec;
        EXPECT_EQ(s.style, c.style) << c.spec;
        EXPECT_EQ(s.marker, c.marker) << c.spec;
    }
    // Refused: an unknown letter, a valid start followed by junk, and a colour written as a word.
    for (const char* bad : {"x", "b-x", "red"}) EXPECT_THROW(parseLineSpec(bad), Error) << bad;
}

TEST(Drawing, LimitsMustBeFiniteAndIncreasing) {
    Graphics g;
    g.newFigure();
    g.setLimits({0, 10}, {-500, 500});
    // A reference is kept so the same axes can be checked after each failed call below.
    const Axes& a = g.axes(g.currentAxes());
    EXPECT_EQ(a.xlim, (Limits{0, 10}));
    EXPECT_EQ(a.ylim, (Limits{-500, 500}));
    const double nan = std::nan("");
    const std::pair<Limits, Limits> bad[] = {
        {{10, 0}, {0, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {nan, 1}}, {{0, INFINITY}, {0, 1}}};
    for (const auto& [x, y] : bad) {
        EXPECT_THROW(g.setLimits(x, y), Error);
        EXPECT_EQ(a.xlim, (Limits{0, 10})) << "a failed call keeps the old limits";
    }
    g.setLimitsAuto();
    // Automatic limits leave xlim empty rather than holding some value.
    EXPECT_FALSE(a.xlim.has_value());
}

TEST(Images, ScaledMappingSpreadsValuesOverTheColourMap) {
    const std::vector<Color> map = {{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}};
    // 2 rows x 3 columns, row-major; 10 is the lowest, 40 the highest.
    const Image img = scaledImage({10, 19, 21, 25, 31, 40}, 2, 3, map);
    ASSERT_EQ(img.rows, 2u);
    ASSERT_EQ(img.cols, 3u);
    EXPECT_EQ(img.at(0, 0), map[0]);
    EXPECT_EQ(img.at(0, 1), map[0]);  // 0.3 of the way: first third
    EXPECT_EQ(img.at(0, 2), map[1]);  // 0.37
    EXPECT_EQ(img.at(1, 0), map[1]);  // 0.5
    EXPECT_EQ(img.at(1, 1), map[2]);  // 0.7
    EXPECT_EQ(img.at(1, 2), map[2]) << "the highest value takes the last colour";
    // Both values equal means a range of zero, and every cell takes the first colour.
    const Image flat = scaledImage({7, 7}, 1, 2, map);
    EXPECT_EQ(flat.at(0, 1), map[0]) << "equal values take the first colour";
    // Three values cannot fill 2 x 2 cells, so the call throws.
    EXPECT_THROW(scaledImage({1, 2, 3}, 2, 2, map), Error);
}

}  // namespace
}  // namespace kelmodex::graphics
