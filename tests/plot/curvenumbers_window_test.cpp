// The "Curve numbers" window on the shipped data, offscreen: it follows the chart, and its Show
// ticks take curves off the chart without losing their slots.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "model/curvenumbers.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using testing::Session;

std::vector<std::vector<std::string>> cells(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            row.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        out.push_back(row);
    }
    return out;
}

class CurveNumbersWindow : public ::testing::Test, public Session {
  protected:
    void plotThree() {
        for (const char* valve : {"D21", "D35", "L50"}) {
            choose("CompressionValve", valve);
            plot();
        }
    }
    int open() { return window = plot::openCurveNumbers(app); }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    std::vector<std::vector<std::string>> table() { return cells(plot::curveNumbersText(app)); }
    std::size_t column(const std::string& headingStart) {
        const auto head = table()[0];
        for (std::size_t i = 0; i < head.size(); ++i) {
            if (head[i].rfind(headingStart, 0) == 0) return i;
        }
        throw std::runtime_error("no column " + headingStart);
    }
    // The chart's lines in overlay i's colour.
    int linesOf(int i) {
        int n = 0;
        for (const auto& l : chart().lines) n += l.color == plot::overlayColor(i);
        return n;
    }
    bool idListNames(const std::string& id) {
        for (const auto& t : ids().texts) {
            if (t.string == id) return true;
        }
        return false;
    }
    int window = 0;
};

TEST_F(CurveNumbersWindow, FollowsPlotUnitsSwitchAndClear) {
    plot();
    open();
    EXPECT_EQ(app.gfx.figure(window).name, "Curve numbers");
    auto t = table();
    ASSERT_EQ(t.size(), 3u);  // header, curve 1 compression and rebound
    EXPECT_EQ(t[1][0], "1");
    EXPECT_EQ(t[1][2], "compression");
    EXPECT_EQ(t[2][2], "rebound");
    EXPECT_NE(in("header").string.find("c_LS lbs/(in/s)"), std::string::npos);
    EXPECT_NE(in("row1").string.rfind("1", 0), std::string::npos);

    choose("CompressionValve", "L50");
    plot();
    t = table();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3][0], "2");
    EXPECT_FALSE(in("row3").string.empty());
    const std::size_t cls = column("c_LS"), chs = column("c_HS"), knee = column("v knee");
    const double usLow = std::stod(t[1][cls]), usHigh = std::stod(t[1][chs]);
    const double usKnee = std::stod(t[1][knee]);

    // 10 inches/s is 0.254 m/s: the same physical grid, so the slopes convert exactly.
    clickRadio("SIUnits", "si");
    EXPECT_NE(in("header").string.find("c_LS N/(m/s)"), std::string::npos);
    EXPECT_NE(in("range").string.find("0.254 m/s"), std::string::npos);
    t = table();
    ASSERT_EQ(t.size(), 5u);
    const double perUs = 4.45374 * 39.37007874015748;  // N/(m/s) per lbs/(inch/s)
    EXPECT_NEAR(std::stod(t[1][cls]), usLow * perUs, 1e-9 * usLow * perUs);
    EXPECT_NEAR(std::stod(t[1][chs]), usHigh * perUs, 1e-9 * usHigh * perUs);
    EXPECT_NEAR(std::stod(t[1][knee]), usKnee * 0.0254, 1e-12);

    // Rescale to a new vmax: a new range end; beyond the curves' end a row says why.
    type("xmax", "0.1");
    act("rescale");
    EXPECT_NE(in("range").string.find("0 to 0.1 m/s"), std::string::npos);
    type("xmax", "50");
    act("rescale");
    EXPECT_NE(in("row1").string.find("ends at"), std::string::npos) << in("row1").string;
    EXPECT_NE(table()[1].back().find("ends at"), std::string::npos);
    type("xmax", "0.254");
    act("rescale");

    tick("clearall", true);
    act("clear");
    EXPECT_EQ(table().size(), 1u);
    EXPECT_TRUE(in("row1").string.empty());
    EXPECT_FALSE(in("show1").visible);
}

TEST_F(CurveNumbersWindow, AHiddenCurveLeavesTheChartAndComesBackWithItsNumber) {
    plotThree();
    open();
    const std::string id2 = app.state.plotdata[1].curveID1;
    ASSERT_TRUE(idListNames(id2));
    ASSERT_EQ(linesOf(2), 2);
    // Curve 2's Show tick sits on its compression row, the table's third.
    ASSERT_TRUE(in("show3").visible);
    ASSERT_FALSE(in("show4").visible);
    in("show3").value = 0;
    in("show3").onClick();
    EXPECT_EQ(linesOf(2), 0);
    EXPECT_EQ(linesOf(1), 2);
    EXPECT_EQ(linesOf(3), 2);
    EXPECT_FALSE(idListNames(id2));
    EXPECT_TRUE(idListNames(app.state.plotdata[2].curveID1));
    EXPECT_EQ(table()[3][3], "no");  // still in the table, with its numbers
    EXPECT_FALSE(table()[3][5].empty());

    // Plot and a units switch keep the choice; the next curve is 4, shown.
    choose("CompressionValve", "D21");
    plot();
    EXPECT_EQ(linesOf(2), 0);
    EXPECT_EQ(linesOf(4), 2);
    clickRadio("SIUnits", "si");
    EXPECT_EQ(linesOf(2), 0);
    EXPECT_FALSE(idListNames(id2));
    EXPECT_EQ(in("show3").value, 0);

    // Ticked again, it returns in its own colour and place.
    in("show3").value = 1;
    in("show3").onClick();
    EXPECT_EQ(linesOf(2), 2);
    EXPECT_TRUE(idListNames(id2));
    for (const auto& t : ids().texts) {
        if (t.string == id2) {
            EXPECT_NEAR(t.y, 1.04 - 0.06 * 2, 1e-12);
        }
    }

    // Clear keeping curve 1 forgets the choices of the slots it empties.
    in("show1").value = 0;
    in("show1").onClick();
    in("show5").value = 0;
    in("show5").onClick();
    EXPECT_EQ(app.state.hiddenCurves, (std::vector<int>{1, 3}));
    tick("clearall", false);
    act("clear");
    EXPECT_EQ(app.state.hiddenCurves, (std::vector<int>{1}));
    EXPECT_EQ(linesOf(1), 0);
}

