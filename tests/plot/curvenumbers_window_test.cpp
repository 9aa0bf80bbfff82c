// The "Curve numbers" window on the shipped data, offscreen: it follows the chart, and its Show
// ticks take curves off the chart without losing their slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "core/windows.h"
#include "model/curvenumbers.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using testing::Session;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using testing::cells;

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
    // A cell as the window shows it: row i's text under the column whose name (first header
    // line) starts with name. Columns are right-aligned, so a cell ends where its name ends.
    std::string shownCell(int row, const std::string& name) {
        const std::u32string header = chars(in("header").string);
        const std::u32string line = chars(in("row" + std::to_string(row)).string);
        const std::u32string want = chars(name);
        std::size_t at = header.find(U" " + want);
        if (at == std::u32string::npos) throw std::runtime_error("no column " + name);
        ++at;
        std::size_t end = header.find(U' ', at + want.size());
        while (end != std::u32string::npos && end + 1 < header.size() && header[end + 1] != U' ') {
            end = header.find(U' ', end + 1);  // a name with a space in it ("v knee")
        }
        if (end == std::u32string::npos) end = header.size();
        // The column starts after the previous one's end: two spaces before its widest text.
        std::size_t start = at;
        while (start > 0 && header[start - 1] == U' ') --start;
        if (end > line.size()) throw std::runtime_error("row " + std::to_string(row) + " is short");
        std::u32string cell = line.substr(start, end - start);
        // Right-aligned after at least two spaces (a long identification may reach in).
        while (!cell.empty() && cell.back() == U' ') cell.pop_back();
        const std::size_t gap = cell.rfind(U"  ");
        if (gap != std::u32string::npos) cell = cell.substr(gap + 2);
        std::string out;
        for (char32_t c : cell) {
            if (c != U' ' || !out.empty()) out += static_cast<char>(c);
        }
        return out;
    }
    double shownNumber(int row, const std::string& name) {
        const std::string cell = shownCell(row, name);
        try {
            return std::stod(cell);
        } catch (const std::exception&) {
            throw std::runtime_error("row " + std::to_string(row) + " " + name + ": '" + cell +
                                     "'");
        }
    }
    static std::u32string chars(const std::string& s) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if ((c & 0xC0) == 0x80) continue;
            out += c < 0x80 ? static_cast<char32_t>(c) : U'?';  // the layout counts characters
        }
        return out;
    }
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
    EXPECT_NE(in("header").string.find("c_LS"), std::string::npos);
    EXPECT_NE(in("headerunits").string.find("lbs/(in/s)"), std::string::npos);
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
    // The window's rows show the same numbers to four figures.
    EXPECT_NEAR(shownNumber(1, "c_LS"), usLow, 5e-4 * usLow);
    EXPECT_NEAR(shownNumber(3, "c_HS"), std::stod(t[3][chs]), 5e-4 * std::stod(t[3][chs]));
    EXPECT_NEAR(shownNumber(2, "v knee"), std::stod(t[2][knee]), 5e-4 * std::stod(t[2][knee]));

    // 10 inches/s is 0.254 m/s: the same physical grid, so the slopes convert exactly.
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("header").string.find("c_LS"), in("headerunits").string.find("N/(m/s)") + 3)
        << "the unit ends under its name";
    EXPECT_NE(in("range").string.find("0.254 m/s"), std::string::npos);
    t = table();
    ASSERT_EQ(t.size(), 5u);
    const double perUs = 4.45374 * 39.37007874015748;  // N/(m/s) per lbs/(inch/s)
    EXPECT_NEAR(std::stod(t[1][cls]), usLow * perUs, 1e-9 * usLow * perUs);
    EXPECT_NEAR(std::stod(t[1][chs]), usHigh * perUs, 1e-9 * usHigh * perUs);
    EXPECT_NEAR(std::stod(t[1][knee]), usKnee * 0.0254, 1e-12);
    EXPECT_NEAR(shownNumber(1, "c_LS"), usLow * perUs, 5e-4 * usLow * perUs);
    EXPECT_NEAR(shownNumber(1, "v knee"), usKnee * 0.0254, 5e-4 * usKnee * 0.0254);
    EXPECT_NE(in("headerunits").string.find("N/(m/s)"), std::string::npos);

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
    // The row shows the number and its change: "123.4 (-12%)".
    const std::string shown = shownCell(1, "c_LS");
    EXPECT_NEAR(std::stod(shown), std::stod(t[1][cls]), 5e-4 * std::stod(t[1][cls])) << shown;
    EXPECT_NE(shown.find("(" + std::string(want >= 0 ? "+" : "") +
                         std::to_string(static_cast<int>(std::lround(want))) + "%)"),
              std::string::npos)
        << shown << " want " << want;

    // "Copy table": the same text, header first, on the clipboard.
    in("copytable").onClick();
    EXPECT_EQ(services.clipboard, plot::curveNumbersText(app));
    EXPECT_EQ(services.clipboard.rfind("Curve\tIdentification\tBranch\tShown\t", 0), 0u);

    // Mass and rate typed: damping ratios from the low- and high-speed coefficients.
    // Typed key by key, as the boxes read them: no Return needed.
    for (const char* box : {"mass", "rate"}) ASSERT_TRUE(in(box).liveEdit) << box;
    for (const char* typed : {"7", "70", "700"}) {
        in("mass").string = typed;
        in("mass").onClick();
    }
    for (const char* typed : {"1", "15", "150"}) {
        in("rate").string = typed;
        in("rate").onClick();
    }
    t = table();
    const std::size_t zeta = column("\xce\xb6_LS");
    EXPECT_NEAR(std::stod(t[1][zeta]), model::dampingRatio(std::stod(t[1][cls]), {700, 150}, false),
                1e-12);
    EXPECT_NEAR(shownNumber(1, "\xce\xb6_LS"), std::stod(t[1][zeta]), 5e-4 * std::stod(t[1][zeta]));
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
    const fs::path folder =
        fs::temp_directory_path() / ("kelmodex-numbers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    services.nextSave = {false, "numbers.csv", folder.string() + "/"};
    in("savecsv").onClick();
    std::ifstream csv(folder / "numbers.csv");
    std::string first;
    std::vector<std::string> notes;
    while (std::getline(csv, first) && first.rfind("#", 0) == 0) notes.push_back(first);
    EXPECT_EQ(first.rfind("Curve,Identification,Branch,Shown,", 0), 0u) << first;
    // What the numbers were read with, each on a line of its own without a comma.
    const std::vector<std::string> said = {"# Range read: 0 to 10 inches/s",
                                           "# Corner mass: 700 lb", "# Wheel rate: 150 lbs/inch"};
    for (const std::string& line : said) {
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.rfind(line, 0) == 0;
        })) << line;
    }
    for (const std::string& n : notes) EXPECT_EQ(n.find(','), std::string::npos) << n;

    // A name typed without an extension gets ".csv"; an existing file of that name is asked
    // about, and kept when the answer is no.
    struct Case {
        const char* typed;
        const char* written;
    };
    for (const Case& c : {Case{"plain", "plain.csv"}, Case{"UPPER.CSV", "UPPER.CSV"},
                          Case{"run.v2", "run.v2.csv"}}) {
        services.nextSave = {false, c.typed, folder.string() + "/"};
        in("savecsv").onClick();
        EXPECT_TRUE(fs::exists(folder / c.written)) << c.typed;
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(fs::exists(folder / c.typed)) << c.typed;
        }
    }
    std::ofstream(folder / "kept.csv") << "mine";
    services.nextSave = {false, "kept", folder.string() + "/"};
    services.nextChoice = 1;
    in("savecsv").onClick();
    EXPECT_EQ(services.questions, 1);
    EXPECT_EQ(readText(folder / "kept.csv"), "mine");
    services.nextChoice = 0;
    in("savecsv").onClick();
    EXPECT_EQ(readText(folder / "kept.csv").rfind("# ", 0), 0u);
    fs::remove_all(folder);
}

