// Where windows go on a screen, which windows an action brings up, and line
// labels that stay inside the chart and never overlap, at any zoom.
#include <qcustomplot.h>

#include <QPointer>
#include <QScreen>
#include <QtTest/QTest>
#include <cmath>
#include <random>

#include "platform/qt/chartwidget.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/geometry.h"
#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

bool inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A window with its frame inside the free part of 1366x768 and 1920x1080
// screens (a panel along the bottom or the top): moved in, shrunk only where
// it is larger than the room, left alone where it fits.
TEST(FitInside, KeepsEveryWindowAndItsFrameInsideTheFreeScreen) {
    const FrameMargins frame{4, 30, 4, 4};
    const PixelRect small{0, 0, 1366, 740};      // 1366x768, 28-pixel panel at the bottom
    const PixelRect smallTop{0, 28, 1366, 740};  // the same panel at the top
    const PixelRect large{0, 0, 1920, 1050};     // 1920x1080, 30-pixel panel
    struct Case {
        const char* what;
        PixelRect place, free, fitted;
    };
    const Case cases[] = {
        {"main window fits", {322, 92, 388, 622}, small, {322, 92, 388, 622}},
        {"Curve numbers at 1920 moves left", {723, 100, 1500, 700}, large, {416, 100, 1500, 700}},
        {"Curve numbers at 1366 shrinks", {723, 100, 1500, 700}, small, {4, 36, 1358, 700}},
        {"too tall for 768", {100, 50, 600, 900}, small, {100, 30, 600, 706}},
        {"under a top panel", {100, 0, 600, 400}, smallTop, {100, 58, 600, 400}},
        {"off the left and bottom", {-300, 700, 500, 300}, small, {4, 436, 500, 300}},
        {"larger than both ways", {0, 0, 4000, 3000}, large, {4, 30, 1912, 1016}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelRect got = fitInside(c.place, c.free, frame);
        EXPECT_EQ(got, c.fitted) << got.x << "," << got.y << " " << got.width << "x" << got.height;
        const PixelRect withFrame{got.x - frame.left, got.y - frame.top,
                                  got.width + frame.left + frame.right,
                                  got.height + frame.top + frame.bottom};
        EXPECT_TRUE(inside(withFrame, c.free));
    }
}

TEST(FitInside, RandomPlacesAlwaysEndInsideAndNeverGrow) {
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pos(-3000, 3000), size(1, 4000), margin(0, 40);
    for (int k = 0; k < 2000; ++k) {
        const PixelRect free{pos(rng) / 10, pos(rng) / 10, 800 + size(rng) / 2, 600 + size(rng) / 4};
        const FrameMargins frame{margin(rng), margin(rng), margin(rng), margin(rng)};
        const PixelRect place{pos(rng), pos(rng), size(rng), size(rng)};
        const PixelRect got = fitInside(place, free, frame);
        const PixelRect withFrame{got.x - frame.left, got.y - frame.top,
                                  got.width + frame.left + frame.right,
                                  got.height + frame.top + frame.bottom};
        ASSERT_TRUE(inside(withFrame, free)) << "seed " << seed;
        ASSERT_LE(got.width, place.width) << "seed " << seed;
        ASSERT_LE(got.height, place.height) << "seed " << seed;
        if (inside(PixelRect{place.x - frame.left, place.y - frame.top,
                             place.width + frame.left + frame.right,
                             place.height + frame.top + frame.bottom},
                   free)) {
            ASSERT_EQ(got, place) << "seed " << seed;  // a window that fits stays put
        }
    }
}

// 1 main window, 2 chart (the backdrops), 5 Curve numbers, 6 designer, 7 a window an
// action opens.
TEST(RaiseOrder, TheWindowClickedStaysOverTheMainWindowAndTheChart) {
    struct Case {
        const char* what;
        std::vector<int> open, raised, opened;
        int origin;
        std::vector<int> order;  // back to front; the last gets the focus
    };
    const Case cases[] = {
        {"Show ticks in Curve numbers", {1, 2, 5}, {2, 1}, {}, 5, {1, 2, 5}},
        {"Plot this stack in the designer", {2, 5, 1, 6}, {2, 1}, {}, 6, {2, 1, 6}},
        {"Plot in the main window", {5, 6, 2, 1}, {2, 1}, {}, 1, {2, 1}},
        {"an action that raised nothing", {1, 2, 5}, {}, {}, 5, {5}},
        {"a window opened from Curve numbers", {1, 2, 5, 7}, {2, 1, 7}, {7}, 5, {1, 2, 5, 7}},
        {"the designer opened from the main window", {2, 1, 6}, {2, 1, 6}, {6}, 1, {2, 1, 6}},
        {"no action: the model's order", {5, 2, 1}, {1}, {}, 0, {5, 2, 1}},
        {"the clicked window closed itself", {2, 1}, {2, 1}, {}, 5, {2, 1}},
        {"Curve numbers asked for again from the chart's menu", {1, 2, 5}, {5}, {}, 2, {2, 5}},
        {"a main-window button that brings Curve numbers up", {2, 5, 1}, {5, 1}, {}, 1, {5, 1}},
    };
    const std::vector<int> backdrops = {1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> order = raiseOrder(c.open, c.raised, c.opened, c.origin, backdrops);
        EXPECT_EQ(order, c.order);
        if (c.origin != 0 && c.origin != 1 && !order.empty() &&
            std::find(c.open.begin(), c.open.end(), c.origin) != c.open.end()) {
            // The main window never comes over the window that was clicked.
            const auto main = std::find(order.begin(), order.end(), 1);
            const auto clicked = std::find(order.begin(), order.end(), c.origin);
            EXPECT_TRUE(main == order.end() || main < clicked);
        }
    }
}

TEST(LabelRect, StaysInsideTheBoxBesideItsPoint) {
    const QRectF box(50, 20, 300, 200);
    const QSizeF size(20, 10);
    struct Case {
        const char* what;
        QPointF at;
        QRectF rect;
    };
    const Case cases[] = {
        {"room on the right, above the line", {100, 100}, {102, 88, 20, 10}},
        {"at the right edge: to the left", {350, 100}, {328, 88, 20, 10}},
        {"at the top edge: below", {100, 20}, {102, 22, 20, 10}},
        {"just under the top edge: below, inside", {100, 25}, {102, 27, 20, 10}},
        {"at the bottom right corner", {350, 220}, {328, 208, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labelRect(c.at, size, box), c.rect);
    }
    EXPECT_TRUE(labelRect({100, 100}, QSizeF(400, 10), box).isEmpty());
}

graphics::Axes scanAxes(int curves, double spread) {
    graphics::Axes a;
    a.position = {0.1, 0.1, 0.8, 0.8};
    a.units = graphics::Units::Normalized;
    a.box = true;
    a.xlim = graphics::Limits{0, 10};
    a.ylim = graphics::Limits{-500, 500};
    // A fan of curves that meet at the origin and part towards high speed,
    // reaching far past the limits, as a scan draws them.
    for (int k = 0; k < curves; ++k) {
        graphics::Line line;
        for (int i = 0; i <= 400; ++i) {
            const double v = 0.25 * i;
            line.x.push_back(v);
            line.y.push_back((40 + spread * k) * v);
        }
        a.lines.push_back(line);
        graphics::TextItem t;
        t.string = std::to_string(k + 1);
        t.font = {"arial", 7};
        t.labels = k;
        t.x = line.x.back();
        t.y = line.y.back();
        a.texts.push_back(t);
    }
    return a;
}

// At the start-up limits, zoomed out (where the curves bunch) and zoomed in,
// every shown label lies inside the plot box, on its own, next to a point of
// its curve; none overlaps another, and not all are left out.
TEST_F(QtViewTest, LineLabelsStayInsideTheChartAndNeverOverlapAtAnyZoom) {
    addFigure(600, 450);
    graphics::Axes a = scanAxes(10, 1.5);
    a.tag = "chart";
    model.addAxes(1, a);
    view->sync();
    auto* chart = widget<ChartWidget>(1, "chart");
    ASSERT_NE(chart, nullptr);
    struct Zoom {
        const char* what;
        QCPRange x, y;
    };
    const Zoom zooms[] = {
        {"start-up limits", {0, 10}, {-500, 500}},
        {"zoomed out", {0, 200}, {-2000, 12000}},
        {"zoomed in", {2, 3}, {60, 200}},
        {"far out", {0, 5000}, {-1e5, 1e5}},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.what);
        chart->xAxis->setRange(z.x);
        chart->yAxis->setRange(z.y);
        chart->replot();
        const QRectF box = chart->axisRect()->rect();
        std::vector<QRectF> shown;
        for (int i = 0; i < chart->itemCount(); ++i) {
            auto* text = qobject_cast<QCPItemText*>(chart->item(i));
            if (!text || !text->visible()) continue;
            const QRectF r(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
            EXPECT_TRUE(box.contains(r)) << text->text().toStdString();
            for (const QRectF& other : shown) {
                EXPECT_FALSE(other.intersects(r)) << text->text().toStdString();
            }
            shown.push_back(r);
        }
        EXPECT_GE(shown.size(), 1u);
    }
}

// An error quoting a huge name (a valve of 100,000 characters) opens a box
// that fits the screen: the text keeps its start and end and wraps.
TEST(ErrorBox, AHugeNameInTheMessageDoesNotSizeTheBox) {
    application();
    const std::string name(100000, 'W');
    const std::string message = "The valve \"" + name + "\" cannot be saved: rename it.";
    const QString shown = messageForBox(message);
    EXPECT_LT(shown.size(), 1400);
    EXPECT_TRUE(shown.startsWith("The valve \"WWW"));
    EXPECT_TRUE(shown.endsWith("cannot be saved: rename it."));
    QPointer<QWidget> box = showErrorBox(message, nullptr);
    ASSERT_TRUE(box);
    QCoreApplication::processEvents();
    const QRect free = box->screen()->availableGeometry();
    EXPECT_LE(box->width(), free.width());
    EXPECT_LE(box->height(), free.height());
    delete box.data();
    // Short messages are left as they are.
    EXPECT_EQ(messageForBox("Piston diameter 12 must be larger than the external shaft 12"),
              QString("Piston diameter 12 must be larger than the external shaft 12"));
}

}  // namespace
}  // namespace kelmodex::qtui::test
