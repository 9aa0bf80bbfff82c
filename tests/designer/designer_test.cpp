// The shim stack designer as a user drives it: opened from the card and from the chart menu,
// edited, its curve plotted and saved as a valve.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/controls.h"
#include "designer/designerstack.h"
#include "designer/stackdesigner.h"
#include "files/valvelibrary.h"
#include "model/shimcard.h"
#include "platform/graphics/textmetrics.h"
#include "plot/chart.h"
#include "plot/designercurves.h"
#include "tests/files/files_session.h"
#include "windows/plotfigure.h"

namespace kelmodex {
namespace {

// Fixture helpers that drive the designer window the way a user would, through its controls found
// by tag. Every lookup goes through the window number that app.state.stackDesigner holds at the
// moment of the call, so after the designer is reopened the helpers act on the new window.
struct Designer : testing::FilesSession {
    int window() { return app.state.stackDesigner; }
    // Throws instead of returning null, so a missing tag fails the test with the tag's name rather
    // than with a null dereference.
    graphics::Control& at(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window(), tag);
        if (!c) throw std::runtime_error("no designer control " + tag);
        return *c;
    }
    // Types into an edit box as a user does: every key runs the box's action.
    void type(const std::string& tag, const std::string& text) {
        graphics::Control& c = at(tag);
        // ASSERT_TRUE in a void helper returns from this helper only, so the calling test carries
        // on after the failure is recorded.
        ASSERT_TRUE(c.liveEdit) << tag;
        // The whole text is set at once and the action fires once, standing in for the last
        // keystroke of the typing.
        c.string = text;
        c.onClick();
    }
    void press(const std::string& tag) { at(tag).onClick(); }
    // The item goes into the control's value, which is how check boxes and pop-ups hold their
    // choice here: 1 ticks a row, 2 picks the second pop-up item.
    void choose(const std::string& tag, double item) {
        at(tag).value = item;
        at(tag).onClick();
    }
    // A click on a stack's name on a new shim stack card.
    void openFromCard(const std::string& name) {
        // act("stacks") opens a new shim stack card, and the newest card is the last entry in
        // shimCards, so back() is read straight after.
        act("stacks");
        const int card = app.state.shimCards.back();
        for (graphics::ObjectId id : app.gfx.findByTag(card, "stackname")) {
            graphics::Control& c = app.gfx.control(id);
            // Returning the void call exits at the first control whose text matches, so only that
            // one stack's click runs.
            if (c.string == name) return c.onClick();
        }
        // FAIL() records a fatal failure and returns from this void helper; the test itself goes
        // on.
        FAIL() << "no stack name " << name << " on the card";
    }
    void chartMenu(const std::string& label) {
        // Only the first entry of the chart axes' context menu with exactly this label runs; the
        // label must match to the ellipsis character.
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == label) return e.run();
        }
        FAIL() << "no chart menu entry " << label;
    }
    // The designer's lines on the chart: the base valve's and the edited stack's (dashed).
    std::vector<const graphics::Line*> designerLines() {
        std::vector<const graphics::Line*> out;
        // Designer curves are picked out from all the chart's lines by their colour alone.
        for (const graphics::Line& l : chart().lines) {
            if (l.color == plot::kDesignerColor) out.push_back(&l);
        }
        return out;
    }
    // The edited stack is the dashed one of the designer's lines; throws with a message so a test
    // fails cleanly when none is drawn.
    const graphics::Line& dashed() {
        for (const graphics::Line* l : designerLines()) {
            if (l->style == graphics::LineStyle::Dashed) return *l;
        }
        throw std::runtime_error("no dashed designer curve on the chart");
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Rows are read from 1 upwards and stop at kMaxRows or at the first row whose thickness
        // box is hidden, so only a run of visible rows starting at row 1 is returned.
        for (int k = 1; k <= designer::kMaxRows && at("thickness" + std::to_string(k)).visible;
             ++k) {
            const std::string n = std::to_string(k);
            // Each row becomes "thickness-diameterxcount", for example "0.20-22x1" for one 22 mm
            // shim typed as 0.20, the form the expected lists use.
            out.push_back(at("thickness" + n).string + "-" + at("diameter" + n).string + "x" +
                          at("count" + n).string);
        }
        return out;
    }
};

