// Charts of the Qt view: the plot box sits exactly at the axes position,
// hidden axes show only their content, unchanged charts are not rebuilt,
// zoom by mouse, the printed page, and a rendered demo chart to look at.
#include <qcustomplot.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/chartwidget.h"
#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

using graphics::Axes;
using graphics::Font;
using graphics::Units;

// Shared axes with box and grid on and limits 0 to 10 by -500 to 500. Several tests check these
// ranges back after zooms or redraws.
Axes chartAxes(graphics::Rect position, Units units) {
    Axes a;
    a.position = position;
    a.units = units;
    a.box = true;
    a.grid = true;
    a.xlim = graphics::Limits{0, 10};
    a.ylim = graphics::Limits{-500, 500};
    return a;
}

// Each channel must be below 80, so grey anti-aliased edges and coloured pixels do not count as
// ink.
bool isDark(QRgb c) {
    return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Pictures go to KELMODEX_SHOT_DIR when set, so that a person can look at them.
QString shotFolder(QTemporaryDir& fallback) {
    const char* dir = std::getenv("KELMODEX_SHOT_DIR");
    // An unset or empty variable falls back to the temporary folder, which QTemporaryDir removes
    // once it goes out of scope.
    if (dir && *dir) {
        // mkpath creates any missing parent folders as well.
        QDir().mkpath(dir);
        return dir;
    }
    return fallback.path();
}

TEST_F(QtViewTest, PlotBoxIsExactlyTheAxesPosition) {
    addFigure(400, 300);
    Axes pixels = chartAxes({50, 40, 300, 200}, Units::Pixels);
    pixels.tag = "pixels";
    pixels.title = {"Damper Curve Comparison", Font{"times", 10, "normal", "italic"}, true};
    pixels.xlabel = {"Velocity (inches/s)", Font{"times", 10, "normal", "italic"}, true};
    pixels.ylabel = {"Force (lbs)", Font{"times", 10, "normal", "italic"}, true};
    model.addAxes(1, pixels);
    Axes normalized = chartAxes({0.5, 0.5, 0.25, 0.25}, Units::Normalized);
    normalized.tag = "normalized";
    normalized.visible = false;
    model.addAxes(1, normalized);
    view->sync();

    auto* chart = widget<ChartWidget>(1, "pixels");
    ASSERT_NE(chart, nullptr);
    // The axes position counts from 1 and from the bottom, while Qt counts from 0 and from the
    // top. x 50 becomes 49, and the top edge is 300 - 39 - 200 = 61.
    EXPECT_EQ(chart->plotBox(), QRect(49, 300 - 39 - 200, 300, 200));
    // The widget is larger than the plot box so that the title and axis labels fit around it.
    EXPECT_TRUE(chart->geometry().contains(QRect(10, 30, 340, 240)))
        << "labels and title lie outside the box";
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0, 10));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-500, 500));
    // Normalized units scale by the 400 x 300 figure: x 0.5 x 400 = 200, width 100, height 75, top
    // 300 - 150 - 75 = 75. A hidden axes still gets a chart widget with a box.
    EXPECT_EQ(widget<ChartWidget>(1, "normalized")->plotBox(), QRect(200, 75, 100, 75));
}

