// The dispatcher: the prologue runs for every word, the first matching row's
// handler runs, words outside the table do nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "core/kelmodex_processor.h"
#include "platform/error.h"
#include "tests/support/checked_services.h"

namespace kelmodex::core {
namespace {

using graphics::Control;
using graphics::ControlStyle;

// A main window holding just what the prologue reads.
class Dispatcher : public ::testing::Test {
  protected:
    // Tests kelmodex_processor's prologue and dispatch, and runAction and runGuarded, which wrap
    // an action so a failure is reported instead of thrown. The fixture sets up figure 1 as a main
    // window with four limit edit boxes and the SI and US radio buttons. It fixes the working
    // directory and installs, for every table word, a handler that only records its word in `ran`.
    // expectPrologueRan checks that State holds what the prologue read from those controls and
    // from the directory. Each test resets State and `ran` before a dispatch, so every value
    // checked afterwards must have been written by that call. Later tests check that a failed
    // action restores the mouse pointer and the current window and axes, and that the error
    // reaches the services as one message.
    void SetUp() override {
        app.services = &services;
        app.workingDirectoryOverride = std::filesystem::path("/tmp/kelmodex-wd");
        app.gfx.newFigure();
        addEdit("xmin", "0");
        addEdit("xmax", "10");
        addEdit("ymin", "-500");
        addEdit("ymax", "500");
        addRadio("SIUnits", 0);
        addRadio("USUnits", 1);
        // Every word gets a recording handler, so the tests can see which handler a word reached
        // and that exactly one ran.
        for (const char* word : ActionTable::words()) {
            app.actions.install(word, [this, word](App&) { ran.push_back(word); });
        }
    }
    void addEdit(const std::string& tag, const std::string& text) {
        Control c;
        c.style = ControlStyle::Edit;
        c.tag = tag;
        c.string = text;
        app.gfx.addControl(1, c);
    }
    void addRadio(const std::string& tag, double value) {
        Control c;
        c.style = ControlStyle::RadioButton;
        c.tag = tag;
        c.value = value;
        app.gfx.addControl(1, c);
    }
    void expectPrologueRan() {
        const State& s = app.state;
        EXPECT_EQ(s.path, "/tmp/kelmodex-wd");
        // The data directory is the working directory with "data/" appended.
        EXPECT_EQ(s.directory, "/tmp/kelmodex-wd/data/");
        EXPECT_EQ(s.xmin, 0);
        EXPECT_EQ(s.xmax, 10);
        EXPECT_EQ(s.ymin, -500);
        EXPECT_EQ(s.ymax, 500);
        // The units come from the radio buttons' values, 0 and 1 as set in SetUp.
        EXPECT_EQ(s.siunits, 0);
        EXPECT_EQ(s.usunits, 1);
    }

    testing::CheckedServices services;
    App app;
    std::vector<std::string> ran;
};

TEST_F(Dispatcher, EveryWordRunsThePrologueThenItsOwnHandler) {
    for (const char* word : ActionTable::words()) {
        SCOPED_TRACE(word);
        // A fresh State means the prologue must fill every field again, not leave values from the
        // previous word.
        app.state = State{};
        ran.clear();
        kelmodex_processor(app, word);
        expectPrologueRan();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0], word);
    }
}

TEST_F(Dispatcher, WordsOutsideTheTableRunOnlyThePrologue) {
    // These differ from table words by case, by spaces or newlines, or by extra text, or are not
    // table words at all; none reaches a handler and none throws.
    for (const std::string word :
         {"plot", "View", "VIEW", "view ", " view", "", "clear\n", "valveseat", "exit;view"}) {
        SCOPED_TRACE("word '" + word + "'");
        app.state = State{};
        ran.clear();
        EXPECT_NO_THROW(kelmodex_processor(app, word));
        expectPrologueRan();
        EXPECT_TRUE(ran.empty());
    }
}

