// The "Car" window driven headless like a user drives it: corners taken from the main window,
// Plot all four beside the other windows, refusals that change nothing, the ride boxes in both
// unit systems, car files through the dialogs, and the balance of the assigned curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "balance/forcebalance.h"
#include "car/carwindow.h"
#include "core/setup.h"
#include "core/windows.h"
#include "files/carfile.h"
#include "model/units.h"
#include "plot/curvenumberswindow.h"
#include "tests/support/folders.h"
#include "tests/support/plotsetups.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"
#include "track/trackwindow.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using testing::Session;

// Four different dampers: valve, LSC, HSC, LSR, HSR item numbers of the main window.
const std::array<testing::Setup, 4> kCorners{{{1, 3, 5, 4, 6}, {2, 8, 2, 7, 3}, {3, 1, 9, 2, 8},
                                              {1, 12, 12, 10, 11}}};

using testing::cells;

// Drives the Car window headlessly through a Session. The window is opened from the chart's
// context-menu entry "Car…", its corners are filled from the main window, and tests check Plot all
// four, refusals, ride boxes in both unit systems, car files and the balance table. in() finds a
// control of the car window by tag, and click, typeIn and pick change a control as a user would
// and then run its onClick. row() reads one named row of car::carTableText through cells(), so
// checks see numbers as the window formats them. open() must come first: window stays 0 until then
// and every control lookup uses it.
class CarWindow : public ::testing::Test, public Session {
  protected:
    CarWindow() : scratch("carwindow") {}

    void menu(const std::string& label) {
        // Runs the first entry whose label matches exactly. FAIL() only leaves this helper, and
        // the missing window then shows as a later failure.
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == label) {
                e.run();
                return;
            }
        }
        FAIL() << "the chart menu has no entry " << label;
    }
    int open() {
        menu("Car\u2026");
        return window = app.state.carWindow;
    }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window, tag);
        // Throws so that a misspelt tag fails the test with the tag named instead of dereferencing
        // null.
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    void click(const std::string& tag) { in(tag).onClick(); }
    void typeIn(const std::string& tag, const std::string& text) {
        in(tag).string = text;
        click(tag);
    }
    void pick(const std::string& tag, const std::string& item) {
        graphics::Control& c = in(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        // Item values are 1-based: the third item gives 3.
        c.value = static_cast<double>(it - c.items.begin() + 1);
        c.onClick();
    }
    void mainSetup(const testing::Setup& s) {
        // The compression valve is chosen by its item text so its callback runs. Items are indexed
        // from 0, hence valve − 1. The rest are set as raw values.
        choose("CompressionValve", control("CompressionValve").items[static_cast<std::size_t>(s.valve - 1)]);
        control("ReboundValve").value = s.valve;
        control("LSC").value = s.lsc;
        control("HSC").value = s.hsc;
        control("LSR").value = s.lsr;
        control("HSR").value = s.hsr;
    }
    // Each corner takes its damper from the main window, as a user sets it up there.
    void fillCorners() {
        for (std::size_t k = 0; k < 4; ++k) {
            mainSetup(kCorners[k]);
            // frommain1 to frommain4 take the main window's set-up into LF, RF, LR and RR.
            click("frommain" + std::to_string(k + 1));
        }
    }
    std::vector<std::string> row(const std::string& name) {
        for (auto& r : cells(car::carTableText(app))) {
            // The first cell of each row is its name; the row is returned with that name included.
            if (!r.empty() && r[0] == name) return r;
        }
        throw std::runtime_error("no row " + name);
    }
    std::vector<std::string> idTexts() {
        std::vector<std::string> out;
        for (const graphics::TextItem& t : ids().texts) {
            // Empty identification texts are skipped, so only named lines are searched.
            if (!t.string.empty()) out.push_back(t.string);
        }
        return out;
    }

    testing::ScratchFolder scratch;
    int window = 0;
};

// ---- Plot all four ----