TEST_F(QtViewTest, HiddenAxesShowsItsTextsButNoBoxOrBackground) {
    addFigure(400, 200);
    for (bool visible : {true, false}) {
        // Both axes have the same size and contents. The hidden one is shifted 200 pixels right so
        // that each half of the picture can be checked on its own.
        Axes a = chartAxes({visible ? 21.0 : 221.0, 51, 160, 100}, Units::Pixels);
        a.visible = visible;
        a.grid = false;
        a.xlim = graphics::Limits{0, 1};
        a.ylim = graphics::Limits{0, 1};
        // "MMMM" in 12-point type leaves plenty of dark pixels for darkInside to count.
        a.texts.push_back({0.1, 0.5, "MMMM", Font{"arial", 12}, graphics::kBlack, "", true});
        model.addAxes(1, a);
    }
    view->sync();
    QTemporaryDir temp;
    const QString file = shotFolder(temp) + "/qt_hidden_axes.png";
    ASSERT_TRUE(view->savePng(1, file.toStdString()));
    const QImage img(file);
    ASSERT_EQ(img.size(), QSize(400, 200));

    // Box of the visible axes: x 20..179, y 50..149; the hidden one 200 to the right.
    auto darkAlong = [&](int x0, int x1, int y) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += isDark(img.pixel(x, y));
        return n;
    };
    // Scans an area well inside a box, rows 60 to 139, so that neither the axis lines nor the
    // edges are counted.
    auto darkInside = [&](int x0) {
        int n = 0;
        for (int y = 60; y < 140; ++y) n += darkAlong(x0 + 10, x0 + 100, y);
        return n;
    };
    // At least 130 of the 141 pixels on the bottom row must be dark, which allows for the grid
    // being off and for tick marks.
    EXPECT_GT(darkAlong(30, 170, 149), 130) << "visible axes: bottom axis line";
    EXPECT_EQ(img.pixel(100, 70), qRgb(255, 255, 255)) << "visible axes: white background";
    EXPECT_EQ(darkAlong(230, 370, 149), 0) << "hidden axes: no axis line";
    EXPECT_EQ(darkAlong(230, 370, 50), 0);
    EXPECT_EQ(QColor(img.pixel(300, 70)), QColor(166, 162, 140)) << "hidden: window shows through";
    // The text must show in the hidden axes as well as in the visible one.
    EXPECT_GT(darkInside(220), 20) << "hidden axes: its text shows";
    EXPECT_GT(darkInside(20), 20);
}

TEST_F(QtViewTest, OnlyChangedChartsAreRebuilt) {
    addFigure(400, 300);
    Axes a = chartAxes({0.1, 0.1, 0.8, 0.8}, Units::Normalized);
    a.tag = "plotwindow";
    a.lines.push_back({{0, 1, 2}, {0, 100, 50}});
    const graphics::ObjectId axes = model.addAxes(1, a);
    // A control in the same figure lets the test change something in the figure other than the
    // chart.
    const graphics::ObjectId label = model.addControl(1, graphics::Control{});
    view->sync();
    auto* chart = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->plottableCount(), 1);
    // A rebuilt plottable starts with an empty name, so this name shows whether the chart was
    // rebuilt or kept.
    chart->plottable(0)->setName("first build");

    model.control(label).string = "another control changed";
    model.touch(1);
    view->sync();
    // Changing only another control and touching the figure leaves the unchanged chart as it was.
    EXPECT_EQ(chart->plottable(0)->name(), "first build");

    // sync still sees the changed axes, so it does not depend on touch alone to find the change.
    model.axes(axes).lines[0].y[1] = 200;  // edited in place, without touch()
    view->sync();
    ASSERT_EQ(chart->plottableCount(), 1);
    auto* graph = qobject_cast<QCPGraph*>(chart->plottable(0));
    // x rises throughout, so the line is drawn as a QCPGraph rather than a QCPCurve.
    ASSERT_NE(graph, nullptr) << "x never turns back: a graph sampled to the pixels";
    EXPECT_EQ(graph->data()->at(1)->value, 200);
    // The new value is in place and the name survives, so the existing graph got new data instead
    // of being replaced.
    EXPECT_EQ(graph->name(), "first build") << "updated in place";
}

TEST_F(QtViewTest, AutomaticLimitsDoNotZoomIntoRoundingNoise) {
    addFigure(400, 300);
    Axes a = chartAxes({0.1, 0.1, 0.8, 0.8}, Units::Normalized);
    a.tag = "plotwindow";
    // Four equal corners: a front share of 50 % but for the last bits.
    a.lines.push_back({{0, 1, 2, 3}, {50, 49.999999999999993, 50.000000000000007, 50}});
    model.addAxes(1, a);
    view->sync();
    auto* chart = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(chart, nullptr);
    EXPECT_LE(chart->yAxis->range().lower, 49);
    EXPECT_GE(chart->yAxis->range().upper, 51);
}