// Each case names a card valve, how the designer is reached, and what the window must show on
// opening: the rows in the card's order, the clamp and adjust texts, and the piston pop-up's
// value.
TEST(StackDesigner, OpensOnTheStackChosenFromTheCardOrTheChartMenu) {
    struct Case {
        const char* how;
        const char* valve;
        std::vector<std::string> rows;
        const char* clamp;
        const char* adjust;
        double piston;
    };
    const Case cases[] = {
        {"card",
         "L90",
         {"0.20-22x1", "0.15-22x1", "0.20-20x1", "0.20-18x1", "0.20-16x1", "0.20-14x1",
          "0.20-12x1"},
         "9",
         "0.7",
         2},
        {"card",
         "D37",
         {"0.15-12x1", "0.20-22x5", "0.10-20x1", "0.10-18x1", "0.10-14x1", "0.10-12x1"},
         "8",
         "0.8",
         1},
        {"chart menu",
         "L64",
         {"0.20-22x1", "0.10-20x1", "0.10-18x1", "0.20-16x1", "0.15-14x1", "0.15-12x1"},
         "9",
         "0.6",
         2},
    };
    // A fresh fixture per case keeps windows, counters and message counts from one case out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.valve);
        Designer t;
        if (std::string(c.how) == "card") {
            t.openFromCard(c.valve);
        } else {
            // Qualified to reach the session's choose, which Designer::choose hides; the chart
            // menu then opens the designer on the compression valve chosen in the main window.
            t.Session::choose("CompressionValve", c.valve);
            t.chartMenu("Shim stack designer\u2026");
        }
        // services.errors counts message boxes shown; zero here means the open went through
        // without one.
        ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
        ASSERT_NE(t.window(), 0);
        EXPECT_EQ(t.app.gfx.figure(t.window()).tag, designer::kDesignerTag);
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.at("clamp").string, c.clamp);
        EXPECT_EQ(t.at("adjust").string, c.adjust);
        // The piston pop-up is compared by its value, the chosen item's index (1 or 2 in these
        // cases).
        EXPECT_EQ(t.at("piston").value, c.piston);
        EXPECT_NE(t.at("base").string.find("valve " + std::string(c.valve) + " of the data set"),
                  std::string::npos)
            << t.at("base").string;
        EXPECT_EQ(t.at("status").string, "");
        // Its curve is on the chart, in no slot.
        EXPECT_EQ(t.designerLines().size(), 2u);
        EXPECT_EQ(t.app.state.counter, 1);
    }
}

// An unedited stack must give exactly the curve plotted for its own valve in slot 0, and a
// stiffness change of zero.
TEST(StackDesigner, AnUnchangedStackDrawsThePlottedCurveOfItsValve) {
    Designer t;
    t.Session::choose("CompressionValve", "L90");
    t.plot();
    t.openFromCard("L90");
    const core::OverlayRecord& plotted = t.app.state.plotdata.at(0);
    // EXPECT_EQ on vectors of double demands equality to the last bit, so the designer and a plot
    // must produce identical numbers for the same valve.
    EXPECT_EQ(t.dashed().x, plotted.compression_velocity);
    EXPECT_EQ(t.dashed().y, plotted.compression_force);
    EXPECT_NE(t.at("stiffness").string.find("+0.0 % from L90"), std::string::npos)
        << t.at("stiffness").string;
}

