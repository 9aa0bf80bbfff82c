// The Curve numbers window as Qt draws it: four overlays, an imported curve, a baseline, mass
// and rate (pictures in shotDir(); docs/screenshots/curve_numbers.png is made from them).
// On a real display (QT_QPA_PLATFORM=xcb under Xvfb, with or without a window manager) it
// also checks the window's frame against the screen's free area and, with
// KELMODEX_SHOT_HOLD_MS set, photographs the whole screen after that many milliseconds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "plot/curvenumberswindow.h"
#include "tests/support/checked_services.h"
#include "tests/support/folders.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

TEST(CurveNumbersScreen, FourOverlaysAnImportABaselineAndDampingRatios) {
    int argc = 1;
    char name[] = "curvenumbers";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    const bool realScreen = QGuiApplication::platformName() == "xcb";
    // Without a real screen, the one the window is laid out for is 1920 x 1080.
    scripted.screen =
        realScreen ? view.services().screenArea() : graphics::ScreenArea{1, 1, 1920, 1080};
    testing::plotSetups(
        app, {{1, 21, 31, 21, 31}, {4, 11, 21, 15, 25}, {9, 31, 41, 26, 36}, {16, 6, 11, 11, 16}});
    // A measured curve: a firm low-speed part, a knee near 3 inches/s.
    const testing::ScratchFolder scratch("numbers-shot");
    const fs::path& folder = scratch.path();
    {
        std::ofstream f(folder / "measured.txt");
        for (int i = 0; i <= 60; ++i) {
            const double v = i * 0.25;
            const double c = v <= 3 ? 60 * v : 180 + 14 * (v - 3);
            const double r = v <= 2.5 ? 55 * v : 137.5 + 11 * (v - 2.5);
            f << v << '\t' << c << '\t' << -r << '\n';
        }
    }
    scripted.nextOpen = {false, "measured.txt", folder.string() + "/"};
    app.gfx.selectFigure(1);
    app.gfx.findControl("holdimport")->value = 1;
    core::kelmodex_processor(app, "import");

    const int n = plot::openCurveNumbers(app);
    graphics::Control* base = app.gfx.findControl(n, "baseline");
    const auto it = std::find(base->items.begin(), base->items.end(), "1 compression");
    ASSERT_NE(it, base->items.end());
    base->value = static_cast<double>(it - base->items.begin() + 1);
    app.gfx.findControl(n, "mass")->string = "700";
    app.gfx.findControl(n, "rate")->string = "150";
    app.gfx.findControl(n, "rate")->onClick();
    ASSERT_NE(app.gfx.findControl(n, "header")->string.find("\xce\xb6_LS"), std::string::npos);
    ASSERT_NE(app.gfx.findControl(n, "row9")->string.find("Imported"), std::string::npos);

    view.sync();
    const fs::path dir = testing::shotDir();
    if (realScreen) {
        const char* hold = std::getenv("KELMODEX_SHOT_HOLD_MS");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (hold ? std::atoi(hold) : 300)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle().contains("Curve numbers")) shown = w;
        }
        ASSERT_NE(shown, nullptr);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = shown->frameGeometry();
        EXPECT_TRUE(free.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " in " << free.width() << "x" << free.height();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const std::string name = "curve_numbers_screen_" + std::to_string(screen.width()) + "x" +
                                 std::to_string(screen.height()) + ".png";
        ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString((dir / name).string())));
    }
    ASSERT_TRUE(view.savePng(n, (dir / "curve_numbers_window.png").string()));
    ASSERT_TRUE(view.savePng(2, (dir / "curve_numbers_chart.png").string()));
    EXPECT_GT(fs::file_size(dir / "curve_numbers_window.png"), 10000u);
}

}  // namespace
}  // namespace kelmodex
