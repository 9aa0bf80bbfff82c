// Every action of the main window reads the main window and draws into the
// chart, whatever window the user opened or clicked last: the shim stack
// card, the turn windows, the Curve numbers window, the designer, a Find
// valving results window (open or closed with its close box). And EXIT ends
// the program with any of them open.
#include <gtest/gtest.h>

#include <functional>

#include "core/controls.h"
#include "find/resultswindow.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

// A started program in a scratch folder; one at a time, since the folder is named after the test.
struct Program : testing::FilesSession {
    graphics::Control& mainControl(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(core::kMainWindow, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    // Sends an action word as the main window's button does, without making
    // the main window current first: whatever window the user used last stays current.
    void click(const std::string& word) { core::kelmodex_processor(app, word); }
    std::size_t chartLines() { return chart().lines.size(); }
    void importSample() {
        willOpen(fs::path(KELMODEX_SOURCE_DATA) / "data" / "import_sample.txt");
        run("import");
    }
    int findValvingForImport() {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label.rfind("Find valving for the imported curve", 0) == 0) e.run();
        }
        return app.state.findResults;
    }
};

// What the user opens before pressing a main-window button; leaves that window current.
struct Opener {
    const char* name;
    std::function<void(Program&)> open;
};

// The button pressed afterwards and what shows that it worked.
struct Press {
    const char* word;
    std::function<void(Program&)> prepare;
    std::function<void(Program&, std::size_t linesBefore)> check;
};

const std::vector<Opener>& openers() {
    static const std::vector<Opener> list = {
        {"shim stack card", [](Program& t) { t.click("stacks"); }},
        {"turn windows",
         [](Program& t) {
             for (int i = 0; i < 3; ++i) t.run("view");
             t.click("balance");
             // The user clicks into the right-hand turn window.
             t.app.gfx.selectFigure(t.app.gfx.figureOf(t.app.state.plothandle_rht));
         }},
        {"find valving results",
         [](Program& t) {
             t.importSample();
             ASSERT_GT(t.findValvingForImport(), 0) << t.services.lastError;
         }},
        {"shim stack designer",
         [](Program& t) {
             t.click("stacks");
             for (graphics::ObjectId id : t.app.gfx.findByTag(t.app.state.shimCards.back(), "stackname")) {
                 if (t.app.gfx.control(id).string == "L90") t.app.gfx.control(id).onClick();
             }
             ASSERT_GT(t.app.state.stackDesigner, 0) << t.services.lastError;
             // The user types in it last.
             graphics::Control* c = t.app.gfx.findControl(t.app.state.stackDesigner, "thickness1");
             ASSERT_TRUE(c);
             c->string = "0.25";
             c->onClick();
         }},
        {"curve numbers",
         [](Program& t) {
             t.run("view");
             const int n = plot::openCurveNumbers(t.app);
             ASSERT_GT(n, 0) << t.services.lastError;
             t.app.gfx.selectFigure(n);  // the user works in it
         }},
        {"find valving results closed with the close box",
         [](Program& t) {
             t.importSample();
             const int n = t.findValvingForImport();
             ASSERT_GT(n, 0) << t.services.lastError;
             t.app.gfx.closeFigure(n);
         }},
    };
    return list;
}

