// The "Ride" window on the shipped data, offscreen: it draws each chart curve's responses and
// kerb strike in the curve's colour, its table agrees with the ride model for the same curve,
// it follows the chart (units, Clear) and refuses a bad kerb without changing anything.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "car/ridewindow.h"
#include "core/windows.h"
#include "model/ride.h"
#include "model/units.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "tests/support/folders.h"
#include "tests/support/plotsetups.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"
#include "track/trackwindow.h"

namespace kelmodex {
namespace {

using testing::Session;

using testing::cells;

class RideWindow : public ::testing::Test, public Session {
  protected:
    // Runs the previous after-action hook first and then car::followRide, so any followers already
    // installed keep their order and the ride window refreshes after every action, as the tests'
    // act, clickRadio and plotSetups calls rely on.
    RideWindow() {
        // The program follows every action with its windows; the ride window joins them.
        auto before = app.afterAction;
        app.afterAction = [before](core::App& a) {
            if (before) before(a);
            car::followRide(a);
        };
        // A heavy corner on soft springs rides underdamped on the shipped curves (a new car's
        // corner is overdamped on all of them).
        app.state.car.corners[0].ride = kHeavy;
    }
    // Sprung mass 600 kg, unsprung 60 kg, spring 150 N/mm and tyre 600 N/mm, as the saved CSV
    // notes in the copy test read them back.
    static constexpr model::QuarterCar kHeavy{600, 60, 150, 600};
    void plotThree() {
        testing::plotSetups(app, {{1, 30, 30, 30, 30}, {1, 24, 30, 24, 30}, {9, 30, 30, 30, 30}});
    }
    // Keeps the figure number so that in() and axes() search this window; it stays 0 until open()
    // is called.
    int open() { return window = car::openRideWindow(app); }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window, tag);
        // Throws with the tag rather than handing back a null reference, so a renamed control
        // fails the test by name.
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    const graphics::Axes& axes(const std::string& tag) {
        return app.gfx.axes(app.gfx.findOne(window, tag));
    }
    void chooseIn(const std::string& tag, const std::string& item) {
        graphics::Control& c = in(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        // Pop-up values are 1-based positions in items: with items None, 1, 2, 3, choosing "2"
        // sets value 3 before the click handler runs.
        c.value = static_cast<double>(it - c.items.begin() + 1);
        c.onClick();
    }
    void typeIn(const std::string& tag, const std::string& text) {
        in(tag).string = text;
        in(tag).onClick();
    }
    // Rebuilds the table from rideText on every call, so it always reflects the window's current
    // state rather than a snapshot.
    std::vector<std::vector<std::string>> table() { return cells(car::rideText(app)); }
    std::size_t column(const std::string& start) {
        const auto head = table()[0];
        for (std::size_t i = 0; i < head.size(); ++i) {
            // A prefix match where the first header wins; "body f" therefore picks the plain
            // column and not a later "body f change vs 2", while "c (" skips "c change vs 2".
            if (head[i].rfind(start, 0) == 0) return i;
        }
        throw std::runtime_error("no column " + start);
    }
    double number(std::size_t row, const std::string& col) {
        // std::stod throws on an empty cell, so asking this for a blank (overdamped or failed)
        // cell ends the test with an exception.
        return std::stod(table()[row][column(col)]);
    }
    // Overlay i as the chart draws it, converted from the chart's units to SI.
    std::pair<model::CurveBranch, model::CurveBranch> curveInSI(int i) {
        const bool si = model::isSI(core::unitsOf(app.gfx));
        std::pair<model::CurveBranch, model::CurveBranch> out;
        // Takes the branches the chart itself would draw in the chart's current units, so the
        // expected numbers come from exactly the curves on screen.
        for (const plot::ChartBranch& b : plot::chartBranches(app.state, app.state, si)) {
            if (b.overlay != i) continue;
            model::CurveBranch c{b.velocity, b.force};
            if (!si) {
                // In US units the chart holds scaled values; dividing velocity by
                // kUsVelocityFactor and multiplying force by kUsForceDivisor undoes that scaling.
                for (double& v : c.velocity) v /= model::kUsVelocityFactor;
                for (double& f : c.force) f *= model::kUsForceDivisor;
            }
            (b.branch == "compression" ? out.first : out.second) = c;
        }
        return out;
    }
    // With the default Kerb this assumes a default-built kerb matches the one the window starts
    // with, which the table comparisons in the first test bear out.
    model::RideNumbers expected(int i, const model::QuarterCar& q, const model::Kerb& k = {}) {
        const auto [comp, reb] = curveInSI(i);
        // Uses the same sweep frequencies as the window, so responses line up index by index with
        // the drawn line samples.
        return model::rideNumbers(q, comp, reb, model::rideSweepFrequencies(), k);
    }
    int linesOf(const graphics::Axes& a, int i) {
        int n = 0;
        // The comparison adds 0 or 1 per line, counting the lines drawn in curve i's overlay
        // colour; curves are told apart by colour only.
        for (const auto& l : a.lines) n += l.color == plot::overlayColor(i);
        return n;
    }
    // The four axes every curve is drawn on: two frequency-response gains and two kerb-strike
    // traces.
    static constexpr const char* kPlots[4] = {"bodygain", "tyregain", "kerbbody", "kerbtyre"};
    int window = 0;
};

TEST_F(RideWindow, DrawsEveryCurveInItsColourBesideTheOtherWindowsAndAgreesWithTheModel) {
    plotThree();
    clickRadio("SIUnits", "si");
    const int numbers = plot::openCurveNumbers(app);
    const int track = track::openTrackWindow(app);
    const std::size_t chartLines = chart().lines.size();
    open();
    EXPECT_EQ(app.gfx.figure(window).name, "Ride");
    // The window is placed next to the chart window rather than on top of it.
    EXPECT_EQ(app.gfx.figure(window).openBeside, core::kChartWindow);
    EXPECT_TRUE(app.gfx.isOpen(numbers));
    EXPECT_TRUE(app.gfx.isOpen(track));
    // Opening the ride window must not add lines to the chart.
    EXPECT_EQ(chart().lines.size(), chartLines) << "nothing drawn into the chart";
    // The figure plus 16 for its side frames and 40 for its title bar must fit a 1366 by 768
    // screen.
    EXPECT_LE(app.gfx.figure(window).position.width + 16, 1366);
    EXPECT_LE(app.gfx.figure(window).position.height + 40, 768);

    const model::QuarterCar lf = app.state.car.corners[0].ride;
    // Precondition for the mode columns below: with the heavy corner, curve 1 has body and wheel
    // modes, so those cells hold numbers.
    ASSERT_FALSE(expected(1, lf).modes.overdamped);
    for (const char* tag : kPlots) {
        ASSERT_EQ(axes(tag).lines.size(), 3u) << tag;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(linesOf(axes(tag), i), 1) << tag << " curve " << i;
            // Lines are stored in curve order, so line i-1 belongs to curve i.
            EXPECT_EQ(axes(tag).lines[static_cast<std::size_t>(i - 1)].style,
                      graphics::LineStyle::Solid);
        }
    }
    EXPECT_TRUE(axes("bodygain").xLog);
    EXPECT_TRUE(axes("tyregain").xLog);
    EXPECT_EQ(axes("bodygain").xlim, (graphics::Limits{0.5, 30}));

