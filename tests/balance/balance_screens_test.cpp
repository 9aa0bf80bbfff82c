// Renders the two turn windows after a balance of four different dampers and
// the shim stack card as a user sees them. The PNGs go to $KELMODEX_SHOT_DIR
// when it is set, else to a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "tests/support/checked_services.h"
#include "tests/support/plotsetups.h"
#include "tests/support/shots.h"

namespace kelmodex {
namespace {

using testing::shotDir;

namespace fs = std::filesystem;

// Share of the picture's pixels close to a colour.
double shareOf(const QImage& img, QColor colour) {
    long hits = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                ++hits;
            }
        }
    }
    return static_cast<double>(hits) / (img.width() * img.height());
}

TEST(BalanceScreens, TurnWindowsAfterFourDampersAndTheShimStackCard) {
    int argc = 1;
    char name[] = "balance-screens";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    testing::CheckedServices scripted;
    core::App app;
    app::startHeadless(app, scripted, KELMODEX_SOURCE_DATA);
    qtui::QtView view(app.gfx);
    view.sync();

    // LF, RF, LR, RR: stiffer at the front, two valvings per axle.
    testing::plotSetups(app, {{9, 21, 31, 21, 31}, {11, 11, 21, 15, 25},
                              {4, 31, 41, 26, 36}, {6, 16, 26, 21, 26}});
    app.gfx.selectFigure(1);
    core::kelmodex_processor(app, "balance");
    view.sync();

    const fs::path dir = shotDir();
    const std::vector<std::pair<int, std::string>> turns = {
        {app.gfx.figureOf(app.state.plothandle_lht), "balance_left_hand_turn.png"},
        {app.gfx.figureOf(app.state.plothandle_rht), "balance_right_hand_turn.png"}};
    for (const auto& [figure, file] : turns) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(view.savePng(figure, (dir / file).string()));
        const QImage img(QString::fromStdString((dir / file).string()));
        ASSERT_FALSE(img.isNull());
        // Blue front and red rear curves, black and green shares are on the picture.
        EXPECT_GT(shareOf(img, Qt::blue), 0.0003);
        EXPECT_GT(shareOf(img, Qt::red), 0.0003);
        EXPECT_GT(shareOf(img, Qt::green), 0.0002);
    }

    app.gfx.selectFigure(1);
    core::kelmodex_processor(app, "stacks");
    const int card = app.gfx.currentFigureNumber();
    view.sync();
    const fs::path cardFile = dir / "shim_stacks_card.png";
    ASSERT_TRUE(view.savePng(card, cardFile.string()));
    const QImage img(QString::fromStdString(cardFile.string()));
    ASSERT_FALSE(img.isNull());
    // 489 x 303.75 points at 96 dpi.
    EXPECT_NEAR(img.width(), 652, 2);
    EXPECT_NEAR(img.height(), 405, 2);
    EXPECT_GT(shareOf(img, QColor(166, 162, 140)), 0.3);  // the beige cells

    // The page that PRINT sends to the printer, without the dialog.
    const fs::path page = dir / "shim_stacks_card.pdf";
    ASSERT_TRUE(view.savePdf(card, page.string()));
    EXPECT_GT(fs::file_size(page), 5000u);
}

}  // namespace
}  // namespace kelmodex