const std::vector<Press>& presses() {
    static const std::vector<Press> list = {
        {"view", nullptr,
         [](Program& t, std::size_t) {
             // The newest curve is drawn in its colour.
             const graphics::Color newest = plot::overlayColor(static_cast<int>(t.app.state.counter) - 1);
             const auto& lines = t.chart().lines;
             EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                     [&](const graphics::Line& l) { return l.color == newest; }),
                       2);
         }},
        {"rescale", [](Program& t) { t.mainControl("xmax").string = "7"; },
         [](Program& t, std::size_t) {
             ASSERT_TRUE(t.chart().xlim);
             EXPECT_EQ(t.chart().xlim->max, 7);
         }},
        {"import",
         [](Program& t) {
             t.willOpen(fs::path(KELMODEX_SOURCE_DATA) / "data" / "import_sample.txt");
         },
         [](Program& t, std::size_t before) {
             EXPECT_GT(t.app.state.import.rows, 1u);
             EXPECT_GT(t.chartLines(), before);
         }},
        {"print", [](Program& t) { t.mainControl("printall").value = 1; },
         [](Program& t, std::size_t) {
             // All: the chart first, then every other open window that shows a
             // chart or drawing (turn windows, the designer), and nothing else.
             const std::vector<int>& pages = t.services.lastPrintedPages;
             ASSERT_FALSE(pages.empty());
             EXPECT_EQ(pages.front(), core::kChartWindow);
             for (int n : t.app.gfx.openFigures()) {
                 bool chart = false;
                 for (graphics::ObjectId id : t.app.gfx.figure(n).children) {
                     chart = chart || (t.app.gfx.isAxes(id) && t.app.gfx.axes(id).visible);
                 }
                 const bool printed = std::find(pages.begin(), pages.end(), n) != pages.end();
                 EXPECT_EQ(printed, chart && n != core::kMainWindow)
                     << "window " << n << " " << t.app.gfx.figure(n).name;
             }
         }},
        {"lscscan", nullptr,
         [](Program& t, std::size_t before) { EXPECT_GT(t.chartLines(), before + 2); }},
        {"export", [](Program& t) { t.mainControl("plotindex").string = "1"; },
         [](Program& t, std::size_t) {
             EXPECT_GT(fs::file_size(t.scratch.curveFolder() / "export.txt"), 100u);
         }},
    };
    return list;
}

TEST(OtherWindows, EveryMainWindowActionWorksWithAnyOtherWindowCurrent) {
    for (const Opener& opener : openers()) {
        for (const Press& press : presses()) {
            SCOPED_TRACE(std::string(opener.name) + ", then " + press.word);
            Program t;
            t.run("view");  // curve 1, for the scan and the export
            ASSERT_NO_FATAL_FAILURE(opener.open(t));
            ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
            if (press.prepare) press.prepare(t);
            const std::size_t before = t.chartLines();
            EXPECT_NO_THROW(t.click(press.word));
            press.check(t, before);
        }
    }
}

TEST(OtherWindows, FindValvingOpensAgainAfterItsWindowWasClosed) {
    Program t;
    auto& app = t.app;
    auto& services = t.services;
    auto importSample = [&t] { t.importSample(); };
    auto findValvingForImport = [&t] { return t.findValvingForImport(); };
    importSample();
    const int first = findValvingForImport();
    ASSERT_GT(first, 0) << services.lastError;
    app.gfx.closeFigure(first);  // the close box
    const int second = findValvingForImport();
    ASSERT_GT(second, 0) << services.lastError;
    EXPECT_TRUE(app.gfx.isOpen(second));
    // Its Close button closes it too, and it opens again after that.
    graphics::Control* close = app.gfx.findControl(second, "closefind");
    ASSERT_TRUE(close);
    close->onClick();
    EXPECT_FALSE(app.gfx.isOpen(second));
    EXPECT_GT(findValvingForImport(), 0);
    EXPECT_EQ(services.errors, 0) << services.lastError;
}

TEST(OtherWindows, ExitClosesEveryWindowWhateverIsOpen) {
    for (const Opener& opener : openers()) {
        SCOPED_TRACE(opener.name);
        Program t;
        t.run("view");
        ASSERT_NO_FATAL_FAILURE(opener.open(t));
        t.click("stacks");  // and a card on top of it
        t.click("exit");
        EXPECT_TRUE(t.app.gfx.openFigures().empty());
        EXPECT_TRUE(t.app.gfx.allFigures().empty()) << "hidden windows keep the program alive";
    }
}

}  // namespace
}  // namespace kelmodex
