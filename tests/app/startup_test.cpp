// Start-up on the shipped data and on altered copies of it: the windows, the
// first values, which file wins, and what a missing file does.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "app/headless.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/qt/qtview.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using core::App;

// A writable copy of the shipped data folder.
struct DataCopy {
    DataCopy() {
        dir = fs::temp_directory_path() /
              ("kelmodex-startup-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dir);
        fs::copy(KELMODEX_SOURCE_DATA, dir, fs::copy_options::recursive);
    }
    ~DataCopy() { fs::remove_all(dir); }
    // Adds or replaces variables of one data file.
    void set(const std::string& file, const datafile::NamedValues& vars) {
        const fs::path path = datafile::locateDataFile(dir / file);
        auto all = datafile::readAllVariables(path);
        datafile::NamedValues out(all.begin(), all.end());
        for (const auto& [name, value] : vars) {
            bool replaced = false;
            for (auto& [n, v] : out) {
                if (n == name) v = value, replaced = true;
            }
            if (!replaced) out.emplace_back(name, value);
        }
        datafile::writeVariables(path, out);
    }
    fs::path dir;
    static inline int serial = 0;
};

struct Started : testing::Session {
    explicit Started(const fs::path& dir) : Session(dir) {}
};

TEST(Startup, OpensTheMainAndComparisonWindowsWithTheFirstValues) {
    Started p(KELMODEX_SOURCE_DATA);
    const auto& g = p.app.gfx;
    EXPECT_EQ(g.openFigures(), (std::vector<int>{2, 1}));  // back to front: main in front
    EXPECT_EQ(g.currentFigureNumber(), 1);
    EXPECT_EQ(g.figure(1).name, "Norrsten Racing");
    EXPECT_EQ(g.figure(2).name, "Damper Curve Comparison");
    // The turn windows stay built, hidden, so their axes stay good.
    EXPECT_TRUE(g.exists(3));
    EXPECT_TRUE(g.exists(4));
    EXPECT_FALSE(g.isOpen(3));
    EXPECT_FALSE(g.isOpen(4));

    EXPECT_EQ(p.control("USUnits").value, 1);
    EXPECT_EQ(p.control("SIUnits").value, 0);
    EXPECT_EQ(p.control("xmin").string, "0");
    EXPECT_EQ(p.control("xmax").string, "10");
    EXPECT_EQ(p.control("ymin").string, "-500");
    EXPECT_EQ(p.control("ymax").string, "500");

    const core::State& s = p.app.state;
    EXPECT_EQ(s.counter, 1);
    EXPECT_EQ(s.counter2, 1);
    EXPECT_EQ(s.import, (datafile::NumberMatrix{1, 3, {0, 0, 0}}));
    EXPECT_EQ(s.ShockData.forceData, (core::Row{0}));
    EXPECT_EQ(s.ShockData.velocityData, (core::Row{0}));
    const std::string wd = fs::path(KELMODEX_SOURCE_DATA).string();
    EXPECT_EQ(s.path, wd);
    EXPECT_EQ(s.pn, wd + "/data/");
    EXPECT_EQ(s.compvel.size(), 21u);

    // The chart references point at the right axes.
    EXPECT_EQ(g.figureOf(s.plothandle), 2);
    EXPECT_EQ(g.axes(s.plothandle).tag, "plotwindow");
    EXPECT_EQ(g.axes(s.IDhandle).tag, "ID");
    EXPECT_EQ(g.axes(s.plothandle).xlabel.text, "Velocity (inches/s)");
    EXPECT_EQ(g.figureOf(s.plothandle_lht), 3);
    EXPECT_EQ(g.axes(s.balance_rht).ylabel.text, "% Front");
    EXPECT_EQ(g.figureOf(s.ID_rht), 4);

    // The logo replaced the placeholder and its axes are hidden.
    p.app.gfx.selectFigure(1);
    const graphics::Axes& logo = g.axes(p.app.gfx.findOne("Axes1"));
    EXPECT_FALSE(logo.visible);
    ASSERT_TRUE(logo.image.has_value());
    EXPECT_EQ(logo.image->cols, 115u);
    EXPECT_EQ(logo.image->rows, 51u);
}

TEST(Startup, CountersFromTheFilesAndTheSecondFileWins) {
    DataCopy data;
    data.set("kelmodex_matrix_2008_v22", {{"curveID1", datafile::Value::text("first")},
                                          {"counter2", datafile::Value::number(4)}});
    data.set("kelmodex_interface_v22",
             {{"curveID1", datafile::Value::text("second")}, {"LSC", datafile::Value::number(7)}});
    Started p(data.dir);
    EXPECT_EQ(p.app.state.curveID1, "second");
    EXPECT_EQ(p.app.state.counter, 1);          // neither file holds it
    EXPECT_EQ(p.app.state.counter2, 4);         // a file overrides the 1
    EXPECT_FALSE(p.app.state.LSC.has_value());  // not on the start-up load list
}

// A session's scripted services hold the test to the messages it provokes: a Plot click
// refused with a message that nobody looked at fails the test when the session ends.
TEST(Startup, ASessionFailsTheTestOverAnErrorNobodyExpected) {
    EXPECT_NONFATAL_FAILURE(
        {
            testing::Session s;
            s.type("xmax", "abc");
            EXPECT_FALSE(core::runAction(s.app, "view"));
        },
        "Unexpected error message shown:\n  \"The chart limits cannot be set: the box vmax");
    testing::Session s;
    s.type("xmax", "abc");
    EXPECT_FALSE(core::runAction(s.app, "view"));
    EXPECT_NE(s.services.takeError().find("the box vmax does not hold a number"), std::string::npos);
}

TEST(Startup, AMissingFileIsNamedWithItsFolderAndNoWindowIsLeft) {
    for (const char* missing : {"kelmodex_matrix_2008_v22.mat", "kelmodex_interface_v22.mat",
                                "plotfigure.mat", "rht.mat", "logo_small.bmp", "logo_plot.bmp"}) {
        SCOPED_TRACE(missing);
        DataCopy data;
        fs::remove(data.dir / missing);
        testing::CheckedServices services;
        App app;
        try {
            app::startHeadless(app, services, data.dir);
            ADD_FAILURE() << "start-up did not fail";
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(fs::path(missing).stem().string()), std::string::npos) << msg;
            EXPECT_NE(msg.find(data.dir.string()), std::string::npos) << msg;
        }
        EXPECT_TRUE(app.gfx.allFigures().empty());
    }
}