TEST_F(QtViewTest, LogAxesShowAsLogarithmicScalesAndSwitchBack) {
    addFigure(400, 300);
    Axes a = chartAxes({0.1, 0.1, 0.8, 0.8}, Units::Normalized);
    a.tag = "sweep";
    a.xLog = true;
    a.xlim = graphics::Limits{0.5, 30};
    // y is left automatic, so its range comes from the data on a log scale.
    a.ylim.reset();
    // A gain from 3 to 800 over the sweep; the point at 0 Hz cannot be drawn on a log axis and
    // must not pull the automatic limits to 0.
    a.lines.push_back({{0, 0.5, 2, 30}, {1, 3, 800, 20}});
    a.yLog = true;
    const graphics::ObjectId id = model.addAxes(1, a);
    view->sync();
    auto* chart = widget<ChartWidget>(1, "sweep");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->xAxis->scaleType(), QCPAxis::stLogarithmic);
    // The top axis (xAxis2) follows the bottom one onto the log scale.
    EXPECT_EQ(chart->xAxis2->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_FALSE(chart->xAxis->ticker().dynamicCast<QCPAxisTickerLog>().isNull());
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0.5, 30));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(1, 1000)) << "whole decades around 1 to 800";
    // Equal steps in log are equal steps in pixels: 1 to 10 Hz as wide as 3 to 30 Hz.
    const double decade = chart->xAxis->coordToPixel(10) - chart->xAxis->coordToPixel(1);
    EXPECT_GT(decade, 0);
    // 3 to 30 is also a factor of 10, so it must be as wide as 1 to 10, within 0.01 pixel.
    EXPECT_NEAR(chart->xAxis->coordToPixel(30) - chart->xAxis->coordToPixel(3), decade, 0.01);

    // Limits from 0 on a log axis fall back to the automatic range instead of breaking it.
    model.axes(id).ylim = graphics::Limits{0, 100};
    model.touch(1);
    view->sync();
    EXPECT_GT(chart->yAxis->range().lower, 0);

    model.axes(id).xLog = false;
    model.axes(id).yLog = false;
    model.touch(1);
    view->sync();
    EXPECT_EQ(chart->xAxis->scaleType(), QCPAxis::stLinear);
    EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLinear);
    EXPECT_TRUE(chart->xAxis->ticker().dynamicCast<QCPAxisTickerLog>().isNull());
    // Back on linear axes, the stored 0 to 100 limits are valid and are used exactly.
    EXPECT_EQ(chart->yAxis->range(), QCPRange(0, 100));
}

