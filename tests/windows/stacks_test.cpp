// The Setting button's shim stack card: window, cells to the point, the
// double-height cell, empty cells, headings, and its own PRINT button.
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

#include "core/kelmodex_processor.h"
#include "platform/error.h"
#include "tests/support/session.h"
#include "windows/stacks.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using graphics::Control;
using graphics::Rect;

// The same beige as the main window, but here cell colours are compared with exact equality.
const graphics::Color kBeige{0.6509803922, 0.6352941176, 0.5490196078};

// The fixture adds Session's app and services to a gtest fixture, so the card is opened through
// the same processor and print service the program uses.
class Stacks : public ::testing::Test, public testing::Session {
  protected:
    // This does what the Setting button does. The main window is made current first, then the
    // "stacks" word is processed. The new card becomes the current figure, and its number is
    // returned.
    int clickSetting() {
        app.gfx.selectFigure(1);
        core::kelmodex_processor(app, "stacks");
        return app.gfx.currentFigureNumber();
    }
    // Collects only the control children of a figure, skipping any other objects, in creation
    // order.
    std::vector<const Control*> controls(int figure) {
        std::vector<const Control*> out;
        for (auto id : app.gfx.figure(figure).children) {
            if (app.gfx.isControl(id)) out.push_back(&app.gfx.control(id));
        }
        return out;
    }
    // Text alone is not unique: "Clamp 9", "Adj. 0.4" and the shim sizes repeat across stacks. The
    // left edge picks the column. A missing cell throws, which fails the test.
    const Control& cellWith(int figure, const std::string& text, double left) {
        for (const Control* c : controls(figure)) {
            if (c->string == text && c->position.left == left) return *c;
        }
        throw std::runtime_error("no cell " + text);
    }
};

TEST_F(Stacks, TheCardIsANewFixedWhiteWindowInPoints) {
    const int n = clickSetting();
    const graphics::Figure& f = app.gfx.figure(n);
    // The card opens as a new figure numbered above 4.
    EXPECT_GT(n, 4);
    EXPECT_EQ(f.name, "Shim Stacks");
    EXPECT_FALSE(f.numberTitle);
    EXPECT_EQ(f.units, graphics::Units::Points);
    EXPECT_EQ(f.position, (Rect{159.75, 43.5, 489, 303.75}));
    EXPECT_FALSE(f.resizable);
    EXPECT_EQ(f.color, graphics::kWhite);
    EXPECT_EQ(f.colormap.size(), 64u);
    EXPECT_EQ(f.paper.type, "a4letter");
    EXPECT_EQ(f.paper.orientation, "landscape");
    EXPECT_EQ(f.paper.units, "points");
    EXPECT_EQ(f.paper.position, (Rect{58.5, 99, 723.75, 396.75}));
    EXPECT_EQ(f.tag, "Fig1");
    // Closing the card deletes it rather than hiding it.
    // TwoSettingClicksOpenTwoCardsAndPrintPrintsItsOwn relies on this when it checks exists().
    EXPECT_FALSE(f.hideOnClose);
}

