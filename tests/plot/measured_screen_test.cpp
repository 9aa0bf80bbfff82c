// Three measured runs over a computed curve with their % differences at the speed points, as
// Qt draws the chart: each run's line shows in its own colour and the labels stand in the
// picture. The picture is measured_chart.png in shotDir(); on a real display
// (QT_QPA_PLATFORM=xcb under Xvfb) KELMODEX_SHOT_HOLD_MS keeps the windows up that long.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "app/headless.h"
#include "platform/qt/qtstyle.h"
#include "platform/qt/qtview.h"
#include "plot/curvetable.h"
#include "plot/measuredlist.h"
#include "plot/measuredwindow.h"
#include "plot/plotfunctionmk2.h"
#include "tests/support/checked_services.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "measuredchart";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(MeasuredChartScreen, ThreeRunsInTheirOwnColoursWithTheDifferenceLabels) {
    qtApp();
    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    testing::plotSetups(app, {{4, 11, 21, 15, 25}});
    app.gfx.findControl(core::kMainWindow, "holdroehrig")->value = 1;

    // Three runs about the computed curve, at every sixth of its points, as a rig's peak
    // velocities would stand.
    const std::vector<plot::ChartBranch> computed = plot::chartBranches(app.state, app.state, false);
    ASSERT_EQ(computed.size(), 2u);
    const struct {
        const char* label;
        double scale, bend;
    } runs[] = {{"Run 1 cold", 1.08, 0.10}, {"Run 2", 0.97, 0.0}, {"Run 3 hot", 0.86, -0.08}};
    for (const auto& r : runs) {
        core::MeasuredCurve c;
        c.kind = core::MeasuredKind::DynoRun;
        c.label = r.label;
        c.units = model::Units::US;
        for (std::size_t branch = 0; branch < 2; ++branch) {
            const plot::ChartBranch& b = computed[branch];
            core::Row& v = branch == 0 ? c.compressionVelocity : c.reboundVelocity;
            core::Row& f = branch == 0 ? c.compressionForce : c.reboundForce;
            for (std::size_t i = 0; i < b.velocity.size(); i += 6) {
                const double x = std::abs(b.velocity[i]);
                v.push_back(x);
                f.push_back(b.force[i] * r.scale * (1 + r.bend * x / (1 + x)));
            }
        }
        plot::addMeasuredCurve(app, c);
    }
    plot::setSpeedDifferences(app, "1", true);
    view.sync();

    std::size_t labels = 0;
    for (const graphics::TextItem& t : app.gfx.axes(app.state.plothandle).texts) {
        if (t.tag == "speeddifference") ++labels;
    }
    EXPECT_EQ(labels, 3u * 2u * 4u) << "three runs, two branches, four speed points";

    if (QGuiApplication::platformName() == "xcb") {
        const char* hold = std::getenv("KELMODEX_SHOT_HOLD_MS");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (hold ? std::atoi(hold) : 300)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    const fs::path png = testing::shotDir() / "measured_chart.png";
    view.services().saveFigureImage(core::kChartWindow, {false, png.string(), "png", 1120, 840});
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // Each run's colour shows in the picture (near it: the lines are smoothed at their edges).
    for (const core::MeasuredCurve& c : app.state.measured) {
        const QColor want = qtui::toQColor(plot::measuredLine(c).color);
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (std::abs(p.red() - want.red()) + std::abs(p.green() - want.green()) +
                        std::abs(p.blue() - want.blue()) < 60) {
                    ++pixels;
                }
            }
        }
        EXPECT_GT(pixels, 50) << c.label << " not drawn in " << png;
    }
}

}  // namespace
}  // namespace kelmodex
