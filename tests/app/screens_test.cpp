// Renders the program's windows as a user sees them: the main window, the
// comparison chart with four overlays in US and in SI units, then with
// fourteen, and its printed page. The files go to $KELMODEX_SHOT_DIR when it
// is set, else to a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "plot/chart.h"
#include "plot/plotfunctionmk2.h"
#include "tests/support/checked_services.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

using testing::shotDir;

namespace fs = std::filesystem;

// Pixels of a picture in each overlay colour (1 to 14), within a small tolerance for
// anti-aliasing. Colour 4 is black, as the axes and texts are: it is not counted (-1).
std::vector<int> overlayPixels(const fs::path& png) {
    const QImage image(QString::fromStdString(png.string()));
    std::vector<int> counts(14, 0);
    counts[3] = -1;
    if (image.isNull()) return {};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            for (int i = 1; i <= 14; ++i) {
                if (i == 4) continue;
                const graphics::Color& o = plot::overlayColor(i);
                if (std::abs(c.red() - static_cast<int>(o.r * 255 + 0.5)) <= 12 &&
                    std::abs(c.green() - static_cast<int>(o.g * 255 + 0.5)) <= 12 &&
                    std::abs(c.blue() - static_cast<int>(o.b * 255 + 0.5)) <= 12) {
                    ++counts[static_cast<std::size_t>(i - 1)];
                }
            }
        }
    }
    return counts;
}

// The overlay colours drawn in a picture beyond those of the empty chart (which already holds
// about a hundred pixels near colour 12): each plotted curve leaves about a hundred pixels of
// its colour, so 40 more than the empty chart's mark a curve drawn.
std::vector<int> coloursDrawn(const fs::path& png, const fs::path& empty) {
    std::vector<int> drawn;
    const std::vector<int> counts = overlayPixels(png), before = overlayPixels(empty);
    if (counts.size() != before.size()) return {-1};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] - before[i] > 40) drawn.push_back(static_cast<int>(i + 1));
    }
    return drawn;
}

std::string countsText(const fs::path& png) {
    std::ostringstream out;
    for (int n : overlayPixels(png)) out << n << ' ';
    return out.str();
}

TEST(Screens, MainWindowAndComparisonChartWithFourOverlays) {
    int argc = 1;
    char name[] = "screens";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    view.sync();
    const fs::path dir = shotDir();
    ASSERT_TRUE(view.savePng(1, (dir / "main_window.png").string()));
    ASSERT_TRUE(view.savePng(2, (dir / "comparison_empty.png").string()));
    const fs::path empty = dir / "comparison_empty.png";
    const std::vector<int> firstFour = {1, 2, 3};  // and black, not counted

    // Item numbers: a soft and a stiff degressive stack, two linear stacks,
    // with different clicks.
    testing::plotSetups(
        app, {{1, 21, 31, 21, 31}, {4, 11, 21, 15, 25}, {9, 31, 41, 26, 36}, {16, 6, 11, 11, 16}});
    ASSERT_EQ(app.state.counter, 5);
    view.sync();
    const fs::path us = dir / "comparison_us.png";
    ASSERT_TRUE(view.savePng(2, us.string()));
    EXPECT_GT(fs::file_size(us), 10000u);
    EXPECT_EQ(coloursDrawn(us, empty), firstFour)
        << countsText(us) << "against " << countsText(empty);

    // SI units with the limits converted as the Metric button does.
    app.gfx.selectFigure(1);
    app.gfx.findControl("SIUnits")->value = 1;
    app.gfx.findControl("USUnits")->value = 0;
    app.gfx.findControl("xmax")->string = "0.254";
    app.gfx.findControl("ymin")->string = "-2227";
    app.gfx.findControl("ymax")->string = "2227";
    plot::redrawChart(app);
    view.sync();
    const fs::path si = dir / "comparison_si.png";
    ASSERT_TRUE(view.savePng(2, si.string()));
    EXPECT_GT(fs::file_size(si), 10000u);
    EXPECT_EQ(coloursDrawn(si, empty), firstFour)
        << countsText(si) << "against " << countsText(empty);

    // Ten more set-ups, each differing from another only in rebound: every
    // identification line shows in full.
    for (int i = 0; i < 10; ++i) {
        app.gfx.selectFigure(1);
        app.gfx.findControl("CompressionValve")->value = 1 + i;
        app.gfx.findControl("ReboundValve")->value = 21 - (i % 5);
        app.gfx.findControl("LSR")->value = 6 + 3 * i;
        app.gfx.findControl("HSR")->value = 41 + i;
        core::kelmodex_processor(app, "view");
    }
    ASSERT_EQ(app.state.counter, 15);
    view.sync();
    const fs::path full = dir / "comparison_fourteen_si.png";
    ASSERT_TRUE(view.savePng(2, full.string()));
    EXPECT_GT(fs::file_size(full), 10000u);
    EXPECT_EQ(coloursDrawn(full, empty),
              (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}))
        << countsText(full) << "against " << countsText(empty);

    // Printed as the Print button sets the page: landscape A4, the window in
    // the left 0.90909 of the width and the full height.
    app.gfx.figure(2).paper.units = "normalized";
    app.gfx.figure(2).paper.position = {0, 0, 0.90909, 1};
    const fs::path pdf = dir / "printed_comparison.pdf";
    ASSERT_TRUE(view.savePdf(2, pdf.string()));
    EXPECT_GT(fs::file_size(pdf), 5000u);
}

}  // namespace
}  // namespace kelmodex