// Each case gives a cell's text, its exact rectangle in points, and whether its font weight is
// "demi".
TEST_F(Stacks, CellsSitWhereTheCardPutsThem) {
    const int n = clickSetting();
    struct Case {
        const char* text;
        Rect position;
        bool demi;
    };
    const std::vector<Case> cases = {
        {"D=Degressive Piston, 09315-02", {3.75, 286.5, 171.75, 15}, true},
        {"L=Linear Piston, 38152-07", {180, 286.5, 304.5, 15}, true},
        // Upper table: the first column sits 0.75 lower, names included.
        {"D21", {3.75, 271.5, 39.75, 12}, true},
        {"0.25-12", {3.75, 259.5, 39.75, 12}, false},
        {"Adj. 0.3", {3.75, 151.5, 39.75, 12}, false},
        {"D25", {47.25, 272.25, 39.75, 12}, true},
        {"Adj. 0.4", {47.25, 152.25, 39.75, 12}, false},
        {"D30", {90.75, 272.25, 40.5, 12}, true},
        {"0.20-22 (5x)", {180, 224.25, 40.5, 24}, false},
        {"7356-01", {180, 248.25, 40.5, 12}, false},
        {"L60", {444, 272.25, 40.5, 12}, true},
        {"Adj. 0.45", {444, 152.25, 40.5, 12}, false},
        {"Adj. 0.55", {90.75, 152.25, 40.5, 12}, false},
        // Lower table: the first two columns sit lower below the names; the third is narrow.
        {"L64", {3.75, 136.5, 40.5, 12}, true},
        {"Adj. 0.6", {3.75, 28.5, 40.5, 12}, false},
        {"L65", {48, 136.5, 40.5, 12}, true},
        {"0.15-12", {48, 52.5, 40.5, 12}, false},
        {"L70", {93, 136.5, 39.75, 12}, true},
        {"Clamp 9", {93, 41.25, 39.75, 12}, false},
        {"L140", {400.5, 136.5, 40.5, 12}, true},
        {"Clamp 10", {400.5, 41.25, 40.5, 12}, false},
        {"0.20-22x2", {223.5, 125.25, 40.5, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Found by text and left edge, then the whole rectangle is compared, so bottom, width and
        // height must match exactly.
        const Control& cell = cellWith(n, c.text, c.position.left);
        EXPECT_EQ(cell.position, c.position);
        EXPECT_EQ(cell.style, graphics::ControlStyle::Text);
        EXPECT_EQ(cell.units, graphics::Units::Points);
        EXPECT_EQ(cell.background, kBeige);
        EXPECT_EQ(cell.foreground, graphics::kBlack);
        EXPECT_EQ(cell.align, graphics::Align::Center);
        EXPECT_EQ(cell.font.weight, c.demi ? "demi" : "normal");
        EXPECT_EQ(cell.font.name, "");  // the platform's default font
    }
}

TEST_F(Stacks, TablesHoldEveryCellOnceWithoutOverlapAndEmptyCellsShowBeige) {
    const int n = clickSetting();
    const auto all = controls(n);
    // 11 x 11 upper cells less the one the double-height cell covers, 10 x 10
    // lower cells, two piston headings, PRINT.
    ASSERT_EQ(all.size(), 120u + 100u + 2u + 1u);

    int empty = 0, demi = 0;
    for (const Control* c : all) {
        // Skips PRINT, the only push button, so that only cells are counted.
        if (c->style != graphics::ControlStyle::Text) continue;
        if (c->string.empty()) {
            ++empty;
            EXPECT_EQ(c->background, kBeige);
            EXPECT_EQ(c->position.height, 12);
        }
        if (c->font.weight == "demi") ++demi;
    }
    // 25 empty cells, each beige and 12 high. The 24-high cell is therefore never one of the empty
    // ones.
    EXPECT_EQ(empty, 25);
    // One name per column: 11 upper plus 10 lower gives 21, plus the two piston headings.
    EXPECT_EQ(demi, 21 + 2);  // stack names and piston headings

    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Rect& a = all[i]->position;
            const Rect& b = all[j]->position;
            // Two cells are apart when they are separated on either axis. Sharing an edge counts
            // as apart because of <=.
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                               a.bottom + a.height <= b.bottom || b.bottom + b.height <= a.bottom;
            // The lower table's first shim row reaches 0.75 into the stack names
            // above it, except in the two columns whose cells sit lower.
            const bool touchesName =
                std::min(a.bottom + a.height, b.bottom + b.height) - std::max(a.bottom, b.bottom) <=
                    0.75 &&
                (a.bottom == 136.5 || b.bottom == 136.5);
            EXPECT_TRUE(apart || touchesName) << all[i]->string << " overlaps " << all[j]->string;
        }
    }

    // The D37 column holds seven shim cells: nothing else between 224.25 and 248.25.
    int inD37 = 0;
    for (const Control* c : all) {
        if (c->position.left == 180 && c->position.bottom > 152.25 && c->position.bottom < 272.25) {
            ++inD37;
        }
    }
    EXPECT_EQ(inD37, 7 + 1);  // seven shims and the clamp
}

// Two clicks must give two distinct open cards with the same number of controls. Each card's PRINT
// button must print its own card, even while another figure is current.
TEST_F(Stacks, TwoSettingClicksOpenTwoCardsAndPrintPrintsItsOwn) {
    const int first = clickSetting();
    const int second = clickSetting();
    ASSERT_NE(first, second);
    EXPECT_TRUE(app.gfx.isOpen(first));
    EXPECT_TRUE(app.gfx.isOpen(second));
    EXPECT_EQ(controls(first).size(), controls(second).size());

    // Finds a card's PRINT button by its text and throws if the card has none.
    auto printButton = [this](int figure) -> const Control& {
        for (const Control* c : controls(figure)) {
            if (c->string == "PRINT") return *c;
        }
        throw std::runtime_error("no PRINT");
    };
    const Control& print = printButton(first);
    EXPECT_EQ(print.style, graphics::ControlStyle::PushButton);
    EXPECT_EQ(print.position, (Rect{207.75, 7.5, 69.75, 12}));
    EXPECT_EQ(print.units, graphics::Units::Points);
    EXPECT_EQ(print.background, kBeige);
    EXPECT_EQ(print.font, (graphics::Font{"arial", 9, "demi"}));
    EXPECT_TRUE(print.action.empty());  // prints itself, sends no action word

    // The main window is made current first, so that printing the current figure instead of the
    // card would be caught.
    app.gfx.selectFigure(1);  // another window current when the button is clicked
    printButton(first).onClick();
    // services counts print calls and remembers the last figure printed.
    EXPECT_EQ(services.printed, 1);
    EXPECT_EQ(services.lastPrintedFigure, first);
    printButton(second).onClick();
    EXPECT_EQ(services.printed, 2);
    EXPECT_EQ(services.lastPrintedFigure, second);

    // Closing the first card deletes it and leaves the second one open.
    app.gfx.closeFigure(first);
    EXPECT_FALSE(app.gfx.exists(first));
    EXPECT_TRUE(app.gfx.isOpen(second));
}

TEST_F(Stacks, AMissingResourceFileSaysSoAndOpensNothing) {
    // The empty folder holds no resource file. The process id keeps runs in parallel from sharing
    // one folder.
    const fs::path dir =
        fs::temp_directory_path() / ("kelmodex-stacks-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The figure list is captured so that any figure the failed call creates can be detected.
    const auto before = app.gfx.allFigures();
    try {
        windows::stacks(app.gfx, dir, services);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message must name both the missing resource and the folder it was looked for in.
        EXPECT_NE(std::string(e.what()).find("stacks"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(dir.string()), std::string::npos) << e.what();
    }
    // Opening nothing means the figure list is exactly what it was before the call.
    EXPECT_EQ(app.gfx.allFigures(), before);
    // The folder is removed after the checks, so each run leaves nothing behind.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kelmodex