    const auto t = table();
    // One header row plus one row per plotted curve.
    ASSERT_EQ(t.size(), 4u);
    for (int i = 1; i <= 3; ++i) {
        const model::RideNumbers want = expected(i, lf);
        const std::size_t r = static_cast<std::size_t>(i);
        SCOPED_TRACE("curve " + std::to_string(i));
        EXPECT_EQ(t[r][0], std::to_string(i));
        const auto near = [&](const std::string& col, double value) {
            // A relative tolerance of one part in a million, plus 1e-12 so that a value of exactly
            // zero still has a nonzero tolerance.
            EXPECT_NEAR(number(r, col), value, 1e-6 * std::abs(value) + 1e-12) << col;
        };
        near("c (", want.damping);
        near("body f", want.modes.bodyFrequency);
        near("body \xce\xb6", want.modes.bodyDamping);
        near("wheel f", want.modes.wheelFrequency);
        near("wheel \xce\xb6", want.modes.wheelDamping);
        near("peak body acc", want.kerb.peakBodyAcceleration);
        near("min tyre load", want.kerb.minTyreLoad);
        near("max compression", want.kerb.maxCompression);
        near("peak v comp", want.kerb.peakCompressionVelocity);
        near("peak v reb", want.kerb.peakReboundVelocity);
        // The lines are the same responses and traces.
        const graphics::Line& body = axes("bodygain").lines[r - 1];
        ASSERT_EQ(body.x.size(), want.responses.size());
        // Every 37th sample is checked, which still covers the sweep from its first frequency
        // onward.
        for (std::size_t k = 0; k < body.x.size(); k += 37) {
            EXPECT_NEAR(body.x[k], want.responses[k].frequency, 1e-12);
            EXPECT_NEAR(body.y[k], want.responses[k].bodyGain, 1e-6 * want.responses[k].bodyGain);
            EXPECT_NEAR(axes("tyregain").lines[r - 1].y[k], want.responses[k].tyreGain,
                        1e-6 * want.responses[k].tyreGain);
        }
        EXPECT_EQ(axes("kerbtyre").lines[r - 1].x.size(), want.kerb.time.size());
    }
    // The rows show the same curves; the curves differ, so their damping does too.
    EXPECT_NE(in("row1").string.find("1 "), std::string::npos);
    EXPECT_NE(t[1][column("c (")], t[2][column("c (")]);
    // There are only three curves, so the fourth row line stays blank.
    EXPECT_TRUE(in("row4").string.empty());
}

TEST_F(RideWindow, BaselineShowsChangesInPercentAndTheCornerPopUpPicksTheQuarterCar) {
    plotThree();
    clickRadio("SIUnits", "si");
    open();
    // One baseline choice per plotted curve, after None.
    EXPECT_EQ(in("baseline").items, (std::vector<std::string>{"None", "1", "2", "3"}));
    chooseIn("baseline", "2");
    const auto t = table();
    const std::size_t bodyF = column("body f"), change = column("body f change vs 2");
    const std::size_t c = column("c ("), cChange = column("c change vs 2");
    for (std::size_t r : {1u, 3u}) {
        EXPECT_NEAR(std::stod(t[r][change]),
                    *model::percentChange(std::stod(t[r][bodyF]), std::stod(t[2][bodyF])), 1e-9);
        EXPECT_NEAR(std::stod(t[r][cChange]),
                    *model::percentChange(std::stod(t[r][c]), std::stod(t[2][c])), 1e-9);
    }
    // The change columns of the baseline row itself are left empty rather than showing 0.
    EXPECT_EQ(t[2][change], "") << "the baseline has no change against itself";
    EXPECT_NE(in("row1").string.find("%"), std::string::npos);
    // Row 2 is the baseline, so its line carries no percentage.
    EXPECT_EQ(in("row2").string.find("%"), std::string::npos);

    // Another corner: its own masses and rates, nothing else. On this one every curve damps
    // the car past critical: no modes, the kerb figures still.
    app.state.car.corners[3].ride = {180, 35, 40, 250};
    // Index 3 of corners is the RR corner; choosing it makes the window recompute with that
    // corner's quarter car.
    chooseIn("corner", "RR");
    const model::RideNumbers rr = expected(1, app.state.car.corners[3].ride);
    // Precondition: the light RR corner is overdamped on curve 1, so the mode cells must be blank
    // and the message must be shown.
    ASSERT_TRUE(rr.modes.overdamped);
    const auto o = table();
    EXPECT_EQ(o[1][column("body f")], "");
    // The last column holds a row's message, here the overdamped note.
    EXPECT_EQ(o[1].back(), "overdamped");
    EXPECT_NE(in("row1").string.find("overdamped"), std::string::npos);
    EXPECT_NEAR(number(1, "peak body acc"), rr.kerb.peakBodyAcceleration,
                1e-6 * rr.kerb.peakBodyAcceleration);
    EXPECT_NEAR(number(1, "c ("), rr.damping, 1e-6 * rr.damping);
    EXPECT_NE(in("cornerride").string.find("180 kg"), std::string::npos);
    EXPECT_NE(in("cornerride").string.find("40 N/mm"), std::string::npos);
    // Changing the corner keeps the chosen baseline.
    EXPECT_EQ(in("baseline").selectedItem(), "2") << "the baseline stays chosen";

    // A corner the model cannot take says why, in the status line and in every row.
    app.state.car.corners[1].ride.sprungMass = 0;
    chooseIn("corner", "RF");
    EXPECT_NE(in("status").string.find("RF: The sprung mass 0 kg is not a positive number"),
              std::string::npos)
        << in("status").string;
    EXPECT_NE(in("row3").string.find("sprung mass"), std::string::npos);
    // With no curve computed, all four plots are emptied.
    for (const char* tag : kPlots) EXPECT_TRUE(axes(tag).lines.empty()) << tag;
    // Only curves with results can be a baseline, so just None remains.
    EXPECT_EQ(in("baseline").items, std::vector<std::string>{"None"});
}

TEST_F(RideWindow, CopyAndSaveAsCsvGiveTheTableWithWhatItWasComputedWith) {
    plotThree();
    clickRadio("SIUnits", "si");
    open();
    in("copytable").onClick();
    EXPECT_EQ(services.clipboard, car::rideText(app));
    // The copied text is tab-separated and starts with the header row.
    EXPECT_EQ(services.clipboard.rfind("Curve\tIdentification\tc (N s/m)\t", 0), 0u);

    testing::ScratchFolder folder("ride-csv");
    // The save name is given without an extension; the window is expected to add ".csv".
    services.nextSave = {false, "ride", folder.path().string() + "/"};
    in("savecsv").onClick();
    std::ifstream csv(folder.path() / "ride.csv");
    ASSERT_TRUE(csv.good()) << "\".csv\" is added to a name without it";
    std::vector<std::string> notes, lines;
    for (std::string line; std::getline(csv, line);) {
        (line.rfind("#", 0) == 0 ? notes : lines).push_back(line);
    }
    // The notes list the LF corner's quarter car and the starting kerb: 20 mm high, 1 m long, 15
    // m/s, followed for 2 s.
    const std::vector<std::string> said = {"# Corner: LF", "# Sprung mass: 600 kg",
                                           "# Unsprung mass: 60 kg", "# Spring rate: 150 N/mm",
                                           "# Tyre rate: 600 N/mm",
                                           "# Kerb: 20 mm high; 1 m long; 15 m/s; followed for 2 s"};
    EXPECT_EQ(notes, said);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Curve,Identification,c (N s/m),", 0), 0u) << lines[0];
    // The same numbers as the copied table, in full precision.
    const auto t = table();
    std::string row1 = lines[1];
    // Each non-empty table cell must appear as text in the CSV row, so the CSV holds at least the
    // digits shown in the table.
    for (const std::string& cell : t[1]) {
        if (cell.empty()) continue;
        EXPECT_NE(row1.find(cell), std::string::npos) << cell;
    }
}

TEST_F(RideWindow, UnitSwitchKeepsTheNumbersAndChangesTheUnitsShownAndClearEmptiesIt) {
    plotThree();
    clickRadio("SIUnits", "si");
    open();
    const auto si = table();
    const std::vector<double> siTyre = axes("tyregain").lines[0].y;
    // The kerb height box starts at 20 mm in SI.
    EXPECT_EQ(in("height").string, "20");
    EXPECT_EQ(in("heightLabel").string, "Kerb height (mm):");

    clickRadio("USUnits", "us");
    const auto us = table();
    ASSERT_EQ(us.size(), si.size());
    EXPECT_NE(us[0][column("c (")].find("lbs s/in"), std::string::npos);
    EXPECT_NE(us[0][column("max compression")].find("(in)"), std::string::npos);
    EXPECT_EQ(in("heightLabel").string, "Kerb height (inch):");
    // The same 20 mm kerb shows as 20 / 25.4, about 0.787 inch; the stored kerb is not changed.
    EXPECT_NEAR(std::stod(in("height").string), 20 / 25.4, 1e-12);
    EXPECT_NE(in("cornerride").string.find("lbs/inch"), std::string::npos);
    EXPECT_NE(in("cornerride").string.find(" lb,"), std::string::npos);
    EXPECT_EQ(axes("tyregain").ylabel.text, "Tyre-load gain (lbs/inch)");
    const std::size_t c = column("c ("), comp = column("max compression"), v = column("peak v reb");
    for (std::size_t r = 1; r < us.size(); ++r) {
        // Frequencies, ratios and kerb figures without a unit are the same numbers.
        for (const char* same : {"body f", "wheel \xce\xb6", "min tyre load", "peak body acc"}) {
            EXPECT_NEAR(std::stod(us[r][column(same)]), std::stod(si[r][column(same)]),
                        1e-9 * std::abs(std::stod(si[r][column(same)])))
                << same;
        }
        // Damping in N s/m times 0.0254 m per inch, divided by 4.45374 N per lb, gives lbs s/in.
        EXPECT_NEAR(std::stod(us[r][c]), std::stod(si[r][c]) * 0.0254 / 4.45374,
                    1e-6 * std::stod(us[r][c]));
        // Compression shown in mm in SI becomes inches by dividing by 25.4.
        EXPECT_NEAR(std::stod(us[r][comp]), std::stod(si[r][comp]) / 25.4,
                    1e-6 * std::stod(us[r][comp]));
        // Velocity shown in m/s in SI becomes in/s by dividing by 0.0254.
        EXPECT_NEAR(std::stod(us[r][v]), std::stod(si[r][v]) / 0.0254, 1e-6 * std::stod(us[r][v]));
    }
    // N/m to lbs/inch.
    EXPECT_NEAR(axes("tyregain").lines[0].y[50], siTyre[50] * 0.0254 / 4.45374,
                1e-6 * siTyre[50]);

    clickRadio("SIUnits", "si");
    // Switching back must give exactly the same strings, so no rounding is lost in the round trip.
    EXPECT_EQ(table(), si) << "back to SI: the very same table";

    // Plot adds a curve; a curve taken off the chart with its Show tick leaves the window too.
    testing::plotSetups(app, {{9, 20, 30, 20, 30}});
    // A fourth curve is plotted: the header plus four rows, drawn in overlay colour 4 on every
    // plot.
    EXPECT_EQ(table().size(), 5u);
    for (const char* tag : kPlots) EXPECT_EQ(linesOf(axes(tag), 4), 1) << tag;
    // Hiding curve 2 and then acting leaves three rows, with curve 3 moving up to row 2.
    app.state.hiddenCurves = {2};
    act("rescale");
    const auto shown = table();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2][0], "3");
    for (const char* tag : kPlots) EXPECT_EQ(linesOf(axes(tag), 2), 0) << tag;

    act("clear");
    // Clear leaves only the header row, empty plots, and a status line saying there is no curve.
    EXPECT_EQ(table().size(), 1u) << "the header only";
    for (const char* tag : kPlots) EXPECT_TRUE(axes(tag).lines.empty()) << tag;
    EXPECT_TRUE(in("row1").string.empty());
    EXPECT_NE(in("status").string.find("No curve"), std::string::npos);
}