TEST_F(CarWindow, PlotAllFourBesideTheOtherWindowsDrawsFourCurvesNamedByCorner) {
    // One curve already occupies record 0 and chart curve 1, so the corners get curves 2 to 5 and
    // the counter ends at 6.
    plot();  // a curve already on the chart: the corners take the next four slots
    const int numbers = plot::openCurveNumbers(app);
    const int trackData = track::openTrackWindow(app);
    open();
    ASSERT_NE(window, 0);
    EXPECT_EQ(app.gfx.figure(window).tag, car::kCarWindowTag);
    EXPECT_LE(app.gfx.figure(window).position.width + 16, 1366);
    EXPECT_LE(app.gfx.figure(window).position.height + 40, 768);
    fillCorners();
    const std::vector<graphics::Line> before = chart().lines;

    click("plotall");

    EXPECT_EQ(app.state.counter, 6);
    EXPECT_EQ(app.state.chartCurve, (std::array<int, 4>{2, 3, 4, 5}));
    // Each curve is what Plot draws for that corner's set-up, its identification naming the
    // corner after the curve's number.
    for (std::size_t k = 0; k < 4; ++k) {
        // Record k + 1, because record 0 holds the curve plotted first.
        const core::OverlayRecord& r = app.state.plotdata[k + 1];
        const std::string name = model::kCornerNames[k];
        // For the first corner this is "2 LF ". rfind at position 0 is a starts-with test.
        const std::string lead = std::to_string(k + 2) + " " + name + " ";
        EXPECT_EQ(r.curveID1.rfind(lead, 0), 0u) << r.curveID1;
        const core::Setup s = app.state.car.corners[k].setup;
        EXPECT_EQ(s.lsc.item, kCorners[k].lsc);
        const std::vector<std::string> shown = idTexts();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& t) {
            return t.find(name + " ") != std::string::npos;
        })) << name << " is named in no line of the identification list";
    }
    EXPECT_GT(chart().lines.size(), before.size());
    // The other windows stay open and follow: the Curve numbers window lists five curves.
    EXPECT_TRUE(app.gfx.isOpen(numbers));
    EXPECT_TRUE(app.gfx.isOpen(trackData));
    const std::string table = plot::curveNumbersText(app);
    // A table line starting with curve 5.
    EXPECT_NE(table.find("\n5\t"), std::string::npos) << table;
    EXPECT_EQ(row("Curve"), (std::vector<std::string>{"Curve", "2", "3", "4", "5"}));
    EXPECT_TRUE(services.takeErrors().empty());
}