TEST(StackDesigner, TypingRedrawsTheDashedCurveWithoutTakingASlot) {
    Designer t;
    t.openFromCard("D30");
    // The curve, the chart's line count and the slot count are taken before the edit, to show
    // afterwards that the edit replaces rather than adds.
    const std::vector<double> before = t.dashed().y;
    const std::vector<double> beforeX = t.dashed().x;
    const std::size_t lines = t.chart().lines.size();
    const std::size_t slots = t.app.state.plotdata.size();
    t.type("thickness2", "0.30");  // a thicker face shim: stiffer
    EXPECT_EQ(t.services.errors, 0) << t.services.lastError;
    EXPECT_EQ(t.chart().lines.size(), lines) << "the old dashed curve is replaced, not kept";
    EXPECT_NE(t.dashed().y, before);
    // Force at equal velocity higher where the stack is open (the upper half of the chart's
    // range; below the crack force the curve is the bleed's, give or take the spline).
    const auto& x = t.dashed().x;
    const auto& y = t.dashed().y;
    // Walks the old curve's samples that still lie inside the new curve's velocity range, skipping
    // index 0.
    for (std::size_t k = 1; k < before.size() && beforeX[k] <= x.back(); ++k) {
        // Only the upper half of the old velocity range is compared, where the stack is open;
        // lower down the bleed sets the force and small spline differences could go either way.
        if (beforeX[k] < 0.5 * beforeX.back()) continue;
        // upper_bound finds the first new velocity above the old one, which relies on x being
        // sorted ascending.
        const auto hi = std::upper_bound(x.begin(), x.end(), beforeX[k]);
        // Points before the first new sample or at or past the last one have no bracketing pair to
        // interpolate between, so they are skipped.
        if (hi == x.begin() || hi == x.end()) continue;
        const std::size_t j = static_cast<std::size_t>(hi - x.begin());
        // Linear interpolation of the new force at the old velocity: with x 1.0 and 2.0, forces
        // 100 and 140, and a velocity of 1.25, it gives 100 + 40 × 0.25 = 110.
        const double f = y[j - 1] + (y[j] - y[j - 1]) * (beforeX[k] - x[j - 1]) / (x[j] - x[j - 1]);
        EXPECT_GT(f, before[k]) << "at " << beforeX[k];
    }
    // The last samples are compared on their own, since the loop may stop short of them.
    EXPECT_GT(y.back(), before.back());
    EXPECT_EQ(t.app.state.counter, 1);
    EXPECT_EQ(t.app.state.plotdata.size(), slots);
    EXPECT_NE(t.at("stiffness").string.find("% from D30"), std::string::npos);
    // After a real edit the stiffness line may no longer read "+0.0 %".
    EXPECT_EQ(t.at("stiffness").string.find("+0.0 %"), std::string::npos);
    // The rebound branch and the deflection drawing follow their boxes too.
    t.choose("branch", 2);
    EXPECT_LT(t.dashed().y.back(), 0) << "rebound forces show negative";
    // The deflection drawing is an axes inside the designer window, found by its tag.
    const auto& drawing = t.app.gfx.axes(t.app.gfx.findOne(t.window(), "deflection"));
    EXPECT_GE(drawing.lines.size(), 7u);  // one line per shim and the clamp
    EXPECT_NE(t.at("scale").string.find("Vertical scale \u00d7"), std::string::npos);
}