TEST_F(QtViewTest, RedrawsKeepTheLinesOrderAndReuseWhatIsUnchanged) {
    addFigure(400, 300);
    Axes a = chartAxes({0.1, 0.1, 0.8, 0.8}, Units::Normalized);
    a.tag = "plotwindow";
    const graphics::Line compression{{0, 1, 2}, {0, 100, 150}};
    // rebound falls steadily in x, so it becomes a graph with its points sorted by x. Point 0 is
    // (0, 0) and point 2 has value -150.
    const graphics::Line rebound{{2, 1, 0}, {-150, -100, 0}};  // runs backward in x
    // x goes 0, 2, 1, so sorting would change the shape, and the line stays a curve in its own
    // point order.
    const graphics::Line loop{{0, 2, 1}, {0, 50, 100}};        // turns back: a curve
    a.lines = {compression, rebound, loop};
    const graphics::ObjectId axes = model.addAxes(1, a);
    view->sync();
    auto* chart = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->plottableCount(), 3);
    auto* reversed = qobject_cast<QCPGraph*>(chart->plottable(1));
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->data()->at(0)->key, 0);
    EXPECT_EQ(reversed->data()->at(0)->value, 0);
    EXPECT_EQ(reversed->data()->at(2)->value, -150);
    auto* curve = qobject_cast<QCPCurve*>(chart->plottable(2));
    ASSERT_NE(curve, nullptr) << "a line that turns back keeps its point order";
    EXPECT_EQ(curve->data()->at(1)->key, 2);
    // The names mark each plottable, so that after the next syncs it shows which ones were kept
    // and which were made anew.
    for (int i = 0; i < 3; ++i) chart->plottable(i)->setName(QString::number(i));

    // New limits (Rescale): every line keeps its plottable.
    model.axes(axes).ylim = graphics::Limits{-600, 600};
    view->sync();
    ASSERT_EQ(chart->plottableCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chart->plottable(i)->name(), QString::number(i));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-600, 600));

    // A curve that becomes a graph is made anew, and so is everything after
    // it, so later lines still lie on top.
    model.axes(axes).lines[1] = loop;
    // A fourth line is appended, and as a new plottable it also has an empty name.
    model.axes(axes).lines.push_back(compression);
    view->sync();
    ASSERT_EQ(chart->plottableCount(), 4);
    EXPECT_EQ(chart->plottable(0)->name(), "0");
    EXPECT_NE(qobject_cast<QCPCurve*>(chart->plottable(1)), nullptr);
    EXPECT_NE(qobject_cast<QCPCurve*>(chart->plottable(2)), nullptr);
    EXPECT_NE(qobject_cast<QCPGraph*>(chart->plottable(3)), nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(chart->plottable(i)->name(), "") << i;

    // Fewer lines: the rest go; a redraw after a zoom by mouse shows the
    // axes' limits again.
    chart->xAxis->setRange(2, 3);
    model.axes(axes).lines.resize(1);
    view->sync();
    EXPECT_EQ(chart->plottableCount(), 1);
    EXPECT_EQ(chart->plottable(0)->name(), "0");
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0, 10));
}

TEST_F(QtViewTest, DraggingZoomsAndDoubleClickReturnsToTheLimits) {
    // zoom set on the figure turns on mouse zoom for its charts.
    addFigure(400, 300).zoom = true;
    Axes a = chartAxes({51, 51, 300, 200}, Units::Pixels);
    a.tag = "plotwindow";
    model.addAxes(1, a);
    view->sync();
    // Pending events are processed first, so the chart is laid out before its axis rectangle is
    // read.
    QCoreApplication::processEvents();
    auto* chart = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(chart, nullptr);
    const QRect box = chart->axisRect()->rect();
    // The drag runs from 30 pixels inside the top-left corner to the centre of the 300-pixel-wide
    // box.
    const QPoint from = box.topLeft() + QPoint(30, 30), to = box.center();
    // The right button opens the menu and starts no zoom rectangle, which the menu would
    // leave on the chart as a dot.
    QTest::mousePress(chart, Qt::RightButton, {}, from);
    EXPECT_FALSE(chart->selectionRect()->isActive());
    QTest::mouseRelease(chart, Qt::RightButton, {}, from);
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    EXPECT_TRUE(chart->selectionRect()->isActive());
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    // The drag covers 120 of 300 pixels, about 4 of the 10 units, so the new x range must be
    // narrower than 6.
    EXPECT_LT(chart->xAxis->range().size(), 6);
    EXPECT_EQ(chart->xAxis2->range(), chart->xAxis->range()) << "the box follows the zoom";

    // A double-click returns both axes to the stored limits of the axes.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, box.center());
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0, 10));
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-500, 500));
}