TEST_F(CarWindow, PlotAllFourIsRefusedAsAWholeAndChangesNothing) {
    struct Case {
        const char* what;
        int curvesBefore;
        std::size_t badCorner;  // 4: none
        std::vector<std::string> message;
    };
    // Fourteen curves fit: with 11 taken only three are free. badCorner 4 spoils no corner, so
    // only the lack of room refuses.
    const std::vector<Case> cases{
        {"no room for four", 11, 4, {"four free curves", "11 of 14", "Nothing was plotted"}},
        {"a corner that cannot be computed", 2, 3, {"RR", "Nothing was plotted"}},
        {"the first corner bad", 0, 0, {"LF", "Nothing was plotted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session per case, so no case sees another's curves.
        Session s;
        core::App& a = s.app;
        for (int i = 0; i < c.curvesBefore; ++i) s.plot();
        for (graphics::MenuEntry& e : a.gfx.axes(a.state.plothandle).contextMenu) {
            if (e.label == "Car\u2026") e.run();
        }
        for (std::size_t k = 0; k < 4; ++k) {
            a.state.car.corners[k].setup = core::readSetup(a.gfx);
            // "x" is not a motion ratio, so that corner cannot be computed.
            if (k == c.badCorner) a.state.car.corners[k].setup.motionRatio = "x";
        }
        const double counter = a.state.counter;
        const std::vector<core::OverlayRecord> plotdata = a.state.plotdata;
        const std::vector<graphics::Line> lines = s.chart().lines;
        const std::array<int, 4> assigned = a.state.chartCurve;

        // Clicked directly, since the fixture's helpers act on the fixture's own session, not on
        // s.
        a.gfx.findControl(a.state.carWindow, "plotall")->onClick();

        const std::string m = s.services.takeError();
        for (const std::string& part : c.message) EXPECT_NE(m.find(part), std::string::npos) << m;
        // Refused as a whole: counter, records, chart lines and assignments are all as before.
        EXPECT_EQ(a.state.counter, counter);
        EXPECT_EQ(a.state.plotdata.size(), plotdata.size());
        for (std::size_t i = 0; i < plotdata.size() && i < a.state.plotdata.size(); ++i) {
            EXPECT_EQ(a.state.plotdata[i].curveID1, plotdata[i].curveID1);
        }
        EXPECT_EQ(s.chart().lines.size(), lines.size());
        EXPECT_EQ(a.state.chartCurve, assigned);
    }
}

// ---- the boxes ----

TEST_F(CarWindow, ARideBoxThatIsNotAPositiveNumberIsRefusedNamingItAndShowsThePreviousValue) {
    clickRadio("SIUnits", "si");
    plot();
    open();
    const std::vector<std::pair<std::string, std::string>> refused{
        {"sprung1", ""}, {"unsprung2", "abc"}, {"spring3", "-60"}, {"tyre4", "0"},
        {"sprung2", "inf"}, {"tyre1", "1e400"}, {"spring4", "2*30"}};
    const std::array<std::string, 4> names{"Sprung mass", "Unsprung mass", "Spring rate", "Tyre rate"};
    for (const auto& [tag, typed] : refused) {
        SCOPED_TRACE(tag + " <- '" + typed + "'");
        const core::Car car = app.state.car;
        const std::string shown = in(tag).string;
        typeIn(tag, typed);
        const std::string m = services.takeError();
        // The last digit names the corner: "tyre4" gives index 3, RR, and the message must read
        // "RR Tyre rate".
        const std::size_t k = static_cast<std::size_t>(tag.back() - '1');
        const std::string box = tag.substr(0, tag.size() - 1);
        const std::size_t which = box == "sprung" ? 0 : box == "unsprung" ? 1 : box == "spring" ? 2 : 3;
        EXPECT_NE(m.find(std::string(model::kCornerNames[k]) + " " + names[which]), std::string::npos) << m;
        EXPECT_EQ(in(tag).string, shown);
        // Whole-car equality through its JSON form: nothing in the car changed.
        EXPECT_EQ(files::carToJson(app.state.car), files::carToJson(car));
    }
    typeIn("unsprung3", "42.5");
    EXPECT_EQ(app.state.car.corners[2].ride.unsprungMass, 42.5);
    EXPECT_TRUE(services.takeErrors().empty());
}

TEST_F(CarWindow, UsUnitsShowPoundsAndLbsPerInchAndKeepTheCarInSI) {
    plot();
    open();
    std::mt19937 rng(std::random_device{}());
    // The seed is shown in the trace so a failing draw can be repeated.
    const unsigned seed = rng();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 r(seed);
    std::uniform_real_distribution<double> mass(20, 600), rate(10, 400);
    for (std::size_t k = 0; k < 4; ++k) {
        app.state.car.corners[k].ride = {mass(r), mass(r) / 8, rate(r), rate(r) * 5};
    }
    const core::Car si = app.state.car;
    clickRadio("USUnits", "us");
    ASSERT_EQ(core::unitsOf(app.gfx), model::Units::US);
    EXPECT_EQ(in("sprung1Label").string, "Sprung mass (lb):");
    EXPECT_EQ(in("tyre4Label").string, "Tyre rate (lbs/inch):");
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k + 1);
        // A relative tolerance of 1e-4, since the box shows a rounded text of the converted value.
        EXPECT_NEAR(std::stod(in("sprung" + n).string) * model::kKilogramsPerPound,
                    si.corners[k].ride.sprungMass, 1e-4 * si.corners[k].ride.sprungMass);
        EXPECT_NEAR(std::stod(in("spring" + n).string) * model::kNewtonsPerMmPerLbsPerInch,
                    si.corners[k].ride.springRate, 1e-4 * si.corners[k].ride.springRate);
        // The box confirmed as shown keeps the exact SI value.
        for (const char* b : {"sprung", "unsprung", "spring", "tyre"}) click(b + n);
    }
    clickRadio("SIUnits", "si");
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k + 1);
        for (const char* b : {"sprung", "unsprung", "spring", "tyre"}) click(b + n);
    }
    // Confirming every box in US and again in SI leaves the stored car exactly as it was.
    EXPECT_EQ(files::carToJson(app.state.car), files::carToJson(si));
    // A value typed in pounds is stored in kilograms.
    clickRadio("USUnits", "us");
    typeIn("sprung2", "500");
    typeIn("spring2", "1000");
    // The car keeps SI: 500 lb is stored as 500 × kKilogramsPerPound kilograms.
    EXPECT_DOUBLE_EQ(app.state.car.corners[1].ride.sprungMass, 500 * model::kKilogramsPerPound);
    EXPECT_DOUBLE_EQ(app.state.car.corners[1].ride.springRate,
                     1000 * model::kNewtonsPerMmPerLbsPerInch);
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("sprung2Label").string, "Sprung mass (kg):");
    // Back in SI the same mass reads about 226.796 kg.
    EXPECT_NEAR(std::stod(in("sprung2").string), 226.796185, 1e-3);
    EXPECT_TRUE(services.takeErrors().empty());
}

