// The shim stack designer as Qt draws it beside the chart: D21 with its 20 mm shim typed
// 0.15 thick, the roles of its rows, and a stack plotted from it (picture in shotDir()).
// On a real display (QT_QPA_PLATFORM=xcb under Xvfb, with or without a window manager) it
// also checks that the designer's frame lies inside the screen's free area and, with
// KELMODEX_SHOT_HOLD_MS set, photographs the whole screen after that many milliseconds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "designer/stackdesigner.h"
#include "platform/qt/qtview.h"
#include "tests/support/checked_services.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

TEST(DesignerScreen, RolesBesideTheRowsAndThePlottedStackInsideTheScreen) {
    int argc = 1;
    char name[] = "designerscreen";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    testing::plotSetups(app, {{1, 21, 31, 21, 31}});
    const int n = designer::openDesigner(app, "D21");
    graphics::Control* thickness = app.gfx.findControl(n, "thickness4");
    ASSERT_NE(thickness, nullptr);
    thickness->string = "0.15";
    thickness->onClick();
    ASSERT_EQ(app.gfx.findControl(n, "role1")->string, "spacer");
    ASSERT_EQ(app.gfx.findControl(n, "role3")->string, "face shim");
    ASSERT_EQ(app.gfx.findControl(n, "role8")->string, "clamp side");
    app.gfx.findControl(n, "plotstack")->onClick();
    ASSERT_EQ(scripted.errors, 0) << scripted.lastError;
    ASSERT_EQ(app.state.counter, 3);

    app.gfx.raiseFigure(n);  // Plot this stack leaves the main window in front
    view.sync();
    const fs::path dir = testing::shotDir();
    ASSERT_TRUE(view.savePng(n, (dir / "stack_designer_window.png").string()));
    ASSERT_TRUE(view.savePng(2, (dir / "stack_designer_chart.png").string()));
    if (QGuiApplication::platformName() != "xcb") return;

    const char* hold = std::getenv("KELMODEX_SHOT_HOLD_MS");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < (hold ? std::atoi(hold) : 300)) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle().contains("Shim stack designer")) shown = w;
    }
    ASSERT_NE(shown, nullptr);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = shown->frameGeometry();
    EXPECT_TRUE(free.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const std::string file = "stack_designer_screen_" + std::to_string(screen.width()) + "x" +
                             std::to_string(screen.height()) + ".png";
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString((dir / file).string())));
}

}  // namespace
}  // namespace kelmodex