// Builds a sample figure in points with A4 landscape paper settings, a chart with five styled
// curves, a hidden axes of square markers and captions, and a text control. The PNG and PDF tests
// both use it.
graphics::Figure& demoFigure(graphics::Graphics& model) {
    graphics::Figure& f = model.newFigure();
    f.name = "Damper Curve Comparison";
    f.units = Units::Points;
    f.position = {150, 75, 600, 450};
    f.resizable = false;
    f.color = kBeige;
    f.paper = {"A4", "landscape", "normalized", {0, 0, 0.90909, 1}};
    const Font label{"times", 10, "normal", "italic"};
    Axes a =
        chartAxes({0.06770833333, 0.1048218029, 0.6497395833, 0.8301886792}, Units::Normalized);
    a.tag = "plotwindow";
    a.title = {"Damper Curve Comparison", label, true};
    a.xlabel = {"Velocity (inches/s)", label, true};
    a.ylabel = {"Force (lbs)", label, true};
    // 101 points with v from 0 to 10 in steps of 0.1. At v = 10 the value is 800 / 3.5 + 40, about
    // 268.6, times gain, so gain 1.3 reaches about 349 and stays inside -500 to 500.
    auto curve = [](double gain, double sign) {
        graphics::Line line;
        for (int i = 0; i <= 100; ++i) {
            const double v = i * 0.1;
            line.x.push_back(v);
            line.y.push_back(sign * gain * (80 * v / (1 + 0.25 * v) + 4 * v));
        }
        return line;
    };
    // Only colour and style are taken from the spec. Any marker in it is ignored.
    auto styled = [](graphics::Line l, const char* spec) {
        const graphics::LineSpec s = graphics::parseLineSpec(spec);
        l.color = s.color;
        l.style = s.style;
        return l;
    };
    a.lines.push_back(styled(curve(1.0, 1), "b-"));
    a.lines.push_back(styled(curve(1.0, -1), "b-"));
    a.lines.push_back(styled(curve(0.7, 1), "r--"));
    a.lines.push_back(styled(curve(0.7, -1), "r--"));
    a.lines.push_back(styled(curve(1.3, 1), "k-."));
    a.texts.push_back({5, 440, "Compression", Font{"times", 8, "normal", "italic"},
                       graphics::kBlack, "plotwindowText1", true});
    model.addAxes(f.number, a);

    // With limits 0 to 1, item i's marker sits at y = 1.04 - 0.06 i (0.98, 0.92, 0.86), its name
    // at the same height and its second caption 0.02 lower.
    Axes id = chartAxes({0.73, 0.105, 0.25, 0.83}, Units::Normalized);
    id.tag = "ID";
    id.visible = false;
    id.xlim = graphics::Limits{0, 1};
    id.ylim = graphics::Limits{0, 1};
    const graphics::Color colors[] = {{0, 0, 1}, {1, 0.023529412, 0}, {0, 0, 0}};
    const char* names[] = {"Overlay one", "Overlay two", "Overlay three"};
    for (int i = 1; i <= 3; ++i) {
        graphics::Line marker;
        marker.x = {0.05};
        marker.y = {1.04 - 0.06 * i};
        marker.style = graphics::LineStyle::None;
        marker.marker = graphics::Marker::Square;
        marker.markerFace = marker.markerEdge = colors[i - 1];
        id.lines.push_back(marker);
        id.texts.push_back(
            {0.1, 1.04 - 0.06 * i, names[i - 1], Font{"times", 7}, graphics::kBlack, "", true});
        id.texts.push_back(
            {0.1, 1.02 - 0.06 * i, "LSC 21 HSC 31", Font{"times", 7}, graphics::kBlack, "", true});
    }
    model.addAxes(f.number, id);

    graphics::Control marker;
    marker.style = graphics::ControlStyle::Text;
    marker.tag = "StaticText1";
    marker.string = "Compression";
    marker.units = Units::Normalized;
    marker.position = {0.07552083333, 0.8867924528, 0.08203125, 0.03144654088};
    marker.background = graphics::kWhite;
    marker.font = Font{"times", 0, "normal", "italic"};
    marker.align = graphics::Align::Left;
    model.addControl(f.number, marker);
    return f;
}

TEST_F(QtViewTest, RendersDemoChart) {
    const graphics::Figure& f = demoFigure(model);
    view->sync();
    QTemporaryDir temp;
    const QString png = shotFolder(temp) + "/qt_demo_chart.png";
    ASSERT_TRUE(view->savePng(f.number, png.toStdString()));
    const QImage img(png);
    EXPECT_EQ(img.size(), QSize(800, 600)) << "600 x 450 points at 96 dpi";
    EXPECT_GT(QFile(png).size(), 0);
    // Lets an outside tool (import -window root under Xvfb) capture the real window.
    if (const char* hold = std::getenv("KELMODEX_SHOT_HOLD_MS")) QTest::qWait(std::atoi(hold));
}

