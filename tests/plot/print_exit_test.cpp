// Printing, EXIT and the chart's right-button menu, driven from the main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartmenu.h"
#include "core/windows.h"
#include "plot/print.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

// Scripted services that can cancel the print dialog and note where the
// image dialog opens.
struct DialogServices : testing::CheckedServices {
    bool cancelPrint = false;
    std::string imageFolder;
    int imageDialogs = 0;
    bool printPages(const std::vector<int>& figures) override {
        CheckedServices::printPages(figures);
        return !cancelPrint;
    }
    graphics::ImageChoice chooseImageFile(int figure, const std::string& folder) override {
        ++imageDialogs;
        imageFolder = folder;
        return CheckedServices::chooseImageFile(figure, folder);
    }
};

// The services are built before the session that uses them.
struct WithDialogServices {
    DialogServices services;
};

class PrintExit : public ::testing::Test, protected WithDialogServices, public Session {
  protected:
    // The session's own scripted services stay unused here.
    using WithDialogServices::services;
    PrintExit() : Session(services) {}
};

// --- print ------------------------------------------------------------------------

TEST_F(PrintExit, PrintSetsTheLandscapePageAndPrintsTheComparisonWindow) {
    plot();
    const auto lines = chart().lines.size();
    act("print");
    EXPECT_EQ(services.printed, 1);
    EXPECT_EQ(services.lastPrintedPages, std::vector<int>{2});
    const graphics::Figure& window = app.gfx.figure(2);
    const graphics::Paper& paper = window.paper;
    EXPECT_EQ(paper.units, "normalized");
    EXPECT_EQ(paper.orientation, "landscape");
    EXPECT_EQ(paper.type, "A4");
    // Centred on the landscape A4 page (297 x 210 mm) with at least the margin
    // on every side and one side at it, no strip left on the right, and the
    // window's own shape.
    const graphics::Rect& p = paper.position;
    const double left = p.left * 297, right = (1 - p.left - p.width) * 297;
    const double bottom = p.bottom * 210, top = (1 - p.bottom - p.height) * 210;
    EXPECT_NEAR(left, right, 1e-6);
    EXPECT_NEAR(bottom, top, 1e-6);
    EXPECT_GE(std::min(left, bottom), plot::kPrintMarginMm - 1e-6);
    EXPECT_NEAR(std::min(left, bottom), plot::kPrintMarginMm, 1e-6);
    EXPECT_NEAR(p.width * 297 / (p.height * 210), window.position.width / window.position.height,
                1e-9);
    EXPECT_TRUE(app.gfx.figure(2).zoom);
    EXPECT_EQ(chart().lines.size(), lines);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
}

TEST_F(PrintExit, WithAllEachShownTurnWindowFollowsOnItsOwnPage) {
    struct Case {
        bool all;
        std::vector<int> shown;  // turn windows on screen
        std::vector<int> pages;
    };
    const std::vector<Case> cases = {
        {false, {3, 4}, {2}},
        {true, {}, {2}},  // after start-up the turn windows are closed
        {true, {4}, {2, 4}},
        {true, {3, 4}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "All " << c.all << ", " << c.shown.size() << " turn windows shown");
        for (int n : {3, 4}) {
            const bool show = std::find(c.shown.begin(), c.shown.end(), n) != c.shown.end();
            if (show)
                app.gfx.selectFigure(n);
            else
                app.gfx.closeFigure(n);
        }
        tick("printall", c.all);
        act("print");
        EXPECT_EQ(services.lastPrintedPages, c.pages);
        EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    }
}

// All takes every other open window that shows a chart or drawing, and no
// window whose axes are hidden (a logo, a list) or that has none; each printed
// window gets the centred page.
TEST_F(PrintExit, WithAllEveryOpenWindowWithAChartIsPrinted) {
    for (int n : {3, 4}) app.gfx.closeFigure(n);
    auto windowWith = [this](bool visibleAxes) {
        graphics::Figure& f = app.gfx.newFigure();
        f.position = {10, 10, 500, 250};
        graphics::Axes a;
        a.visible = visibleAxes;
        app.gfx.addAxes(f.number, a);
        return f.number;
    };
    const int drawing = windowWith(true);
    const int logoOnly = windowWith(false);
    const int table = app.gfx.newFigure().number;
    app.gfx.selectFigure(core::kMainWindow);
    tick("printall", true);
    act("print");
    EXPECT_EQ(services.lastPrintedPages, (std::vector<int>{2, drawing}));
    const graphics::Rect& p = app.gfx.figure(drawing).paper.position;
    EXPECT_EQ(app.gfx.figure(drawing).paper.units, "normalized");
    EXPECT_NEAR(p.left, 1 - p.left - p.width, 1e-9);
    EXPECT_NEAR(p.bottom, 1 - p.bottom - p.height, 1e-9);
    (void)logoOnly, (void)table;
    tick("printall", false);
    act("print");
    EXPECT_EQ(services.lastPrintedPages, std::vector<int>{2});
}

TEST_F(PrintExit, ACancelledPrintLeavesTheChartAndReturnsToTheMainWindow) {
    plot();
    services.cancelPrint = true;
    const auto lines = chart().lines;
    const auto ids = Session::ids().texts.size();
    act("print");
    EXPECT_EQ(services.printed, 1);  // the dialog was shown once
    EXPECT_EQ(chart().lines.size(), lines.size());
    EXPECT_EQ(Session::ids().texts.size(), ids);
    EXPECT_EQ(app.state.counter, 2);
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
}

// --- exit ----------------------------------------------------------------------------