TEST_F(RideWindow, ACurveTooShortForTheFitShowsItsMessageAndTheOthersStillShow) {
    plotThree();
    clickRadio("SIUnits", "si");
    // Curve 2's compression branch cut to its first samples, as a short imported data set would
    // be: the low-speed fit needs it to reach 0.254 m/s.
    core::OverlayRecord& r = app.state.plotdata[1];
    // Three samples are too few for the low-speed fit, which fails only for this curve.
    r.cmpvelocity.resize(3);
    r.cmpforce.resize(3);
    open();
    const auto t = table();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NE(t[2].back().find("compression branch ends at"), std::string::npos) << t[2].back();
    // The failed curve has an empty damping cell and its message in the last column, while curves
    // 1 and 3 are still computed.
    EXPECT_EQ(t[2][column("c (")], "");
    EXPECT_NE(in("row2").string.find("compression branch ends at"), std::string::npos);
    EXPECT_FALSE(t[1][column("c (")].empty());
    EXPECT_FALSE(t[3][column("c (")].empty());
    for (const char* tag : kPlots) {
        EXPECT_EQ(linesOf(axes(tag), 2), 0) << tag;
        EXPECT_EQ(linesOf(axes(tag), 1), 1) << tag;
        EXPECT_EQ(linesOf(axes(tag), 3), 1) << tag;
    }
    // The failed curve is left out of the baseline choices.
    EXPECT_EQ(in("baseline").items, (std::vector<std::string>{"None", "1", "3"}));
}

