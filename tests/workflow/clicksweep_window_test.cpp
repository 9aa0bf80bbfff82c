// The "Click sweep" window on the shipped data, offscreen: its table is the sweep of the main
// window's set-up, shaded per speed, the set-up's own click marked; a row click sets that click
// in the main window; it follows the unit switch and a changed set-up, and a closed window
// refuses what needs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "car/ridewindow.h"
#include "core/windows.h"
#include "model/curvenumbers.h"
#include "platform/error.h"
#include "plot/curvenumberswindow.h"
#include "synthesis/clicksweep.h"
#include "tests/support/folders.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"
#include "workflow/clicksweep.h"

namespace kelmodex {
namespace {

using testing::Session;

using testing::cells;

class ClickSweepWindow : public ::testing::Test, public Session {
  protected:
    // Opened as the user opens it, from the chart's menu; the program's own hook follows every
    // action with it.
    int open() {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == "Click sweep\u2026") {
                e.run();
                return window = workflow::clickSweepWindow(app);
            }
        }
        ADD_FAILURE() << "the chart menu has no entry Click sweep\u2026";
        return 0;
    }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    graphics::Control& cell(int row, int col) {
        return in("cell" + std::to_string(row) + "_" + std::to_string(col));
    }
    void chooseAdjuster(const std::string& name) {
        graphics::Control& c = in("adjuster");
        const auto it = std::find(c.items.begin(), c.items.end(), name);
        ASSERT_NE(it, c.items.end());
        c.value = static_cast<double>(it - c.items.begin() + 1);
        c.onClick();
    }
    // Rows whose click cell carries the mark.
    std::vector<int> marked() {
        std::vector<int> out;
        for (int r = 1; r <= workflow::kClickSweepRows; ++r) {
            if (cell(r, 0).string.rfind("\u25B6", 0) == 0) out.push_back(r);
        }
        return out;
    }
    int window = 0;
};

TEST_F(ClickSweepWindow, ShowsTheSweepOfTheMainWindowShadedWithItsOwnClickMarked) {
    // Other windows open first; the sweep opens beside them and leaves them alone.
    const int numbers = plot::openCurveNumbers(app);
    const int ride = car::openRideWindow(app);
    plot();
    open();
    ASSERT_NE(window, 0);
    EXPECT_NE(window, numbers);
    EXPECT_NE(window, ride);
    EXPECT_TRUE(app.gfx.isOpen(numbers));
    EXPECT_TRUE(app.gfx.isOpen(ride));
    EXPECT_EQ(workflow::openClickSweep(app), window) << "a second open raises the same window";
    // It fits a 1366x768 screen with its frame and title bar.
    const graphics::Rect place = app.gfx.figure(window).position;
    EXPECT_LE(place.width, 1366 - 16);
    EXPECT_LE(place.height, 768 - 40 - 32);

    // The table is the typed sweep of the set-up (US units at start-up), LSC first.
    const core::Setup setup = core::readSetup(app.gfx);
    const std::vector<double> speeds = plot::speedPoints(app, false);
    const synthesis::ClickSweep s =
        synthesis::clickSweep(app, setup, model::ScanAdjuster::LSC, speeds);
    const auto table = cells(workflow::clickSweepText(app));
    ASSERT_EQ(table.size(), s.rows.size() + 1);
    EXPECT_EQ(table[0][0], "LSC click");
    EXPECT_EQ(table[0][1], "Force at 1 inches/s (lbs)");
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        ASSERT_EQ(table[r + 1].size(), speeds.size() + 1);
        EXPECT_EQ(table[r + 1][0], s.rows[r].text);
        for (std::size_t k = 0; k < speeds.size(); ++k) {
            EXPECT_EQ(std::stod(table[r + 1][k + 1]), s.rows[r].force[k]);
        }
    }
    EXPECT_EQ(in("head1_1").string, "1\ninches/s");
    EXPECT_EQ(in("head2_4").string, "10\ninches/s");
    // Shaded per speed: the rows of the least and the largest force differ in colour, the cells
    // show the forces.
    std::size_t lo = 0, hi = 0;
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        if (s.rows[r].force[3] < s.rows[lo].force[3]) lo = r;
        if (s.rows[r].force[3] > s.rows[hi].force[3]) hi = r;
    }
    EXPECT_FALSE(cell(static_cast<int>(lo) + 1, 4).background ==
                 cell(static_cast<int>(hi) + 1, 4).background);
    EXPECT_NEAR(std::stod(cell(static_cast<int>(hi) + 1, 4).string), s.rows[hi].force[3], 0.05);
    // The set-up's own click, and only it, is marked.
    ASSERT_TRUE(s.own.has_value());
    EXPECT_EQ(marked(), std::vector<int>{static_cast<int>(*s.own) + 1});
    EXPECT_EQ(cell(static_cast<int>(*s.own) + 1, 0).string, "\u25B6 " + setup.lsc.text);

    // Another adjuster: 51 high-speed rebound clicks over both blocks.
    chooseAdjuster("HSR");
    const auto hsr = cells(workflow::clickSweepText(app));
    EXPECT_EQ(hsr.size(),
              synthesis::adjusterItems(app.state.popups, model::ScanAdjuster::HSR).size() + 1);
    EXPECT_EQ(hsr[0][0], "HSR click");
    EXPECT_EQ(cell(51, 0).string.empty(), false);
    EXPECT_EQ(marked().size(), 1u);

    // Copy and CSV hold the same table.
    in("copytable").onClick();
    EXPECT_EQ(services.clipboard, workflow::clickSweepText(app));
    testing::ScratchFolder folder("sweep-csv");
    services.nextSave = {false, "sweep", folder.path().string() + "/"};
    in("savecsv").onClick();
    std::ifstream csv(folder.path() / "sweep.csv");
    ASSERT_TRUE(csv.good());
    std::string first, header;
    std::getline(csv, first);
    std::getline(csv, header);
    EXPECT_EQ(first.rfind("# The set-up's own click: ", 0), 0u) << first;
    EXPECT_EQ(header.rfind("HSR click,Force at 1 inches/s (lbs),", 0), 0u) << header;
}