TEST_F(PrintExit, ExitClosesTheComparisonAndTheMainWindow) {
    act("exit");
    EXPECT_FALSE(app.gfx.isOpen(1));
    EXPECT_FALSE(app.gfx.isOpen(2));
    EXPECT_FALSE(app.gfx.isOpen(3));
    EXPECT_FALSE(app.gfx.isOpen(4));
    EXPECT_TRUE(app.gfx.openFigures().empty());
}

TEST_F(PrintExit, ExitAfterTheChartWasClosedStillClosesTheMainWindow) {
    app.gfx.closeFigure(2);
    act("exit");
    EXPECT_FALSE(app.gfx.isOpen(1));
    EXPECT_FALSE(app.gfx.isOpen(2));
}

TEST_F(PrintExit, ExitClosesTheShimStackCardAndTheHiddenWindowsToo) {
    const auto before = app.gfx.openFigures();
    act("stacks");
    ASSERT_EQ(app.gfx.openFigures().size(), before.size() + 1);
    act("exit");
    EXPECT_TRUE(app.gfx.openFigures().empty());
    EXPECT_TRUE(app.gfx.allFigures().empty()) << "a hidden window would keep the program running";
}

// --- the chart's right-button menu -------------------------------------------------------

TEST_F(PrintExit, SaveChartImagePassesTheChoiceThrough) {
    services.nextImage = {false, "/tmp/chart.png", "png", 1600, 900};
    plot::saveChartImage(app);
    EXPECT_EQ(services.imageFolder, *app.state.pn);  // the curve-file folder
    ASSERT_EQ(services.savedImages.size(), 1u);
    EXPECT_EQ(services.savedImages[0].first, 2);
    EXPECT_EQ(services.savedImages[0].second.file, "/tmp/chart.png");
    EXPECT_EQ(services.savedImages[0].second.format, "png");
    EXPECT_EQ(services.savedImages[0].second.width, 1600);
    EXPECT_EQ(services.savedImages[0].second.height, 900);

    // The dialog opens where the last curve file was chosen.
    app.state.pn = "/home/engineer/dyno/";
    services.nextImage = {false, "/tmp/chart.svg", "svg", 0, 0};
    plot::saveChartImage(app);
    EXPECT_EQ(services.imageFolder, "/home/engineer/dyno/");
    ASSERT_EQ(services.savedImages.size(), 2u);
    EXPECT_EQ(services.savedImages[1].second.format, "svg");
}

TEST_F(PrintExit, ACancelledImageDialogSavesNothing) {
    services.nextImage = {};  // cancelled
    app.state.pn.reset();     // the last file dialog was cancelled too
    plot::saveChartImage(app);
    EXPECT_EQ(services.imageDialogs, 1);
    EXPECT_TRUE(services.savedImages.empty());
    EXPECT_FALSE(services.imageFolder.empty());
}

// The copied columns are the chart's own lines, number for number.
TEST_F(PrintExit, CopyCurveDataCopiesWhatTheChartDraws) {
    choose("CompressionValve", "D21");
    plot();
    choose("CompressionValve", "L90");
    control("motionratio").string = "1.5";
    plot();
    control("SIUnits").value = 1;
    control("USUnits").value = 0;
    plot::copyCurveData(app);

    const std::string& text = services.clipboard;
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_EQ(header,
              "Curve 1 compression velocity (m/s)\tCurve 1 compression force (N)\t"
              "Curve 1 rebound velocity (m/s)\tCurve 1 rebound force (N)\t"
              "Curve 2 compression velocity (m/s)\tCurve 2 compression force (N)\t"
              "Curve 2 rebound velocity (m/s)\tCurve 2 rebound force (N)");

    // Parse the body back into columns.
    std::vector<std::vector<double>> columns(8);
    std::size_t pos = text.find('\n') + 1;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        std::size_t start = 0;
        for (std::size_t c = 0; c < 8; ++c) {
            const std::size_t tab = line.find('\t', start);
            const std::string cell =
                line.substr(start, tab == std::string::npos ? tab : tab - start);
            if (!cell.empty()) columns[c].push_back(*text::toNumber(cell));
            start = tab == std::string::npos ? line.size() : tab + 1;
        }
        pos = end + 1;
    }
    // Redrawn in SI as the chart would draw it now.
    act("rescale");
    const auto& lines = chart().lines;
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(columns[2 * k], lines[k].x) << "line " << k;
        EXPECT_EQ(columns[2 * k + 1], lines[k].y) << "line " << k;
    }
    // The branches differ in length, so some cells are left empty.
    EXPECT_NE(columns[1].size(), columns[3].size());
}

TEST_F(PrintExit, CopyCurveDataWithNoCurveSaysSo) {
    try {
        plot::copyCurveData(app);
        ADD_FAILURE() << "nothing to copy was not reported";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Press Plot"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(services.clipboard.empty());
}

// Chosen from the menu, a failure shows its message and changes nothing.
TEST_F(PrintExit, TheMenuEntriesRunGuarded) {
    const auto& menu = chart().contextMenu;
    const auto copy = std::find_if(menu.begin(), menu.end(),
                                   [](const auto& e) { return e.label == "Copy curve data"; });
    ASSERT_NE(copy, menu.end());
    copy->run();
    const std::string m = services.takeError();
    EXPECT_NE(m.find("Press Plot"), std::string::npos) << m;
    plot();
    copy->run();
    EXPECT_EQ(services.errors, 1);
    EXPECT_FALSE(services.clipboard.empty());
}

}  // namespace
}  // namespace kelmodex