// ---- the details and corners ----

TEST_F(CarWindow, DetailsTypedAndCornersFromAndToTheMainWindow) {
    plot();
    open();
    // Filled with today's date in year-month-day form: 10 characters with '-' after the year.
    EXPECT_EQ(in("date").string.size(), 10u);  // today, YYYY-MM-DD
    EXPECT_EQ(in("date").string[4], '-');
    typeIn("name", "Car 7");
    typeIn("track", "Spa");
    typeIn("session", "Q2");
    typeIn("note", "wet");
    typeIn("cornernote3", "bump rubber touched");
    EXPECT_EQ(app.state.car.name, "Car 7");
    EXPECT_EQ(app.state.car.track, "Spa");
    EXPECT_EQ(app.state.car.session, "Q2");
    EXPECT_EQ(app.state.car.note, "wet");
    EXPECT_EQ(app.state.car.corners[2].note, "bump rubber touched");

    mainSetup(kCorners[1]);
    type("motionratio", "0.8");
    // Corner 3 takes the main window's damper and motion ratio.
    click("frommain3");
    const core::CarCorner corner = app.state.car.corners[2];
    EXPECT_EQ(corner.setup.lsc.item, kCorners[1].lsc);
    EXPECT_EQ(corner.setup.motionRatio, std::optional<std::string>("0.8"));
    EXPECT_EQ(corner.note, "bump rubber touched");  // the set-up only
    EXPECT_NE(in("summary3c").string.find("MR 0.8"), std::string::npos) << in("summary3c").string;
    EXPECT_NE(in("summary3a").string.find(corner.setup.lsc.text), std::string::npos);

    mainSetup(kCorners[3]);
    type("motionratio", "1");
    // tomain3 writes corner 3 back over the different set-up now in the main window.
    click("tomain3");
    const core::Setup main = core::readSetup(app.gfx);
    EXPECT_EQ(main.compressionValve.item, corner.setup.compressionValve.item);
    EXPECT_EQ(main.lsc.item, corner.setup.lsc.item);
    EXPECT_EQ(main.hsr.item, corner.setup.hsr.item);
    EXPECT_EQ(main.motionRatio, corner.setup.motionRatio);
    EXPECT_TRUE(services.takeErrors().empty());
}

TEST_F(CarWindow, ACurveNotOnTheChartIsRefusedAndAClearedChartTakesTheCurvesAway) {
    plot();
    plot();
    open();
    pick("curve2", "Curve 2");
    EXPECT_EQ(app.state.chartCurve[1], 2);
    // Only two curves exist, so Curve 9 is refused with a message naming the curve and the LF
    // corner.
    pick("curve1", "Curve 9");
    const std::string m = services.takeError();
    EXPECT_NE(m.find("Curve 9"), std::string::npos) << m;
    EXPECT_NE(m.find("LF"), std::string::npos) << m;
    EXPECT_EQ(app.state.chartCurve[0], 0);
    EXPECT_EQ(in("curve1").selectedItem(), "(none)");
    // Column 0 is the row name, so index 2 is the RF corner.
    EXPECT_EQ(row("Curve")[2], "2");
    act("clear");
    // Clearing the chart unassigns every corner, and the table then shows a dash.
    EXPECT_EQ(app.state.chartCurve, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(in("curve2").selectedItem(), "(none)");
    EXPECT_EQ(row("Curve")[2], "\u2013");
}

// ---- the numbers ----

TEST_F(CarWindow, TheCornersNumbersAreTheCurveNumbersOfTheirCurvesAndTheRideIsUnitFree) {
    clickRadio("SIUnits", "si");
    open();
    fillCorners();
    click("plotall");
    plot::openCurveNumbers(app);
    // The Curve numbers window's c_LS of each assigned curve's compression row.
    const auto numbers = cells(plot::curveNumbersText(app));
    std::size_t cls = 0;
    for (std::size_t i = 0; i < numbers.front().size(); ++i) {
        // Column 0 holds the curve number, so a cls still at 0 means no c_LS column was found.
        if (numbers.front()[i].rfind("c_LS", 0) == 0) cls = i;
    }
    ASSERT_NE(cls, 0u);
    const std::vector<std::string> mine = row("Comp c low-speed N/(m/s)");
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string curve = std::to_string(app.state.chartCurve[k]);
        bool found = false;
        for (const auto& r : numbers) {
            // Rows whose first cell is this curve's number and whose third cell says compression.
            if (r.size() > cls && r[0] == curve && r[2] == "compression") {
                // The car table's column k + 1 is corner k. A relative tolerance of 5e-4 covers
                // the two tables' differing rounding.
                EXPECT_NEAR(std::stod(mine[k + 1]), std::stod(r[cls]), 5e-4 * std::abs(std::stod(r[cls])));
                found = true;
            }
        }
        EXPECT_TRUE(found) << "curve " << curve;
    }
    // The ride numbers are computed in SI whatever the chart shows.
    const auto rideRows = {"Damping c N s/m", "Body f Hz", "Body \u03b6", "Wheel f Hz",
                           "Kerb min tyre load %"};
    std::vector<std::vector<std::string>> si;
    for (const char* r : rideRows) si.push_back(row(r));
    // Switching to US must leave the ride rows unchanged, while the damping row is now named in
    // lbs.
    clickRadio("USUnits", "us");
    std::size_t i = 0;
    for (const char* r : rideRows) EXPECT_EQ(row(r), si[i++]) << r;
    EXPECT_NO_THROW(row("Comp c low-speed lbs/(in/s)"));
}