TEST_F(QtViewTest, RendersDemoControls) {
    // A strip of the main window: bands, labels, pop-ups, edit boxes, buttons,
    // check and radio boxes, and a logo image in a hidden axes.
    graphics::Figure& f = addFigure(388, 200);
    const graphics::Color blue{0, 0.3529411765, 0.6705882353};
    const graphics::Color orange{0.9725490196, 0.7450980392, 0.1725490196};
    const graphics::Color grey{0.9411764706, 0.9411764706, 0.9411764706};
    // Controls get beige backgrounds, blue text and arial by default. Edit boxes and pop-up menus
    // instead get white and black and an empty font name.
    auto add = [&](graphics::ControlStyle style, std::string text, graphics::Rect pos) {
        graphics::Control c;
        c.style = style;
        c.string = std::move(text);
        c.position = pos;
        c.background = kBeige;
        c.foreground = blue;
        c.font.name = "arial";
        if (style == graphics::ControlStyle::Edit || style == graphics::ControlStyle::PopupMenu) {
            c.background = graphics::kWhite;
            c.foreground = graphics::kBlack;
            c.font.name.clear();
        }
        // Each returned pointer is used only before the next add, so none is relied on after later
        // insertions.
        return &model.control(model.addControl(f.number, c));
    };
    using S = graphics::ControlStyle;
    // x -23 starts the banner to the left of the figure, so it runs past the left edge.
    auto* kelmo = add(S::Text, "KELMO", {-23, 160, 417, 37});
    kelmo->background = graphics::kBlack;
    kelmo->foreground = grey;
    kelmo->font = Font{"arial", 24, "bold", "italic"};
    // This frame alone is placed in points. The others use the figure's default units.
    add(S::Frame, "", {-4.5, 112, 306.75, 3})->units = Units::Points;
    // f.children.back() is the frame just added, because addControl appends to the figure's
    // children.
    model.control(f.children.back()).background = orange;
    model.control(f.children.back()).border = orange;
    auto* valve = add(S::Text, "Compression", {95, 125, 90, 19});
    valve->font = Font{"arial", 10, "demi", "italic"};
    valve->align = graphics::Align::Right;
    auto* popup = add(S::PopupMenu, "", {120, 100, 67, 19});
    popup->items = {"21", "22"};
    // value 1 picks the first of the two items here, and 1 on the check and radio boxes below
    // marks them as set.
    popup->value = 1;
    add(S::PushButton, "LSC", {88, 100, 30, 17})->tooltip = "Click to scan low speed compression";
    add(S::Frame, "", {90, 70, 205, 18})->border = blue;
    auto* hint = add(S::Text, "Hold cursor over buttons for instructions", {92, 72, 202, 14});
    hint->font = Font{"times", 0, "light", "italic"};
    add(S::Text, "Piston", {45, 45, 116, 17})->align = graphics::Align::Right;
    add(S::Edit, "40", {168, 45, 49, 19});
    add(S::PushButton, "Update #     ", {220, 45, 100, 17})->align = graphics::Align::Left;
    add(S::Edit, "1", {297, 45, 23, 17});
    add(S::CheckBox, "", {330, 48, 14, 13})->value = 1;
    add(S::RadioButton, "", {350, 48, 14, 13})->value = 1;
    add(S::RadioButton, "", {365, 48, 14, 13});
    auto* exit = add(S::PushButton, "EXIT", {336, 1, 53, 19});
    exit->background = graphics::kBlack;
    exit->foreground = orange;
    exit->font = Font{"arial", 9, "demi"};
    Axes logo;
    logo.position = {138, 8, 115, 30};
    logo.units = Units::Pixels;
    logo.visible = false;
    // With y reversed, image row 0 is drawn at the top, which the colour checks below depend on.
    logo.yReversed = true;
    // Limits from 0.5 to 115.5 centre each of the 115 columns on a whole number, one pixel each in
    // the 115-pixel-wide box, and likewise for the 30 rows.
    logo.xlim = graphics::Limits{0.5, 115.5};
    logo.ylim = graphics::Limits{0.5, 30.5};
    graphics::Image img;
    img.rows = 30;
    img.cols = 115;
    for (std::size_t r = 0; r < img.rows; ++r) {
        for (std::size_t c = 0; c < img.cols; ++c) {
            // Red on top fading to blue, so a flipped picture shows.
            img.pixels.push_back({1.0 - r / 29.0, 0.2, r / 29.0});
        }
    }
    logo.image = img;
    model.addAxes(f.number, logo);
    view->sync();
    QTemporaryDir temp;
    const QString png = shotFolder(temp) + "/qt_demo_controls.png";
    ASSERT_TRUE(view->savePng(f.number, png.toStdString()));
    const QImage shot(png);
    // Logo box: x 137..251, rows 200-7-30 = 163 .. 192; row 0 (red) on top.
    EXPECT_GT(qRed(shot.pixel(190, 164)), 200);
    EXPECT_GT(qBlue(shot.pixel(190, 191)), 200);
    // EXIT starts at x 336 (0-based 335) and is 53 wide, so it reaches column 387. The pixel two
    // in from the bottom-right corner is therefore black.
    EXPECT_EQ(QColor(shot.pixel(388 - 2, 200 - 2)), QColor(0, 0, 0)) << "EXIT reaches the corner";
}