TEST_F(CurveNumbersWindow, BaselineCopyTableAndRememberedBoxes) {
    plotThree();
    open();
    // A baseline adds a change in % for every number of the other rows.
    graphics::Control& base = in("baseline");
    const auto item = std::find(base.items.begin(), base.items.end(), "2 compression");
    ASSERT_NE(item, base.items.end());
    base.value = static_cast<double>(item - base.items.begin() + 1);
    base.onClick();
    EXPECT_EQ(in("baseline").selectedItem(), "2 compression");
    auto t = table();
    const std::size_t cls = column("c_LS");
    const std::size_t change = column("c_LS lbs/(in/s) change vs 2 compression (%)");
    EXPECT_TRUE(t[3][change].empty());  // the baseline itself
    const double want = (std::stod(t[1][cls]) - std::stod(t[3][cls])) / std::stod(t[3][cls]) * 100;
    EXPECT_NEAR(std::stod(t[1][change]), want, 1e-9 * std::abs(want) + 1e-12);
    EXPECT_NE(in("row1").string.find("%)"), std::string::npos);

    // "Copy table": the same text, header first, on the clipboard.
    in("copytable").onClick();
    EXPECT_EQ(services.clipboard, plot::curveNumbersText(app));
    EXPECT_EQ(services.clipboard.rfind("Curve\tIdentification\tBranch\tShown\t", 0), 0u);

    // Mass and rate typed: damping ratios from the low- and high-speed coefficients.
    in("mass").string = "700";
    in("rate").string = "150";
    in("rate").onClick();
    t = table();
    const std::size_t zeta = column("\xce\xb6_LS");
    EXPECT_NEAR(std::stod(t[1][zeta]),
                model::dampingRatio(std::stod(t[1][cls]), {700, 150}, false), 1e-12);
    EXPECT_NE(in("header").string.find("\xce\xb6_HS"), std::string::npos);

    // Each unit system keeps its own boxes, remembered through the settings service.
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("mass").string, "");
    EXPECT_EQ(in("velocities").string, "0.025, 0.05, 0.125, 0.25");
    in("mass").string = "320";
    in("rate").string = "27";
    in("rate").onClick();
    clickRadio("USUnits", "us");
    EXPECT_EQ(in("mass").string, "700");
    EXPECT_EQ(in("velocities").string, "1, 2, 5, 10");
    EXPECT_EQ(services.readSetting("curveNumbers/si/mass"), "320");
    EXPECT_EQ(services.readSetting("curveNumbers/us/rate"), "150");

    // "Save as CSV...": the same table, comma-separated, where the dialog says.
    const fs::path folder = fs::temp_directory_path() / ("kelmodex-numbers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    services.nextSave = {false, "numbers.csv", folder.string() + "/"};
    in("savecsv").onClick();
    std::ifstream csv(folder / "numbers.csv");
    std::string first;
    std::getline(csv, first);
    EXPECT_EQ(first.rfind("Curve,Identification,Branch,Shown,", 0), 0u) << first;
    fs::remove_all(folder);
}

TEST_F(CurveNumbersWindow, HoldsTheImportedCurveAndLeavesExitWorking) {
    plot();
    open();
    const fs::path folder = fs::temp_directory_path() / ("kelmodex-numbers-imp-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "measured.txt") << "0\t0\t0\n5\t100\t-80\n12\t200\t-150\n";
    services.nextOpen = {false, "measured.txt", folder.string() + "/"};
    act("import");
    auto t = table();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3][0], "Import");
    EXPECT_EQ(t[4][2], "rebound");
    // Read as magnitudes: 80 lbs at 5 inches/s, so 16 lbs/(inch/s) below 5.
    const std::size_t at5 = column("F@5in/s");
    EXPECT_DOUBLE_EQ(std::stod(t[4][at5]), 80);
    EXPECT_FALSE(in("show5").visible);  // a held curve has its Hold box, no Show tick
    fs::remove_all(folder);

    // Rescale and EXIT from the main window with the window open; a held import stays in
    // the table, one no longer held leaves it with the chart.
    tick("holdimport", true);
    act("rescale");
    EXPECT_EQ(table().size(), 5u);
    tick("holdimport", false);
    act("rescale");
    EXPECT_EQ(table().size(), 3u);
    act("exit");
    EXPECT_TRUE(app.gfx.allFigures().empty());
}

}  // namespace
}  // namespace kelmodex
