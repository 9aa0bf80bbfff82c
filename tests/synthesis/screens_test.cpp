// Renders the comparison chart after an LSC scan and after linear references, as a user sees
// them. The PNGs go to $KELMODEX_SHOT_DIR when it is set, else to a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "app/kelmodex_interface_v22.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

fs::path shotDir() {
    const char* dir = std::getenv("KELMODEX_SHOT_DIR");
    fs::path p = dir ? fs::path(dir) : fs::temp_directory_path() / "kelmodex-shots";
    fs::create_directories(p);
    return p;
}

// Pixels of the light grey that scans and reference lines are drawn in (0.7 of full scale),
// allowing for anti-aliasing.
int greyPixels(const fs::path& png) {
    QImage img(QString::fromStdString(png.string()));
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - 179) <= 3 && std::abs(c.green() - 179) <= 3 &&
                std::abs(c.blue() - 179) <= 3) {
                ++n;
            }
        }
    }
    return n;
}

TEST(SynthesisScreens, ChartAfterAnLscScanAndAfterLinearReferences) {
    int argc = 1;
    char name[] = "synthesis_screens";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    graphics::ScriptedServices scripted;
    core::App app;
    app.services = &scripted;
    app.workingDirectoryOverride = fs::path(KELMODEX_SOURCE_DATA);
    app::installHandlers(app);
    app::kelmodex_interface_v22(app);
    qtui::QtView view(app.gfx);
    auto press = [&app](const std::string& word) {
        app.gfx.selectFigure(1);
        core::kelmodex_processor(app, word);
    };

    // A mid-range damper in US units, the start-up limits (0 to 10 inches/s, +-500 lbs).
    app.gfx.selectFigure(1);
    app.gfx.findControl("CompressionValve")->value = 4;
    app.gfx.findControl("ReboundValve")->value = 4;
    app.gfx.findControl("LSC")->value = 11;  // item 10
    press("view");
    view.sync();
    const fs::path dir = shotDir();
    const fs::path plain = dir / "chart_before_scan.png";
    ASSERT_TRUE(view.savePng(2, plain.string()));

    press("lscscan");
    view.sync();
    const fs::path scan = dir / "chart_lsc_scan.png";
    ASSERT_TRUE(view.savePng(2, scan.string()));
    EXPECT_GT(greyPixels(scan), greyPixels(plain) + 500);

    // A fresh Plot removes the scan; then two reference slopes.
    press("view");
    for (const char* slope : {"25", "60"}) {
        app.gfx.selectFigure(1);
        app.gfx.findControl("slope")->string = slope;
        press("linear");
    }
    view.sync();
    const fs::path linear = dir / "chart_linear_reference.png";
    ASSERT_TRUE(view.savePng(2, linear.string()));
    EXPECT_GT(greyPixels(linear), greyPixels(plain) + 300);
    fs::remove(plain);
}

}  // namespace
}  // namespace kelmodex