TEST_F(QtViewTest, FullChartRedrawsQuickly) {
    // Fourteen overlays of two 5000-point branches, the most the chart holds.
    addFigure(800, 600);
    Axes a = chartAxes({0.07, 0.1, 0.65, 0.83}, Units::Normalized);
    a.tag = "plotwindow";
    for (int overlay = 0; overlay < 14; ++overlay) {
        for (double sign : {1.0, -1.0}) {
            graphics::Line line;
            for (int i = 0; i < 5000; ++i) {
                // 5000 points from 0 to 10 per branch. 14 overlays x 2 branches gives the 140000
                // points in the message below.
                const double v = 10.0 * i / 4999;
                line.x.push_back(v);
                // The 1 % sine ripple makes neighbouring points differ, so the data cannot be
                // thinned to a smooth curve.
                line.y.push_back(sign * (20 + 10 * overlay) * std::sqrt(v) *
                                 (1 + 0.01 * std::sin(i)));
            }
            a.lines.push_back(std::move(line));
        }
    }
    const graphics::ObjectId axes = model.addAxes(1, a);
    view->sync();
    QCoreApplication::processEvents();
    auto* chart = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(chart, nullptr);
    QElapsedTimer clock;
    clock.start();
    // Changing one point is enough to make sync rebuild this chart.
    model.axes(axes).lines[0].y[0] = 1;  // a changed overlay: rebuild and redraw
    view->sync();
    // rpImmediateRefresh draws at once, so the drawing time falls inside the timed span.
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const qint64 ms = clock.elapsed();
    std::printf("rebuild and redraw of 140000 points: %lld ms\n", static_cast<long long>(ms));
    // A bound against a redraw that never ends (or redraws point by point), far above what a
    // loaded machine or a sanitizer build takes; the speed itself is measured by view_bench
    // (BM_RedrawFourteenOverlaysFrame).
    EXPECT_LT(ms, 30000);
}

TEST_F(QtViewTest, PrintedPageIsVectorLandscapeA4) {
    const graphics::Figure& f = demoFigure(model);
    view->sync();
    QTemporaryDir temp;
    const QString pdf = shotFolder(temp) + "/qt_demo_chart.pdf";
    ASSERT_TRUE(view->savePdf(f.number, pdf.toStdString()));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(
        QRegularExpression(R"(/MediaBox \[0 0 842(\.0*)? 595(\.0*)?\])").match(bytes).hasMatch())
        << "A4 landscape in points";
    // An embedded font file means the text was written as text.
    EXPECT_TRUE(bytes.contains("/FontFile")) << "text kept as text, not pixels";
    EXPECT_FALSE(bytes.contains("/Subtype /Image")) << "no picture of the window";
}

}  // namespace
}  // namespace kelmodex::qtui::test
