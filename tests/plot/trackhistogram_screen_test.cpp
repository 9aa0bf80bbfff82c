// The track histogram of the sample log as Qt draws it under four curves: the filled bars show in the chart's
// PNG picture above and below the zero line, and the vector picture (SVG, drawn as printing
// draws) fills them too. Pictures in shotDir(); on a real display (QT_QPA_PLATFORM=xcb under
// Xvfb) KELMODEX_SHOT_HOLD_MS keeps the windows up that long for a photograph of the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless.h"
#include "core/tracklog.h"
#include "platform/qt/chartwidget.h"
#include "platform/qt/qtstyle.h"
#include "platform/qt/qtview.h"
#include "plot/plotfunctionmk2.h"
#include "plot/trackhistogram.h"
#include "tests/support/checked_services.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

// One application for the tests of this program.
QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "trackchart";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(TrackChartScreen, FilledBarsUnderFourCurvesInPngAndVectorPictures) {
    qtApp();

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    testing::plotSetups(
        app, {{1, 21, 31, 21, 31}, {4, 11, 21, 15, 25}, {9, 31, 41, 26, 36}, {16, 6, 11, 11, 16}});
    // The shipped sample: a simulated lap of the four dampers.
    app.state.log = core::readTrackLog(fs::path(KELMODEX_SOURCE_DATA) / "data" / "track_sample.csv",
                                       {"Damper Pos FL", "Damper Pos FR"});
    app.state.cornerChannels = {"Damper Pos FL", "Damper Pos FR", "", ""};
    app.state.showOnChart = true;
    plot::redrawChart(app);
    view.sync();

    const fs::path dir = testing::shotDir();
    if (QGuiApplication::platformName() == "xcb") {
        const char* hold = std::getenv("KELMODEX_SHOT_HOLD_MS");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (hold ? std::atoi(hold) : 300)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    const fs::path png = dir / "chart_histogram.png";
    const fs::path svg = dir / "chart_histogram.svg";
    view.services().saveFigureImage(core::kChartWindow, {false, png.string(), "png", 1120, 840});
    view.services().saveFigureImage(core::kChartWindow, {false, svg.string(), "svg", 0, 0});

    // Bar pixels above and below the zero force line (the chart's middle row).
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    const QRgb bar = qtui::toQColor(plot::kTrackBarColor).rgb();
    // The force limits are symmetric by default: the zero line lies near the picture's middle.
    int above = 0, below = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (bar & 0xffffff)) {
                (y < image.height() / 2 ? above : below) += 1;
            }
        }
    }
    EXPECT_GT(above, 5000) << "no compression bars in " << png;
    EXPECT_GT(below, 5000) << "no rebound bars in " << png;

    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    const std::string fill = qtui::toQColor(plot::kTrackBarColor).name().toStdString();
    EXPECT_NE(text.str().find("fill=\"" + fill + "\""), std::string::npos)
        << "no bar filled with " << fill << " in " << svg;
}

// A line's fill is shown as the brush of its plottable, and a change of the fill alone
// reaches the chart (an unchanged line keeps its plottable as it was).
TEST(TrackChartScreen, AChangedFillReachesTheChart) {
    qtApp();
    qtui::ChartWidget chart(nullptr);
    graphics::Axes axes;
    axes.xlim = graphics::Limits{0, 10};
    axes.ylim = graphics::Limits{-5, 5};
    graphics::Line stairs;
    stairs.x = {0, 0, 1, 1, 2, 2};
    stairs.y = {0, 3, 3, 1, 1, 0};
    stairs.color = plot::kTrackBarColor;
    graphics::Line turning;  // runs back in x: no area down to y = 0
    turning.x = {0, 2, 1};
    turning.y = {1, 2, 3};
    turning.fill = graphics::kBlack;
    const QSize area(400, 300);
    struct Case {
        std::optional<graphics::Color> fill;
        Qt::BrushStyle style;
    };
    const Case cases[] = {{graphics::Color{0.8, 0.86, 0.94}, Qt::SolidPattern},
                          {std::nullopt, Qt::NoBrush},
                          {graphics::kBlack, Qt::SolidPattern}};
    for (const Case& c : cases) {
        stairs.fill = c.fill;
        axes.lines = {stairs, turning};
        chart.showAxes(axes, false, area);
        ASSERT_EQ(chart.plottableCount(), 2);
        auto* graph = qobject_cast<QCPGraph*>(chart.plottable(0));
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->brush().style(), c.style);
        if (c.fill) {
            EXPECT_EQ(graph->brush().color(), qtui::toQColor(*c.fill));
        }
        EXPECT_EQ(chart.plottable(1)->brush().style(), Qt::NoBrush);
    }
}

}  // namespace
}  // namespace kelmodex