TEST_F(ClickSweepWindow, ARowClickSetsThatClickInTheMainWindowWithoutPlotting) {
    plot();
    open();
    const double counter = app.state.counter;
    const auto table = cells(workflow::clickSweepText(app));
    for (int row : {1, 7, 40}) {
        SCOPED_TRACE("row " + std::to_string(row));
        cell(row, 2).onClick();  // any cell of the row
        const graphics::Control& lsc = control("LSC");
        EXPECT_EQ(lsc.value, static_cast<double>(row));
        EXPECT_EQ(lsc.selectedItem(), table[static_cast<std::size_t>(row)][0]);
        EXPECT_EQ(marked(), std::vector<int>{row});
        EXPECT_EQ(app.state.counter, counter) << "the row sets the click, it does not plot";
    }
    // Plot then draws the click chosen in the table: its forces are the row's.
    cell(12, 0).onClick();
    plot();
    const core::OverlayRecord& r =
        app.state.plotdata[static_cast<std::size_t>(app.state.counter) - 2];
    const model::BranchSamples b{r.compression_velocity, r.compression_force, "c", "", ""};
    const auto now = cells(workflow::clickSweepText(app));
    EXPECT_EQ(std::stod(now[12][1]), model::forceAt(b, 1.0));
    EXPECT_EQ(std::stod(now[12][4]), model::forceAt(b, 10.0));
}

TEST_F(ClickSweepWindow, FollowsTheUnitSwitchAndTheSetUpAndSaysWhyItCannotSweep) {
    open();
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("head1_1").string, "0.025\nm/s");
    EXPECT_EQ(cells(workflow::clickSweepText(app))[0][1], "Force at 0.025 m/s (N)");
    // A set-up Plot refuses empties the table and says why; mending it brings the table back.
    type("piston", "10");
    act("si");
    EXPECT_EQ(in("status").string.rfind("No sweep: ", 0), 0u) << in("status").string;
    EXPECT_EQ(cell(1, 1).string, "");
    EXPECT_THROW(workflow::clickSweepText(app), Error);
    type("piston", "46");
    act("si");
    EXPECT_NE(cell(1, 1).string, "");
    // Own click follows the main window.
    choose("LSC", "3");
    act("si");
    EXPECT_EQ(marked(), std::vector<int>{4});
}

TEST_F(ClickSweepWindow, AClosedWindowRefusesWhatNeedsIt) {
    open();
    app.gfx.closeFigure(window);
    EXPECT_EQ(workflow::clickSweepWindow(app), 0);
    EXPECT_NO_THROW(workflow::followClickSweep(app));
    EXPECT_THROW(workflow::chooseSweepRow(app, 1), Error);
    EXPECT_THROW(workflow::clickSweepText(app), Error);
    const double lsc = control("LSC").value;
    plot();
    EXPECT_EQ(control("LSC").value, lsc);
    // Opened again, it works as before.
    open();
    EXPECT_NO_THROW(workflow::chooseSweepRow(app, 2));
    EXPECT_EQ(control("LSC").value, 2);
}

}  // namespace
}  // namespace kelmodex
