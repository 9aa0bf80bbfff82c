// Renders the comparison chart after an LSC scan and after linear references, as a user sees
// them. The PNGs go to $KELMODEX_SHOT_DIR when it is set, else to a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "tests/support/checked_services.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

using testing::shotDir;

namespace fs = std::filesystem;

// Pixels that turned light grey (neutral, between the grid's grey and white) from one
// picture to the next: what thin anti-aliased grey lines leave on a white chart.
int newGreyPixels(const fs::path& before, const fs::path& after) {
    const QImage a(QString::fromStdString(before.string()));
    const QImage b(QString::fromStdString(after.string()));
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const QColor c = b.pixelColor(x, y);
            const bool neutral =
                std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
            if (neutral && c.red() >= 150 && c.red() <= 235 && a.pixelColor(x, y) != c) ++n;
        }
    }
    return n;
}

TEST(SynthesisScreens, ChartAfterAnLscScanAndAfterLinearReferences) {
    int argc = 1;
    char name[] = "synthesis_screens";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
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
    EXPECT_GT(newGreyPixels(plain, scan), 1000);

    // Rescale removes the scan; then two reference slopes.
    press("rescale");
    view.sync();
    const fs::path replotted = dir / "chart_before_linear.png";
    ASSERT_TRUE(view.savePng(2, replotted.string()));
    EXPECT_EQ(newGreyPixels(plain, replotted), 0);
    for (const char* slope : {"25", "60"}) {
        app.gfx.selectFigure(1);
        app.gfx.findControl("slope")->string = slope;
        press("linear");
    }
    view.sync();
    const fs::path linear = dir / "chart_linear_reference.png";
    ASSERT_TRUE(view.savePng(2, linear.string()));
    EXPECT_GT(newGreyPixels(replotted, linear), 300);
    fs::remove(plain);
    fs::remove(replotted);
}

}  // namespace
}  // namespace kelmodex