TEST_F(Dispatcher, ALimitBoxThatIsNotANumberLeavesOnlyThatLimitEmpty) {
    struct Case {
        std::string tag, text;
    };
    for (const Case& c :
         {Case{"xmin", "abc"}, Case{"xmax", "1+1"}, Case{"ymin", "pi"}, Case{"ymax", ""}}) {
        SCOPED_TRACE(c.tag + " = '" + c.text + "'");
        // All four boxes are restored each round, because the previous case left one of them
        // broken.
        app.gfx.findControl("xmin")->string = "0";
        app.gfx.findControl("xmax")->string = "10";
        app.gfx.findControl("ymin")->string = "-500";
        app.gfx.findControl("ymax")->string = "500";
        app.gfx.findControl(c.tag)->string = c.text;
        kelmodex_processor(app, "rescale");
        const State& s = app.state;
        // Only the broken box's limit is left without a value; the other three limits and both
        // units are still read.
        EXPECT_EQ(s.xmin.has_value(), c.tag != "xmin");
        EXPECT_EQ(s.xmax.has_value(), c.tag != "xmax");
        EXPECT_EQ(s.ymin.has_value(), c.tag != "ymin");
        EXPECT_EQ(s.ymax.has_value(), c.tag != "ymax");
        EXPECT_EQ(s.siunits, 0);
        EXPECT_EQ(s.usunits, 1);
    }
}

TEST_F(Dispatcher, ControlsAreReadFromTheMainWindowWhateverWindowIsCurrent) {
    app.gfx.findControl("xmin")->string = "3";
    // Window 2 becomes current, yet the prologue must read xmin = 3 from window 1.
    app.gfx.newFigure();  // window 2, current now, holds no limit boxes
    kelmodex_processor(app, "nothing");
    EXPECT_EQ(app.state.xmin, 3);
    EXPECT_TRUE(app.state.siunits.has_value());
    EXPECT_EQ(app.state.directory, "/tmp/kelmodex-wd/data/");
}

TEST_F(Dispatcher, NestedCallsRunThePrologueAgain) {
    // The outer prologue reads xmax = 10; the handler then changes the box and dispatches "view",
    // whose own prologue reads 20. The final 20 shows the second prologue ran, and `ran` holds
    // only "view" because this handler records nothing.
    app.actions.install("overwrite", [this](App& a) {
        a.gfx.findControl("xmax")->string = "20";
        kelmodex_processor(a, "view");
    });
    kelmodex_processor(app, "overwrite");
    EXPECT_EQ(app.state.xmax, 20);
    EXPECT_EQ(ran, std::vector<std::string>{"view"});
}

TEST(ActionTable, UninstalledWordsSayTheyAreNotAvailable) {
    testing::CheckedServices services;
    App app;
    app.services = &services;
    app.gfx.newFigure();
    try {
        // A fresh App has no handlers installed, so dispatching a word throws an Error that names
        // the word.
        kelmodex_processor(app, "roehrig");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"roehrig\" is not available yet"),
                  std::string::npos);
    }
    // install refuses the capitalised spelling by throwing Error.
    EXPECT_THROW(app.actions.install("Roehrig", [](App&) {}), Error);
}

TEST(ActionTable, HasTheTwentyThreeWordsInOrder) {
    const auto& w = ActionTable::words();
    EXPECT_STREQ(w.front(), "view");
    EXPECT_STREQ(w[14], "balance");
    EXPECT_STREQ(w.back(), "linear");
    // The set removes duplicates, so 23 here means 23 distinct words.
    EXPECT_EQ(std::set<std::string>(w.begin(), w.end()).size(), 23u);
}