// Each case pairs an entry that is refused with the words the status line and the message must
// contain to name it.
TEST(StackDesigner, AnEntryThatDoesNotReadIsNamedAndNothingIsLost) {
    struct Case {
        const char* tag;
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {"thickness2", "0.1a", "Shim row 2: the thickness \"0.1a\""},
        {"diameter1", "-12", "Shim row 1: the diameter \"-12\""},
        {"count3", "1.5", "Shim row 3: the count \"1.5\""},
        {"clamp", "30", "does not reach past the clamp"},
        {"adjust", "x", "\"Adj.\" \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Designer t;
        t.openFromCard("D30");
        const std::vector<double> before = t.dashed().y;
        t.type(c.tag, c.text);
        EXPECT_NE(t.at("status").string.find(c.named), std::string::npos) << t.at("status").string;
        EXPECT_EQ(t.at(c.tag).string, c.text) << "what the user typed stays";
        // The dashed curve stays the same to the last double: a refused entry triggers no redraw.
        EXPECT_EQ(t.dashed().y, before) << "the chart keeps the last good curve";
        EXPECT_EQ(t.services.errors, 0) << "typing shows no message box";
        // Both buttons are disabled as long as any entry does not read.
        EXPECT_FALSE(t.at("plotstack").enabled);
        EXPECT_FALSE(t.at("savevalve").enabled);
        // The buttons refuse it with a message naming the entry, and store nothing.
        t.press("plotstack");
        // takeError yields the text of the message box the press raised.
        const std::string m = t.services.takeError();
        EXPECT_NE(m.find(c.named), std::string::npos) << m;
        // counter still 1: the refused press took no slot.
        EXPECT_EQ(t.app.state.counter, 1);
    }
}

TEST(StackDesigner, RowsAreAddedRemovedAndMoved) {
    Designer t;
    t.openFromCard("L40");
    ASSERT_EQ(t.rows(), (std::vector<std::string>{"0.10-22x1", "0.10-16x1", "0.10-12x1"}));
    // Row 2 is chosen, and addshim inserts a copy of it below and chooses the copy, as row3's
    // value shows.
    t.choose("row2", 1);
    t.press("addshim");  // a copy below the chosen row, chosen in its turn
    EXPECT_EQ(t.rows(),
              (std::vector<std::string>{"0.10-22x1", "0.10-16x1", "0.10-16x1", "0.10-12x1"}));
    EXPECT_EQ(t.at("row3").value, 1);
    // The copy is changed to 18 mm, then moved up above the 16 mm row.
    t.type("diameter3", "18");
    t.press("moveup");
    EXPECT_EQ(t.rows(),
              (std::vector<std::string>{"0.10-22x1", "0.10-18x1", "0.10-16x1", "0.10-12x1"}));
    // Two moves down carry the 18 mm row from second place to the bottom.
    t.press("movedown");
    t.press("movedown");
    EXPECT_EQ(t.rows(),
              (std::vector<std::string>{"0.10-22x1", "0.10-16x1", "0.10-12x1", "0.10-18x1"}));
    t.choose("row1", 1);
    // With row 1 chosen, removing drops the 22 mm shim at the top.
    t.press("removeshim");
    EXPECT_EQ(t.rows(), (std::vector<std::string>{"0.10-16x1", "0.10-12x1", "0.10-18x1"}));
    // The face shim gone, the largest is 18 mm: the curve follows.
    EXPECT_NE(t.at("stiffness").string.find("% from L40"), std::string::npos);
    EXPECT_EQ(t.services.errors, 0) << t.services.lastError;
}

TEST(StackDesigner, PlotThisStackTakesTheNextSlotNamedByTheStack) {
    Designer t;
    // One plot first fills plotdata[0], so the stack is expected in plotdata[1] and counter ends
    // at 3.
    t.Session::choose("CompressionValve", "L64");
    t.plot();
    t.openFromCard("D30");
    // A count of 2 in row 2 doubles D30's 22 mm shim, which the id below names as "+0.20-22".
    t.type("count2", "2");
    const std::vector<double> x = t.dashed().x, y = t.dashed().y;
    t.press("plotstack");
    ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
    ASSERT_EQ(t.app.state.counter, 3);
    const core::OverlayRecord& r = t.app.state.plotdata.at(1);
    EXPECT_EQ(r.compression_velocity, x);
    EXPECT_EQ(r.compression_force, y);
    // The rebound branch is not the designer's; it equals that of the L64 plot made with the same
    // setup.
    EXPECT_EQ(r.rebound_force, t.app.state.plotdata.at(0).rebound_force) << "rebound as set up";
    // Named by its base and what changed: the face shim doubled.
    EXPECT_EQ(r.curveID1.rfind("2  Comp:  D30 edited: +0.20-22 - LSC", 0), 0u) << r.curveID1;
    // The identification list shows it (cut with "..." where it is wider than
    // the list), and the chart draws it in its slot's colour.
    const auto& texts = t.ids().texts;
    // The expected text is rebuilt by eliding the id to the list's room in the list's font, then
    // looked for among the list's texts.
    const double room = windows::identificationRoom(t.app.gfx, t.app.gfx.figureOf(t.app.state.IDhandle));
    const std::string shown = graphics::elideToWidth(r.curveID1, room, windows::identificationFont());
    // The first 30 characters must survive the elision, so any cut falls after them.
    EXPECT_EQ(shown.substr(0, 30), r.curveID1.substr(0, 30));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const graphics::TextItem& i) { return i.string == shown; }))
        << shown;
    const auto& lines = t.chart().lines;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const graphics::Line& l) {
        // The plotted stack is found by slot 2's overlay colour together with the exact force
        // vector.
        return l.color == plot::overlayColor(2) && l.y == y;
    }));
    EXPECT_EQ(t.designerLines().size(), 2u) << "the dashed curve stays";
}