TEST_F(CarWindow, TheBalanceIsThatOfTheAssignedCurvesNotOfTheLastFour) {
    open();
    fillCorners();
    // Four curves, the last two at another motion ratio, assigned in the reverse order of the
    // chart's slots: the right-hand dampers of a left-hand turn swap ratios between the orders.
    for (std::size_t i = 0; i < 4; ++i) {
        mainSetup(kCorners[i]);
        type("motionratio", i < 2 ? "1" : "0.6");
        // With no earlier curve these four plots fill records 0 to 3.
        plot();
    }
    // LF gets Curve 4, RF Curve 3, LR Curve 2, RR Curve 1, matching {p[3], p[2], p[1], p[0]}
    // below.
    for (std::size_t k = 0; k < 4; ++k) pick("curve" + std::to_string(k + 1), "Curve " + std::to_string(4 - k));
    const auto balanceRows = [&] {
        std::vector<std::vector<std::string>> out;
        for (const char* r : {"LHT compression", "LHT rebound", "RHT compression", "RHT rebound"}) {
            out.push_back(row(r));
        }
        return out;
    };
    const auto before = balanceRows();
    const std::vector<core::OverlayRecord>& p = app.state.plotdata;
    const model::BalanceShares assigned =
        balance::forceBalance({p[3], p[2], p[1], p[0]}, core::unitsOf(app.gfx));
    const model::BalanceShares lastFour =
        balance::forceBalance({p[0], p[1], p[2], p[3]}, core::unitsOf(app.gfx));
    // The first speed's LHT compression share, as the window shows it (one decimal).
    const std::vector<std::string> head = row("Front share % at");
    ASSERT_GE(before[0].size(), 2u);
    // The speed named in the first column of the shares' header row.
    const double v = std::stod(head.at(1));
    std::size_t at = 0;
    for (std::size_t i = 0; i < assigned.x.size(); ++i) {
        // The speed point nearest that value, so both shares are compared at the same speed.
        if (std::abs(assigned.x[i] - v) < std::abs(assigned.x[at] - v)) at = i;
    }
    // The window shows one decimal, so up to 0.05 apart; 0.051 allows for that.
    EXPECT_NEAR(std::stod(before[0][1]), assigned.CompBalanceLHT[at], 0.051);
    EXPECT_GT(std::abs(assigned.CompBalanceLHT[at] - lastFour.CompBalanceLHT[at]), 0.2)
        << "the fixture's corners must differ for the test to tell the orders apart";
    // A fifth curve plotted after changes nothing.
    testing::plotSetups(app, {{2, 1, 1, 1, 1}});
    EXPECT_EQ(balanceRows(), before);
    EXPECT_TRUE(services.takeErrors().empty());
}

// ---- car files ----