TEST(RunAction, AFailedActionRestoresTheArrowAndReportsWithoutThrowing) {
    testing::CheckedServices services;
    App app;
    app.services = &services;
    app.gfx.newFigure();
    app.gfx.newFigure();
    // The handler leaves a "watch" pointer on both windows before throwing; runAction must catch
    // the error, show it once and set both pointers back to "arrow".
    app.actions.install("view", [](App& a) {
        a.gfx.selectFigure(1);
        a.gfx.setPointer("watch");
        a.gfx.selectFigure(2);
        a.gfx.setPointer("watch");
        throw Error("Piston diameter 12 must be larger than the external shaft 12");
    });
    EXPECT_NO_THROW(runAction(app, "view"));
    EXPECT_EQ(services.takeError(), "Piston diameter 12 must be larger than the external shaft 12");
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
    EXPECT_EQ(app.gfx.figure(2).pointer, "arrow");

    // The next action runs normally.
    int runs = 0;
    app.actions.install("clear", [&runs](App&) { ++runs; });
    runAction(app, "clear");
    EXPECT_EQ(runs, 1);
    // The error count stays at 1 because the successful "clear" reports nothing.
    EXPECT_EQ(services.errors, 1);
}

// A failure after the handler selected the chart window (as a limit error in
// a redraw does) must leave the main window current: the next action's
// prologue reads the limit boxes and unit buttons from the current window.
TEST_F(Dispatcher, AFailedActionLeavesTheWindowThatWasCurrent) {
    // The chart window gets two axes, with chartAxes current; figure 1 is then selected, so the
    // main window is current before each case.
    const int chart = app.gfx.newFigure().number;
    const graphics::ObjectId chartAxes = app.gfx.addAxes(chart, graphics::Axes{});
    const graphics::ObjectId otherAxes = app.gfx.addAxes(chart, graphics::Axes{});
    app.gfx.figure(chart).currentAxes = chartAxes;
    app.gfx.selectFigure(1);

    struct Case {
        std::string name;
        std::function<void(App&)> fail;
    };
    // An Error, a standard exception and a thrown int are each caught and each produce exactly one
    // message.
    const std::vector<Case> cases = {
        {"error after selecting the chart",
         [&](App& a) {
             a.gfx.selectFigure(chart);
             a.gfx.setCurrentAxes(otherAxes);
             throw Error("The limit box \"vmax\" holds \"abc\", not a number.");
         }},
        {"error from a standard exception",
         [&](App& a) {
             a.gfx.setCurrentAxes(otherAxes);
             throw std::out_of_range("index 15 outside 14");
         }},
        {"error of an unknown kind", [&](App& a) {
             a.gfx.selectFigure(chart);
             throw 42;
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.actions.install("view", c.fail);
        EXPECT_FALSE(runAction(app, "view"));
        EXPECT_EQ(services.takeErrors().size(), 1u);
        EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
        // The chart's current axes go back to chartAxes even though the handler switched them to
        // otherAxes.
        EXPECT_EQ(app.gfx.figure(chart).currentAxes, chartAxes);

        // The next action reads the main window again.
        app.gfx.findControl("xmax")->string = "12";
        ran.clear();
        // rescale must see xmax = 12 from figure 1, proving the failure left the main window
        // current for the next prologue.
        EXPECT_TRUE(runAction(app, "rescale"));
        EXPECT_EQ(ran, (std::vector<std::string>{"rescale"}));
        EXPECT_EQ(app.state.xmax, 12);
        EXPECT_EQ(app.state.usunits, 1);
    }

    // A menu entry's work is guarded the same way.
    EXPECT_FALSE(runGuarded(app, [&] {
        app.gfx.selectFigure(chart);
        throw Error("Nothing to copy: plot a curve first.");
    }));
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    EXPECT_EQ(services.takeError(), "Nothing to copy: plot a curve first.");
    EXPECT_TRUE(runGuarded(app, [] {}));
}

// An action that closes the window that was current (EXIT) is not undone.
TEST_F(Dispatcher, AFailureAfterClosingTheCurrentWindowDoesNotReopenIt) {
    app.actions.install("exit", [](App& a) {
        // The handler closes figure 1 and then throws; runAction must not reopen it to restore it
        // as current.
        a.gfx.closeFigure(1);
        throw Error("The chart window could not be closed.");
    });
    EXPECT_FALSE(runAction(app, "exit"));
    EXPECT_EQ(services.takeError(), "The chart window could not be closed.");
    EXPECT_FALSE(app.gfx.isOpen(1));
}

}  // namespace
}  // namespace kelmodex::core