TEST(StackDesigner, SaveAsValveAddsItToBothPopUpsAndItPlots) {
    Designer t;
    t.openFromCard("L100");
    t.type("thickness2", "0.25");
    const std::vector<double> y = t.dashed().y;
    // nextText is the answer the name dialog opened by savevalve will give.
    t.services.nextText = "L100 stiff";
    t.press("savevalve");
    ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
    for (const char* popup : {"CompressionValve", "ReboundValve"}) {
        // The saved valve is appended as the last item of both the compression and the rebound
        // pop-ups.
        EXPECT_EQ(t.control(popup).items.back(), "L100 stiff") << popup;
    }
    t.Session::choose("CompressionValve", "L100 stiff");
    t.Session::choose("ReboundValve", "L100 stiff");
    t.plot();
    ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
    // Plotting the saved valve reproduces exactly the dashed curve seen before saving.
    EXPECT_EQ(t.app.state.plotdata.at(0).compression_force, y);
    // A cancelled name saves nothing.
    const auto items = t.control("CompressionValve").items;
    // With no answer queued, the name dialog counts as cancelled.
    t.services.nextText.reset();
    t.press("savevalve");
    EXPECT_EQ(t.control("CompressionValve").items, items);
}

TEST(StackDesigner, ClosingTakesItsCurvesOffTheChart) {
    Designer t;
    t.plot();
    t.openFromCard("L50");
    ASSERT_EQ(t.designerLines().size(), 2u);
    // The window number is kept, since stackDesigner is set back to 0 on close.
    const int n = t.window();
    t.press("closedesigner");
    EXPECT_FALSE(t.app.gfx.isOpen(n));
    EXPECT_TRUE(t.designerLines().empty());
    EXPECT_EQ(t.app.state.stackDesigner, 0);
    // A Plot afterwards draws none of them again.
    t.plot();
    EXPECT_TRUE(t.designerLines().empty());
}

// The roles of rows as the card lists them: from the piston side to the clamp.
TEST(StackDesigner, EachRowIsLabelledByItsRoleInTheCardsOrder) {
    using R = designer::RowRole;
    // Each case lists a card stack and the role of each of its rows, from the piston side to the
    // clamp.
    struct Case {
        const char* stack;
        std::vector<R> roles;
    };
    const Case cases[] = {
        // 12 mm shims first on D stacks: spacers under the 22 mm face shim.
        {"D21",
         {R::Spacer, R::Spacer, R::FaceShim, R::Stack, R::Stack, R::Stack, R::Stack, R::ClampSide}},
        {"D37", {R::Spacer, R::FaceShim, R::Stack, R::Stack, R::Stack, R::ClampSide}},
        {"L48", {R::Spacer, R::FaceShim, R::Stack, R::Stack, R::Stack, R::Stack, R::ClampSide}},
        {"L40", {R::FaceShim, R::Stack, R::ClampSide}},
        // Two 22 mm rows: the first meets the seat.
        {"L65", {R::FaceShim, R::Stack, R::Stack, R::Stack, R::Stack, R::Stack, R::ClampSide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack);
        // Roles are worked out from the texts of the card stack's valve, with no window involved.
        const designer::StackTexts texts =
            designer::stackTexts(model::findCardStack(c.stack)->valve);
        EXPECT_EQ(designer::rowRoles(texts.rows), c.roles);
    }
    // A single row is the face shim, whatever its diameter.
    EXPECT_EQ(designer::rowRoles({{"0.1", "20", "1"}}), std::vector<R>{R::FaceShim});
    // A diameter that does not read ("x") still gets a role: the second of two rows is the clamp
    // side.
    EXPECT_EQ(designer::rowRoles({{"0.1", "12", "1"}, {"0.1", "x", "1"}}),
              (std::vector<R>{R::FaceShim, R::ClampSide}));

    // The window shows them beside the rows and follows the diameters as they are typed.
    Designer t;
    t.openFromCard("D21");
    // Collects the role labels of the visible rows only, rows 1 to kMaxRows.
    const auto shown = [&t] {
        std::vector<std::string> out;
        for (int k = 1; k <= designer::kMaxRows; ++k) {
            const graphics::Control& c = t.at("role" + std::to_string(k));
            if (c.visible) out.push_back(c.string);
        }
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"spacer", "spacer", "face shim", "stack", "stack",
                                                 "stack", "stack", "clamp side"}));
    // At 24 mm row 1 becomes the largest shim and so the face shim, and the two 12 mm spacers and
    // the old face shim become stack rows.
    t.type("diameter1", "24");
    EXPECT_EQ(shown(), (std::vector<std::string>{"face shim", "stack", "stack", "stack", "stack",
                                                 "stack", "stack", "clamp side"}));
}