TEST_F(CurveNumbersWindow, HoldsTheImportedCurveAndLeavesExitWorking) {
    plot();
    open();
    const fs::path folder =
        fs::temp_directory_path() / ("kelmodex-numbers-imp-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "measured.txt") << "0\t0\t0\n5\t100\t-80\n12\t200\t-150\n";
    services.nextOpen = {false, "measured.txt", folder.string() + "/"};
    act("import");
    auto t = table();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3][0], "Import");
    EXPECT_EQ(t[4][2], "rebound");
    // Each of its rows names its branch, in the window and in the text.
    EXPECT_NE(in("row3").string.find("Comp: Imported curve"), std::string::npos)
        << in("row3").string;
    EXPECT_NE(in("row4").string.find("Reb: Imported curve"), std::string::npos)
        << in("row4").string;
    EXPECT_EQ(t[4][1], "Reb: Imported curve");
    EXPECT_DOUBLE_EQ(shownNumber(4, "F@5in/s"), 80);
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

// The window on the screens it must fit: four curves, a baseline and damping ratios (the
// widest table), every control and every row inside the window, the window inside the
// screen's free area with its frame and title bar.
TEST_F(CurveNumbersWindow, FitsTheScreenItOpensOn) {
    struct Screen {
        double width, height;
    };
    for (const Screen& screen : {Screen{1366, 768}, Screen{1920, 1080}, Screen{1280, 1024}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.width)) + "x" +
                     std::to_string(static_cast<int>(screen.height)));
        if (window) app.gfx.deleteFigure(window);
        app.state.curveNumbers = 0;
        services.screen = graphics::ScreenArea{1, 1, screen.width, screen.height};
        if (app.state.counter < 4) {
            plotThree();
            choose("CompressionValve", "L140");
            plot();
        }
        open();
        // Where the screen has room, the main window stays uncovered by the plain table.
        const graphics::Rect main = app.gfx.figure(core::kMainWindow).position;
        if (screen.width >= 1920) {
            EXPECT_GE(app.gfx.figure(window).position.left, main.left + main.width);
        }
        graphics::Control& base = in("baseline");
        base.value = 2;
        base.onClick();
        in("mass").string = "700";
        in("rate").string = "150";
        in("rate").onClick();
        ASSERT_NE(in("header").string.find("\xce\xb6_HS"), std::string::npos);
        ASSERT_FALSE(in("row8").string.empty());

        const graphics::Figure& f = app.gfx.figure(window);
        const graphics::Rect w = f.position;
        EXPECT_GE(w.left, 1 + 8);
        EXPECT_LE(w.left + w.width - 1, screen.width - 8);
        EXPECT_GE(w.bottom, 1 + 8);
        EXPECT_LE(w.bottom + w.height - 1 + 32, screen.height);
        for (graphics::ObjectId id : f.children) {
            if (!app.gfx.isControl(id)) continue;
            const graphics::Control& c = app.gfx.control(id);
            if (!c.visible) continue;
            EXPECT_LE(c.position.left + c.position.width - 1, w.width) << c.tag;
            EXPECT_GE(c.position.bottom, 1) << c.tag;
            EXPECT_LE(c.position.bottom + c.position.height - 1, w.height) << c.tag;
        }
        // No row is wider than its control (7 pixels a character of the 8-point fixed font).
        for (int i = 1; i <= plot::kCurveNumbersRows; ++i) {
            const graphics::Control& row = in("row" + std::to_string(i));
            EXPECT_LE(7.0 * static_cast<double>(chars(row.string).size()), row.position.width)
                << row.string;
        }
        EXPECT_LE(7.0 * static_cast<double>(chars(in("header").string).size()),
                  in("header").position.width);
    }

    // The placement alone: right of the main window where it fits, else against the right
    // edge of the free area (a panel on the left: the area starts at 49), never past it.
    struct Case {
        double content;
        graphics::ScreenArea area;
        double left, width;
    };
    const graphics::Rect main{1, 300, 700, 460};
    const Case cases[] = {
        {1100, {1, 1, 1920, 1080}, 713, 1100},
        {1100, {1, 1, 1366, 768}, 1 + 1366 - 8 - 1100, 1100},
        {1500, {1, 1, 1366, 768}, 9, 1366 - 16},
        {1100, {49, 1, 1872, 1080}, 713, 1100},
        {500, {49, 1, 1872, 1080}, 713, 840},  // never narrower than its controls
    };
    for (const Case& c : cases) {
        const graphics::Rect r = plot::curveNumbersPlace(c.content, 678, main, c.area);
        EXPECT_DOUBLE_EQ(r.left, c.left) << c.content << " on " << c.area.width;
        EXPECT_DOUBLE_EQ(r.width, c.width);
        EXPECT_LE(r.left + r.width, c.area.left + c.area.width - 8);
        EXPECT_GE(r.bottom, c.area.bottom + 8);
    }
}

}  // namespace
}  // namespace kelmodex
