// The live preview: the curve of the main window's set-up, computed as Plot computes it, drawn
// dashed in no slot, following the controls and every action, and never changing what Plot,
// the identification list or Export keep.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/windows.h"
#include "model/synthesis.h"
#include "tests/files/files_session.h"
#include "workflow/preview.h"

namespace kelmodex {
namespace {

using testing::FilesSession;
namespace fs = std::filesystem;

class Preview : public ::testing::Test, public FilesSession {
  protected:
    void SetUp() override { workflow::setPreviewOn(app, true); }

    // The chart's dashed lines: the preview's two branches (the chart draws nothing else dashed
    // here).
    std::vector<graphics::Line> dashed() {
        std::vector<graphics::Line> out;
        for (const graphics::Line& l : chart().lines) {
            if (l.style == graphics::LineStyle::Dashed) out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> idTexts() {
        std::vector<std::string> out;
        for (const graphics::TextItem& t : ids().texts) out.push_back(t.string);
        return out;
    }
    bool listSays(const std::string& part) {
        for (const std::string& t : idTexts()) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // Picks item n (1-based) of a pop-up, as a click into its list does, and tells the program.
    void pick(const std::string& tag, double n) {
        graphics::Control& c = control(tag);
        c.value = n;
        app.gfx.controlChanged(app.gfx.findOne(core::kMainWindow, tag));
    }
    void typeIn(const std::string& tag, const std::string& text) {
        type(tag, text);
        app.gfx.controlChanged(app.gfx.findOne(core::kMainWindow, tag));
    }
};

// What Plot, the identification list and Export keep.
struct Kept {
    double counter, counter2;
    std::string curveID1, curveID2;
    std::size_t records;
    std::vector<std::string> ids;
};

TEST_F(Preview, EqualsPlotsCurveBitForBitAndLeavesPlotsStateAlone) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const fs::path exportFile = scratch.curveFolder() / "export.txt";
    for (int round = 0; round < 4; ++round) {
        // A random set-up of the data set, in either unit system.
        for (const char* tag : {"LSC", "HSC", "LSR", "HSR"}) {
            const auto n = control(tag).items.size();
            pick(tag, std::uniform_int_distribution<std::size_t>(1, n)(rng));
        }
        if (round % 2 == 1) {
            clickRadio(round == 1 ? "SIUnits" : "USUnits", round == 1 ? "si" : "us");
        }
        typeIn("motionratio", std::to_string(0.5 + 0.1 * round));
        ASSERT_TRUE(app.state.previewCurve) << app.state.previewNote;
        const core::OverlayRecord preview = *app.state.previewCurve;
        ASSERT_EQ(dashed().size(), 2u);

        // Previews on every control do not change what Plot and Export keep.
        const Kept before{app.state.counter, app.state.counter2, app.state.curveID1,
                          app.state.curveID2, app.state.plotdata.size(), {}};
        const std::string exported = testing::readFileBytes(exportFile);
        for (int i = 0; i < 3; ++i) workflow::previewMainWindow(app);
        EXPECT_EQ(app.state.counter, before.counter);
        EXPECT_EQ(app.state.counter2, before.counter2);
        EXPECT_EQ(app.state.curveID1, before.curveID1);
        EXPECT_EQ(app.state.curveID2, before.curveID2);
        EXPECT_EQ(app.state.plotdata.size(), before.records);
        EXPECT_EQ(testing::readFileBytes(exportFile), exported);

        plot();
        const core::OverlayRecord& plotted = app.state.plotdata.at(app.state.counter - 2);
        EXPECT_EQ(preview.cmpvelocity, plotted.cmpvelocity);
        EXPECT_EQ(preview.cmpforce, plotted.cmpforce);
        EXPECT_EQ(preview.rebvelocity, plotted.rebvelocity);
        EXPECT_EQ(preview.rebforce, plotted.rebforce);
        EXPECT_EQ(preview.compscale, plotted.compscale);
        EXPECT_EQ(preview.rebscale, plotted.rebscale);
        EXPECT_EQ(preview.gasforce, plotted.gasforce);
        EXPECT_EQ(preview.motionratio, plotted.motionratio);
        EXPECT_EQ(preview.compression_force, plotted.compression_force);
        EXPECT_EQ(preview.rebound_velocity, plotted.rebound_velocity);

        // Drawn on the chart exactly where Plot's solid curve is, in the units shown.
        const model::UnitFactors u = model::unitFactors(core::unitsOf(app.gfx));
        const std::vector<graphics::Line> lines = dashed();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].x, model::displayVelocity(plotted.cmpvelocity, u.velocity,
                                                     *plotted.compscale, *plotted.motionratio));
        EXPECT_EQ(lines[1].y, model::displayForce(plotted.rebforce, *plotted.rebscale, u.force,
                                                  *plotted.gasforce, *plotted.motionratio));
        EXPECT_TRUE(listSays("Preview (dashed)"));
        if (HasFailure()) break;
    }
}

TEST_F(Preview, FollowsTheUnitSwitchRescaleAndClear) {
    workflow::previewMainWindow(app);
    ASSERT_EQ(dashed().size(), 2u);
    const std::vector<double> usForces = dashed()[0].y;
    // Each action redraws the chart; the preview comes back once, in the units then shown.
    const struct {
        const char* word;
        bool si;
    } steps[] = {{"si", true}, {"rescale", true}, {"clear", true}, {"us", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.word);
        if (std::string(step.word) == "si" || std::string(step.word) == "us") {
            clickRadio(step.si ? "SIUnits" : "USUnits", step.word);
        } else {
            act(step.word);
        }
        ASSERT_EQ(dashed().size(), 2u);
        const model::UnitFactors u = model::unitFactors(core::unitsOf(app.gfx));
        const core::OverlayRecord& r = *app.state.previewCurve;
        EXPECT_EQ(dashed()[0].y, model::displayForce(r.cmpforce, *r.compscale, u.force,
                                                     *r.gasforce, *r.motionratio));
        EXPECT_EQ(step.si, dashed()[0].y != usForces);
        // One row names it in the identification list.
        int rows = 0;
        for (const std::string& t : idTexts()) rows += t.find("Preview (dashed)") != std::string::npos;
        EXPECT_EQ(rows, 1);
    }
}

TEST_F(Preview, AnUncomputableSetUpShowsANoteNotAMessage) {
    struct Case {
        const char* tag;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"motionratio", "abc", "motion"},
        {"motionratio", "-1", "motion"},
        {"piston", "1", "piston"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.text);
        const std::string before = control(c.tag).string;
        typeIn(c.tag, c.text);
        EXPECT_FALSE(app.state.previewCurve);
        EXPECT_TRUE(dashed().empty());
        EXPECT_TRUE(listSays("No preview: ")) << ::testing::PrintToString(idTexts());
        std::string note = app.state.previewNote;
        for (char& ch : note) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(note.find(c.says), std::string::npos) << app.state.previewNote;
        // Mended, the preview is back and the note gone.
        typeIn(c.tag, before);
        EXPECT_TRUE(app.state.previewCurve);
        EXPECT_EQ(dashed().size(), 2u);
        EXPECT_FALSE(listSays("No preview"));
    }
    // No message box came up: the checked services fail the test on any.
    EXPECT_TRUE(services.takeErrors().empty());
}

TEST_F(Preview, TheTickTakesItOffAndIsRemembered) {
    workflow::previewMainWindow(app);
    ASSERT_EQ(dashed().size(), 2u);
    const std::size_t lines = chart().lines.size();
    workflow::setPreviewOn(app, false);
    EXPECT_EQ(services.readSetting(workflow::kPreviewSetting), "off");
    EXPECT_TRUE(dashed().empty());
    EXPECT_EQ(chart().lines.size(), lines - 2);
    EXPECT_FALSE(listSays("Preview"));
    // Off, a control change draws nothing.
    pick("LSC", 3);
    EXPECT_TRUE(dashed().empty());
    workflow::setPreviewOn(app, true);
    EXPECT_EQ(services.readSetting(workflow::kPreviewSetting), "on");
    EXPECT_EQ(dashed().size(), 2u);
}

TEST_F(Preview, EachClickerStepMovesIt) {
    workflow::previewMainWindow(app);
    // Curves are computed on a grid of forces: a click moves the velocities.
    std::vector<double> last = dashed().at(0).x;
    // A softer or harder low-speed compression click changes the compression branch.
    for (double item : {2.0, 8.0, 15.0}) {
        pick("LSC", item);
        ASSERT_EQ(dashed().size(), 2u);
        EXPECT_NE(dashed()[0].x, last) << "LSC item " << item;
        last = dashed()[0].x;
        // The tooltip names the click and its record.
        const graphics::Control& c = control("LSC");
        EXPECT_NE(c.tooltip.find("click " + c.selectedItem() + ", record " +
                                 std::to_string(static_cast<int>(item) + 1)),
                  std::string::npos)
            << c.tooltip;
    }
}

}  // namespace
}  // namespace kelmodex