TEST_F(RideWindow, ABadKerbValueIsRefusedWithOneMessageAndChangesNothing) {
    plotThree();
    clickRadio("SIUnits", "si");
    open();
    const auto before = table();
    const std::vector<double> trace = axes("kerbbody").lines[0].y;
    struct Case {
        const char* box;
        const char* typed;
        const char* message;
    };
    // Each case is one bad entry in one box, with the text its single error message must contain.
    const Case cases[] = {
        {"height", "abc", "kerb height 'abc' is not a number"},
        {"height", "-20", "kerb height -20 mm is not a positive number"},
        {"length", "0", "kerb length 0 m is not a positive number"},
        {"speed", "", "speed '' is not a number"},
        {"duration", "90", "duration 90 s is above 60 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.typed + "'");
        // The box text before typing; after a refusal the box must show it again.
        const std::string old = in(c.box).string;
        typeIn(c.box, c.typed);
        const std::vector<std::string> shown = services.takeErrors();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.message), std::string::npos) << shown[0];
        EXPECT_EQ(in(c.box).string, old) << "the box shows the kerb in use again";
        // A refused value is not remembered as a setting under ride/si/ followed by the box name.
        EXPECT_FALSE(services.readSetting(std::string("ride/si/") + c.box).has_value());
        EXPECT_EQ(table(), before);
        // The kerb trace stays exactly as it was, which shows that nothing was recomputed with the
        // bad value.
        EXPECT_EQ(axes("kerbbody").lines[0].y, trace);
    }

    // A good value is taken, remembered for its unit system only, and changes the strike.
    typeIn("height", "40");
    EXPECT_TRUE(services.takeErrors().empty());
    // A good value is stored as typed under the SI key.
    EXPECT_EQ(services.readSetting("ride/si/height"), "40");
    // A 40 mm kerb strikes harder than the 20 mm kerb it replaces.
    EXPECT_GT(number(1, "peak body acc"), std::stod(before[1][column("peak body acc")]));
    model::Kerb high;
    // The kerb height is in metres in the model: 40 mm is 0.040.
    high.height = 0.040;
    const model::RideNumbers want = expected(1, app.state.car.corners[0].ride, high);
    EXPECT_NEAR(number(1, "max compression"), want.kerb.maxCompression,
                1e-6 * want.kerb.maxCompression);
    clickRadio("USUnits", "us");
    // The US kerb is still the starting 20 mm shown in inches, because each unit system keeps its
    // own setting.
    EXPECT_NEAR(std::stod(in("height").string), 20 / 25.4, 1e-12) << "US keeps its own kerb";
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("height").string, "40");
}