TEST_F(CarWindow, LoadAndSaveCarThroughTheDialogsAndARefusedFileChangesNothing) {
    plot();
    open();
    fillCorners();
    typeIn("name", "Saved car");
    typeIn("tyre2", "333");
    const std::string folder = scratch.path().string() + "/";
    // The next save dialog answers with this name and folder.
    services.nextSave = {false, "mycar", folder};
    click("savecar");
    ASSERT_TRUE(fs::exists(scratch.path() / "mycar.json"));
    EXPECT_EQ(app.state.carFile, (scratch.path() / "mycar.json").string());
    const core::Car saved = app.state.car;
    // The name typed again without ".json": the existing file is replaced only when the user
    // says so.
    const auto fileText = [&] {
        std::ifstream in(scratch.path() / "mycar.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string written = fileText();
    typeIn("name", "Other");
    services.nextSave = {false, "mycar", folder};
    // With no choice queued, the question about replacing the file ends the save and leaves the
    // file alone.
    services.nextChoice.reset();
    click("savecar");
    EXPECT_EQ(services.questions, 1);
    EXPECT_EQ(fileText(), written);
    // Choice 0 says to replace, so this save overwrites the file.
    services.nextChoice = 0;
    click("savecar");
    EXPECT_NE(fileText(), written);
    // The file is saved again with the first name, so loading it below brings back `saved`.
    typeIn("name", "Saved car");
    click("savecar");

    typeIn("name", "Changed");
    typeIn("tyre2", "100");
    services.nextOpen = {false, "mycar.json", folder};
    click("loadcar");
    EXPECT_EQ(files::carToJson(app.state.car), files::carToJson(saved));
    EXPECT_EQ(in("name").string, "Saved car");
    EXPECT_EQ(in("tyre2").string, "333");

    // Truncated JSON that cannot load.
    std::ofstream(scratch.path() / "bad.json") << "{\"version\": 2, \"name\": ";
    typeIn("name", "Kept");
    const core::Car kept = app.state.car;
    services.nextOpen = {false, "bad.json", folder};
    click("loadcar");
    const std::string m = services.takeError();
    EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
    EXPECT_EQ(files::carToJson(app.state.car), files::carToJson(kept));
    // A refused load keeps the car and the remembered file path.
    EXPECT_EQ(app.state.carFile, (scratch.path() / "mycar.json").string());
    EXPECT_EQ(in("name").string, "Kept");
    // A cancelled dialog changes nothing either.
    services.nextOpen = {};
    click("loadcar");
    EXPECT_EQ(files::carToJson(app.state.car), files::carToJson(kept));
}

TEST_F(CarWindow, ACornerExportedAsADamperFileLoadsBackIntoTheMainWindow) {
    plot();
    open();
    mainSetup(kCorners[2]);
    type("motionratio", "0.7");
    click("frommain2");
    const core::Setup corner = app.state.car.corners[1].setup;
    // The main window is moved to another damper and ratio, so loading back has to change it.
    mainSetup(kCorners[0]);
    type("motionratio", "1");
    services.nextSave = {false, "rf", scratch.path().string() + "/"};
    click("export2");
    ASSERT_TRUE(fs::exists(scratch.path() / "rf.mat"));
    services.nextOpen = {false, "rf.mat", scratch.path().string() + "/"};
    act("load");
    // Load's messages are taken and ignored so they don't mix with the checks below.
    services.takeErrors();  // what Load tells about the file, if anything
    const core::Setup main = core::readSetup(app.gfx);
    EXPECT_EQ(main.compressionValve.item, corner.compressionValve.item);
    EXPECT_EQ(main.lsc.item, corner.lsc.item);
    EXPECT_EQ(main.hsr.item, corner.hsr.item);
    EXPECT_EQ(main.motionRatio, std::optional<std::string>("0.7"));
}

TEST_F(CarWindow, CopyTableAndSaveAsCsvGiveTheTableTheWindowShows) {
    open();
    fillCorners();
    click("plotall");
    click("copytable");
    // The clipboard gets exactly the text the window's table is built from.
    EXPECT_EQ(services.clipboard, car::carTableText(app));
    const auto copied = cells(services.clipboard);
    EXPECT_EQ(copied.front(), (std::vector<std::string>{"Corner", "LF", "RF", "LR", "RR"}));
    services.nextSave = {false, "numbers", scratch.path().string() + "/"};
    click("savecsv");
    std::ifstream csv(scratch.path() / "numbers.csv");
    std::string first;
    std::getline(csv, first);
    // The CSV has the same header row, comma-separated.
    EXPECT_EQ(first, "Corner,LF,RF,LR,RR");
    // The window's rows show the same cells.
    EXPECT_NE(in("tablerow1").string.find("Curve"), std::string::npos);
    EXPECT_TRUE(services.takeErrors().empty());
}

}  // namespace
}  // namespace kelmodex