TEST(Startup, EveryButtonOfTheMainWindowSendsItsActionWord) {
    Started p(KELMODEX_SOURCE_DATA);
    std::vector<std::string> sent;
    for (const char* word : core::ActionTable::words()) {
        p.app.actions.install(word, [&sent, word](App&) { sent.push_back(word); });
    }
    std::vector<std::string> expected;
    p.app.gfx.selectFigure(1);
    for (graphics::ObjectId id : p.app.gfx.figure(1).children) {
        if (!p.app.gfx.isControl(id)) continue;
        graphics::Control& c = p.app.gfx.control(id);
        if (c.style != graphics::ControlStyle::PushButton &&
            c.style != graphics::ControlStyle::RadioButton) {
            continue;
        }
        ASSERT_TRUE(c.onClick) << c.string;
        if (c.tag == "trackdata") continue;  // opens a window, sends no word (tested below)
        if (c.tag == "dynorun") continue;    // reads runs, sends no word (tests/dyno)
        expected.push_back(c.action);
        p.app.gfx.selectFigure(1);
        c.onClick();
    }
    EXPECT_EQ(sent, expected);
    std::set<std::string> words(expected.begin(), expected.end());
    for (const char* w :
         {"view",    "clear",   "exit",    "print",     "import",  "export",  "save",
          "load",    "roehrig", "add3rd",  "overwrite", "rescale", "si",      "us",
          "balance", "stacks",  "lscscan", "hscscan",   "lsrscan", "hsrscan", "linear"}) {
        EXPECT_TRUE(words.count(w)) << w;
    }
}

TEST(Startup, TheTrackDataButtonOpensTheTrackWindow) {
    Started p(KELMODEX_SOURCE_DATA);
    graphics::Control* button = p.app.gfx.findControl(1, "trackdata");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->onClick);
    p.app.gfx.selectFigure(2);  // whatever window was used last
    button->onClick();
    bool open = false;
    for (int n : p.app.gfx.openFigures()) open = open || p.app.gfx.figure(n).tag == "TrackData";
    EXPECT_TRUE(open);
    EXPECT_EQ(p.services.errors, 0);
}

// The event loop ends with the last open window, not with the main window.
TEST(EventLoop, EndsWhenTheLastWindowIsClosed) {
    int argc = 1;
    char name[] = "startup_tests";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    Started p(KELMODEX_SOURCE_DATA);
    qtui::QtView view(p.app.gfx);
    p.app.services = &view.services();
    view.sync();

    auto window = [](const QString& title) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title) return w;
        }
        return nullptr;
    };
    ASSERT_NE(window("Norrsten Racing"), nullptr);
    ASSERT_NE(window("Damper Curve Comparison"), nullptr);

    // The comparison window first; the main window's close box then ends the
    // program (it is EXIT), and takes the hidden windows 2, 3 and 4 with it.
    bool mainStillOpen = false;
    QTimer::singleShot(50, [&] {
        window("Damper Curve Comparison")->close();
        QTimer::singleShot(50, [&] {
            mainStillOpen = p.app.gfx.isOpen(1) && !p.app.gfx.isOpen(2);
            window("Norrsten Racing")->close();
        });
    });
    QTimer::singleShot(5000, [] { QApplication::exit(99); });  // a hang fails, not blocks
    EXPECT_EQ(view.exec(), 0);
    EXPECT_TRUE(mainStillOpen);
    EXPECT_TRUE(p.app.gfx.openFigures().empty());
    EXPECT_TRUE(p.app.gfx.allFigures().empty());
}

// The program itself: a missing start-up file gives a message naming it and
// a non-zero exit status, without hanging on a dialog.
TEST(Program, AMissingStartupFileEndsWithAMessageAndNonZeroStatus) {
    DataCopy data;
    fs::remove(data.dir / "lht.mat");
    const std::string cmd = "cd '" + data.dir.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                            std::string(KELMODEX_PROGRAM) + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find("lht"), std::string::npos) << output;
    EXPECT_NE(output.find(data.dir.string()), std::string::npos) << output;
}

}  // namespace
}  // namespace kelmodex
