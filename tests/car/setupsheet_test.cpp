// The set-up sheet: what it shows of the car, its corners, their curves and numbers, and that it
// prints as one A4 landscape page through the print path.
#include <gtest/gtest.h>

#include <algorithm>

#include "car/carwindow.h"
#include "car/setupsheet.h"
#include "core/setup.h"
#include "core/windows.h"
#include "plot/chart.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

// Tests the set-up sheet that the car window builds. Each test opens the car window through the
// chart axes' "Car…" context-menu entry and then reaches the sheet through the fixture's helpers.
// `in` finds a car-window control by tag. `sheet` finds the sheet figure by its tag, and
// `sheetChart` finds the axes tagged "sheetchart" inside it. The first test fills the car and its
// four corners, then presses the car window's "plotall" and "sheet" buttons. It checks one print
// of just that figure, the paper, the size, the texts, and the chart's lines and labels. The
// second test calls showSetupSheet directly, twice, and checks that one sheet remains and that
// nothing is printed.
bool shows(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class SetupSheet : public ::testing::Test, public Session {
  protected:
    void openCar() {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == "Car\u2026") e.run();
        }
        ASSERT_NE(app.state.carWindow, 0);
    }
    // Throws instead of returning null, so a missing tag ends the test with the tag named rather
    // than crashing on a null reference.
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(app.state.carWindow, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    // Returns the first open figure carrying the sheet tag, or 0 when there is none; the tests use
    // 0 to mean "no sheet shown".
    int sheet() {
        for (int n : app.gfx.allFigures()) {
            if (app.gfx.figure(n).tag == car::kSetupSheetTag) return n;
        }
        return 0;
    }
    const graphics::Axes& sheetChart() {
        // Depends on the sheet existing; with no sheet, the lookup runs on figure 0.
        return app.gfx.axes(app.gfx.findOne(sheet(), "sheetchart"));
    }
};

TEST_F(SetupSheet, PrintsOnePageWithTheCarItsCornersCurvesNumbersAndNotes) {
    clickRadio("SIUnits", "si");
    plot();
    openCar();
    core::Car& car = app.state.car;
    car.name = "Car 7";
    car.date = "2026-12-17";
    car.track = "Spa";
    car.session = "Q2";
    car.note = "wet, 12 degrees";
    for (std::size_t k = 0; k < 4; ++k) {
        car.corners[k].setup = core::readSetup(app.gfx);
        // Corners 0 and 1 get 0.9 and corners 2 and 3 get 0.7, so both "MR 0.9" and "MR 0.7" must
        // appear on the sheet.
        car.corners[k].setup.motionRatio = k < 2 ? "0.9" : "0.7";
        car.corners[k].note = std::string("note of ") + model::kCornerNames[k];
    }
    car.corners[3].ride.sprungMass = 275;
    // Plots all corners before the sheet is asked for, so the sheet has assigned curves to draw.
    in("plotall").onClick();
    in("sheet").onClick();

    ASSERT_NE(sheet(), 0);
    EXPECT_EQ(services.printed, 1);
    // Only the sheet figure is sent to the print path, as a single page.
    EXPECT_EQ(services.lastPrintedPages, std::vector<int>{sheet()});
    const graphics::Figure& f = app.gfx.figure(sheet());
    EXPECT_EQ(f.paper.type, "a4");
    EXPECT_EQ(f.paper.orientation, "landscape");
    EXPECT_LE(f.position.width + 16, 1366);
    EXPECT_LE(f.position.height + 40, 768);
    const std::vector<std::string> t = car::setupSheetTexts(app);
    for (const char* part : {"Car 7", "2026-12-17", "Spa", "Q2", "wet, 12 degrees", "note of LF",
                             "note of RR", "MR 0.9", "MR 0.7", "Sprung 275 kg", "Body f Hz",
                             "Kerb min tyre load %", "LHT compression", "(Curve 5)"}) {
        EXPECT_TRUE(shows(t, part)) << "the sheet does not show " << part;
    }
    for (const std::string& line : car::setupSummary(car.corners[0])) EXPECT_TRUE(shows(t, line)) << line;
    // The four corners' curves in the chart's colours of their slots, both branches each.
    const graphics::Axes& chart = sheetChart();
    // Four corners with two branches each make 8 lines.
    EXPECT_EQ(chart.lines.size(), 8u);
    // Corner curves sit in overlay slots 2 to 5, so each slot's colour must appear on exactly two
    // lines.
    for (int slot = 2; slot <= 5; ++slot) {
        EXPECT_EQ(std::count_if(chart.lines.begin(), chart.lines.end(),
                                [&](const graphics::Line& l) { return l.color == plot::overlayColor(slot); }),
                  2)
            << "curve " << slot;
    }
    std::vector<std::string> labels;
    for (const graphics::TextItem& x : chart.texts) labels.push_back(x.string);
    // Labels come in corner order: left front, right front, left rear, right rear.
    EXPECT_EQ(labels, (std::vector<std::string>{"LF", "RF", "LR", "RR"}));
    EXPECT_TRUE(services.takeErrors().empty());
}

TEST_F(SetupSheet, WithoutAssignedCurvesShowsTheChartsCurvesAndIsBuiltAnewEachTime) {
    plot();
    plot();
    openCar();
    car::showSetupSheet(app);
    const int first = sheet();
    // With no curves assigned to corners, the sheet shows the chart's two plotted curves at two
    // branches each, giving 4 lines.
    EXPECT_EQ(sheetChart().lines.size(), 4u);
    EXPECT_TRUE(shows(car::setupSheetTexts(app), "Set-up sheet: \u2013"));
    app.state.car.name = "Renamed";
    car::showSetupSheet(app);
    // One sheet, showing the car as it is now.
    int sheets = 0;
    // The comparison adds 1 for each figure with the sheet tag, so a leftover earlier sheet would
    // show up as a count of 2.
    for (int n : app.gfx.allFigures()) sheets += app.gfx.figure(n).tag == car::kSetupSheetTag;
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(shows(car::setupSheetTexts(app), "Set-up sheet: Renamed"));
    (void)first;
    // showSetupSheet only builds the sheet; printing happens only through the car window's button.
    EXPECT_EQ(services.printed, 0);
}

}  // namespace
}  // namespace kelmodex