TEST(StackDesigner, OpeningAgainAsksBeforeUnsavedEditsAreLost) {
    struct Case {
        const char* how;
        std::optional<std::size_t> answer;  // none: Escape
        bool replaced;
    };
    // answer is the index of the button chosen: in these cases 1 and Escape keep the open window
    // and its edit, 0 replaces it.
    const Case cases[] = {
        {"card", 1, false},       {"card", std::nullopt, false}, {"card", 0, true},
        {"chart menu", 1, false}, {"chart menu", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " answer " +
                     (c.answer ? std::to_string(*c.answer) : "Escape"));
        Designer t;
        t.openFromCard("D21");
        const int first = t.window();
        // The edit leaves D21's stack with unsaved changes, so the next open must ask first.
        t.type("thickness3", "0.30");
        // nextChoice answers the one question the next open raises.
        t.services.nextChoice = c.answer;
        if (std::string(c.how) == "card") {
            t.openFromCard("D35");
        } else {
            t.Session::choose("CompressionValve", "D35");
            t.chartMenu("Shim stack designer\u2026");
        }
        EXPECT_EQ(t.services.questions, 1);
        EXPECT_NE(t.services.lastQuestion.find("edits of D21"), std::string::npos)
            << t.services.lastQuestion;
        if (c.replaced) {
            EXPECT_NE(t.at("base").string.find("valve D35"), std::string::npos);
            // Both rows show D35's own 0.25, so the 0.30 typed into D21 is gone.
            EXPECT_EQ(t.at("thickness2").string, "0.25");  // D35's face shim
            EXPECT_EQ(t.at("thickness3").string, "0.25");
        } else {
            EXPECT_EQ(t.window(), first);
            EXPECT_TRUE(t.app.gfx.isOpen(first));
            EXPECT_EQ(t.at("thickness3").string, "0.30") << "the edit is kept";
            EXPECT_NE(t.at("base").string.find("valve D21"), std::string::npos);
        }
        EXPECT_EQ(t.services.errors, 0) << t.services.lastError;
    }

    // No question where nothing would be lost: untouched, or saved as a valve.
    Designer t;
    t.openFromCard("D21");
    // Replacing an untouched D21 with D25 asks nothing.
    t.openFromCard("D25");
    EXPECT_EQ(t.services.questions, 0);
    t.type("thickness2", "0.20");
    // Saving the edited D25 as a valve counts as keeping it, so opening L40 afterwards asks
    // nothing either.
    t.services.nextText = "D25 firm";
    t.press("savevalve");
    ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
    t.openFromCard("L40");
    EXPECT_EQ(t.services.questions, 0);
    // L40's first row in the window shows the switch did happen.
    EXPECT_EQ(t.at("thickness1").string, "0.10");
}