TEST_F(RideWindow, FollowingAnActionComputesOnlyCurvesThatChanged) {
    clickRadio("SIUnits", "si");
    for (int i = 0; i < 14; ++i) {
        // Fourteen setups that differ in their second and fourth fields, with the first field
        // cycling from 1 to 7, so all 14 curves differ.
        testing::plotSetups(app, {{1.0 + i % 7, 1.0 + i, 10, 1.0 + i, 10}});
    }
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    open();
    const double first = std::chrono::duration<double>(Clock::now() - t0).count();
    // The header plus 14 curve rows.
    ASSERT_EQ(table().size(), 15u);
    // A kerb never used before (results are kept by content for the whole program): every
    // curve is computed again.
    const std::string duration =
        std::to_string(2 + std::chrono::system_clock::now().time_since_epoch().count() % 997 / 1000.0);
    t0 = Clock::now();
    typeIn("duration", duration);
    const double changed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Nothing changed for the curves: the window only redraws what it already knows.
    // The quickest of a few, so that a moment's load on the machine does not count.
    double same = 1e9;
    for (int k = 0; k < 5; ++k) {
        t0 = Clock::now();
        car::followRide(app);
        same = std::min(same, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // A follow with nothing changed must take less than a quarter of the time a full recompute
    // took.
    EXPECT_LT(same, 0.25 * changed) << "duration " << duration << " s; first " << first
                                    << " s, new kerb " << changed
                                    << " s, unchanged " << same << " s";
}

// A laptop's screen less a panel at the bottom.
class LaptopScreen : public testing::CheckedServices {
  public:
    // Reports a reduced screen area to the window's placement code in place of the full screen.
    std::optional<graphics::ScreenArea> screenArea() override {
        return graphics::ScreenArea{1, 31, 1366, 738};
    }
};

TEST(RideWindowPlace, FitsALaptopScreenWithItsFrameAndOpensBesideTheChart) {
    LaptopScreen screen;
    Session s(screen);
    const int n = car::openRideWindow(s.app);
    const graphics::Figure& f = s.app.gfx.figure(n);
    const graphics::ScreenArea a = *screen.screenArea();
    // Allowances of 8 for the side frames and 32 for the title bar, which together with the
    // position must stay inside the area.
    constexpr double frame = 8, title = 32;
    EXPECT_GE(f.position.left - frame, a.left);
    EXPECT_LE(f.position.left + f.position.width + frame, a.left + a.width);
    EXPECT_GE(f.position.bottom - frame, a.bottom);
    EXPECT_LE(f.position.bottom + f.position.height + title, a.bottom + a.height);
    EXPECT_EQ(f.openBeside, core::kChartWindow);
    // Opening it again raises it, no second window.
    const std::size_t figures = s.app.gfx.openFigures().size();
    // A second open returns the same figure number, and the count of open figures stays the same.
    EXPECT_EQ(car::openRideWindow(s.app), n);
    EXPECT_EQ(s.app.gfx.openFigures().size(), figures);
}

}  // namespace
}  // namespace kelmodex