// A saved valve shows the seat of its piston wherever it stands in the pop-up, and keeps it
// in the library file.
TEST(StackDesigner, ASavedValveShowsTheSeatOfItsPiston) {
    struct Case {
        const char* base;
        // Per the cases, a base valve keeps its seat unless the piston pop-up is set to the other
        // piston, whose seat the saved valve then shows.
        double piston;  // 1 degressive, 2 linear; 0: as the base
        const char* seat;
    };
    const Case cases[] = {
        {"D35", 0, "5820-02"}, {"L45", 0, "5820-02"},  {"L48", 0, "5820-01"},
        {"D35", 2, "5820-01"}, {"L120", 1, "5820-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " piston " + std::to_string(c.piston));
        Designer t;
        t.openFromCard(c.base);
        // Only a non-zero piston touches the pop-up; 0 leaves it as the base valve set it.
        if (c.piston != 0) t.choose("piston", c.piston);
        t.services.nextText = std::string(c.base) + " saved";
        t.press("savevalve");
        ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
        t.Session::choose("CompressionValve", std::string(c.base) + " saved");
        t.Session::choose("ReboundValve", std::string(c.base) + " saved");
        // The seat controls' actions are run so their texts follow the valves just chosen.
        t.act("valveseatcompression");
        t.act("valveseatrebound");
        EXPECT_EQ(t.control("valveseatcompression").string, c.seat);
        EXPECT_EQ(t.control("valveseatrebound").string, c.seat);
        // The library file read back holds exactly the one valve saved in this case, with its
        // seat.
        const files::ValveLibrary library = files::readValveLibrary(files::valveLibraryPath(t.app));
        ASSERT_EQ(library.size(), 1u);
        EXPECT_EQ(library[0].seat, c.seat);
        // The data set's valves keep the seat of their place in the list.
        t.Session::choose("CompressionValve", "L45");
        t.act("valveseatcompression");
        EXPECT_EQ(t.control("valveseatcompression").string, "5820-02");
    }
}

TEST(StackDesigner, AnEmptyStackIsSaidInTheWindowAndPopsUpNoMessage) {
    Designer t;
    t.openFromCard("L40");
    // Three removals of row 1 empty L40's three-row stack.
    for (int k = 0; k < 3; ++k) {
        t.choose("row1", 1);
        t.press("removeshim");
    }
    EXPECT_TRUE(t.rows().empty());
    EXPECT_NE(t.at("status").string.find("holds no shim"), std::string::npos)
        << t.at("status").string;
    EXPECT_FALSE(t.at("plotstack").enabled);
    EXPECT_FALSE(t.at("savevalve").enabled);
    // Remove is disabled as no row is left to choose.
    EXPECT_FALSE(t.at("removeshim").enabled);
    EXPECT_EQ(t.services.errors, 0) << t.services.lastError;
    // Adding to an empty stack gives one row, chosen, and enables plotting and removal again.
    t.press("addshim");
    EXPECT_EQ(t.rows().size(), 1u);
    EXPECT_TRUE(t.at("plotstack").enabled);
    EXPECT_TRUE(t.at("removeshim").enabled);  // the new row is chosen

    // Remove and move wait for a chosen row instead of answering with a message.
    Designer u;
    u.openFromCard("L45");
    // On opening no row is chosen, so remove and both moves start disabled.
    for (const char* tag : {"removeshim", "moveup", "movedown"}) {
        EXPECT_FALSE(u.at(tag).enabled) << tag;
    }
    u.choose("row2", 1);
    for (const char* tag : {"removeshim", "moveup", "movedown"}) {
        EXPECT_TRUE(u.at(tag).enabled) << tag;
    }
}

TEST(StackDesigner, ThePlottedStacksIdentificationEndsInsideTheChart) {
    Designer t;
    t.plot();
    t.openFromCard("D21");
    // Every row changed: the change is long.
    for (int k = 1; k <= 8; ++k) t.type("thickness" + std::to_string(k), "0.3" + std::to_string(k));
    t.type("clamp", "10");
    t.type("adjust", "0.45");
    t.press("plotstack");
    ASSERT_EQ(t.services.errors, 0) << t.services.lastError;
    const std::string id = t.app.state.plotdata.at(1).curveID1;
    // The id opens with the first change in full; the rest is cut to "..." just before the " -
    // LSC" tail.
    EXPECT_EQ(id.rfind("2  Comp:  D21 edited: -0.25-12", 0), 0u) << id;
    EXPECT_NE(id.find("... - LSC"), std::string::npos) << id;
    // The chart's identification texts start a tenth into the list's axes; the list is
    // widened where the line needs it, as for a saved valve of a long name.
    const graphics::Figure& chart = t.app.gfx.figure(core::kChartWindow);
    const graphics::Axes& list = t.app.gfx.axes(t.app.gfx.findOne(core::kChartWindow, "ID"));
    // Room in points: chart width × (1 − left − 0.1 × width) of the list axes; with left 0.7 and
    // width 0.3 that is 0.27 of the chart's width.
    const double room =
        chart.position.width * (1 - list.position.left - 0.1 * list.position.width);
    // The whole identification, measured in the list's font, must fit in that room.
    EXPECT_LE(graphics::textWidthPoints(id, windows::identificationFont()), room) << id;
    // The change text sits between the 10-character prefix "2  Comp:  " and " - LSC", and must be
    // no wider than forty zeros.
    const std::string part = id.substr(10, id.find(" - LSC") - 10);
    EXPECT_LE(graphics::textWidthPoints(part, windows::identificationFont()),
              graphics::textWidthPoints(std::string(40, '0'), windows::identificationFont()))
        << part;
}

}  // namespace
}  // namespace kelmodex
