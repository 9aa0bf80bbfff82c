// The set-up history: every Plot records the main window's damper; Back and Forward put one
// back without plotting, through Load and the unit switch; the History window lists and
// restores them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/windows.h"
#include "files/carcorner.h"
#include "tests/files/files_session.h"
#include "workflow/history.h"
#include "workflow/preview.h"

namespace kelmodex {
namespace {

using testing::FilesSession;
namespace fs = std::filesystem;

class History : public ::testing::Test, public FilesSession {
  protected:
    // The damper as the main window shows it.
    struct Damper {
        std::vector<double> popups;
        std::vector<std::string> boxes;
        bool operator==(const Damper&) const = default;
    };
    Damper damper() {
        Damper d;
        for (const char* tag : {"CompressionValve", "LSC", "HSC", "ReboundValve", "LSR", "HSR"}) {
            d.popups.push_back(control(tag).value);
        }
        for (const char* tag : {"motionratio", "internalshaft", "externalshaft", "piston"}) {
            d.boxes.push_back(control(tag).string);
        }
        return d;
    }
    void set(double lsc, double hsr, const std::string& mr) {
        control("LSC").value = lsc;
        control("HSR").value = hsr;
        type("motionratio", mr);
    }
};

TEST_F(History, BackAndForwardRestoreThePlottedSetUpsWithoutPlotting) {
    set(3, 4, "0.8");
    const Damper a = damper();
    plot();
    set(12, 20, "1.1");
    const Damper b = damper();
    plot();
    ASSERT_EQ(app.state.history.size(), 2u);
    EXPECT_EQ(app.state.history[1].idLine, app.state.curveID1);
    EXPECT_TRUE(std::regex_match(app.state.history[0].time,
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << app.state.history[0].time;

    // Changed but not plotted: Back first puts the last plotted set-up back.
    set(30, 7, "2");
    const double counter = app.state.counter;
    const std::size_t records = app.state.plotdata.size();
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == b);
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == a);
    // At the oldest, Back stays; Forward goes on to the newest and stays there.
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == a);
    EXPECT_TRUE(workflow::canGoForward(app.state));
    workflow::historyForward(app);
    EXPECT_TRUE(damper() == b);
    EXPECT_FALSE(workflow::canGoForward(app.state));
    workflow::historyForward(app);
    EXPECT_TRUE(damper() == b);
    // Nothing was plotted, and the history is as it was.
    EXPECT_EQ(app.state.counter, counter);
    EXPECT_EQ(app.state.plotdata.size(), records);
    EXPECT_EQ(app.state.history.size(), 2u);
}

TEST_F(History, KeepsTheUnitsAndFollowsThroughTheUnitSwitchAndLoad) {
    set(5, 9, "0.9");
    const Damper a = damper();
    plot();
    // A damper file saved from another set-up, loaded: Load does not plot, so records nothing.
    set(17, 2, "1.3");
    const Damper loaded = damper();
    const fs::path file = scratch.curveFolder() / "variant.mat";
    files::writeCornerDamperFile(app, file.string(), files::cornerFromSetup(core::readSetup(app.gfx)));
    set(1, 1, "1");
    willOpen(file);
    run("load");
    EXPECT_TRUE(damper() == loaded);
    EXPECT_EQ(app.state.history.size(), 1u);

    // Switched to SI, Back restores the damper but leaves the units as they are.
    clickRadio("SIUnits", "si");
    ASSERT_TRUE(model::isSI(core::unitsOf(app.gfx)));
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == a);
    EXPECT_TRUE(model::isSI(core::unitsOf(app.gfx)));

    // A Plot in SI records, and Back from a changed window comes to it; then to the first.
    set(8, 8, "1.2");
    const Damper si = damper();
    plot();
    set(2, 2, "1");
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == si);
    workflow::historyBack(app);
    EXPECT_TRUE(damper() == a);

    // The preview follows Back (on): it shows the set-up put back.
    workflow::setPreviewOn(app, true);
    workflow::historyForward(app);
    ASSERT_TRUE(app.state.previewCurve);
    const double before = app.state.counter;
    plot();
    EXPECT_EQ(app.state.previewCurve->cmpforce,
              app.state.plotdata.at(static_cast<std::size_t>(before) - 1).cmpforce);
}

TEST_F(History, APlotThatStoresNothingRecordsNothing) {
    type("motionratio", "abc");
    const std::string message = testing::errorOf([&] { plot(); });
    EXPECT_NE(message.find("motion ratio"), std::string::npos) << message;
    EXPECT_TRUE(app.state.history.empty());
    type("motionratio", "1");
    plot();
    EXPECT_EQ(app.state.history.size(), 1u);
}

TEST_F(History, TheWindowListsEachSetUpAndAClickPutsItBack) {
    set(3, 4, "0.8");
    const Damper a = damper();
    plot();
    set(12, 20, "1.1");
    plot();
    const int n = workflow::openHistoryWindow(app);
    ASSERT_TRUE(app.gfx.isOpen(n));
    // Newest first, the current entry marked.
    graphics::Control* first = app.gfx.findControl(n, "row1");
    graphics::Control* second = app.gfx.findControl(n, "row2");
    graphics::Control* third = app.gfx.findControl(n, "row3");
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(first->string.find(app.state.history[1].idLine), std::string::npos);
    EXPECT_NE(first->string.find(app.state.history[1].time), std::string::npos);
    EXPECT_EQ(first->string.rfind("\u25B6", 0), 0u) << first->string;
    EXPECT_NE(second->string.find(app.state.history[0].idLine), std::string::npos);
    EXPECT_FALSE(third->visible);
    second->onClick();
    EXPECT_TRUE(damper() == a);
    EXPECT_EQ(app.state.historyPosition, 0u);
    EXPECT_EQ(second->string.rfind("\u25B6", 0), 0u) << second->string;
    // Both windows answer Alt+Left and Alt+Right.
    for (int w : {core::kMainWindow, core::kChartWindow, n}) {
        std::vector<std::string> keys;
        for (const graphics::KeyShortcut& k : app.gfx.figure(w).shortcuts) keys.push_back(k.keys);
        EXPECT_NE(std::find(keys.begin(), keys.end(), "Alt+Left"), keys.end()) << w;
        EXPECT_NE(std::find(keys.begin(), keys.end(), "Alt+Right"), keys.end()) << w;
    }
    for (const graphics::KeyShortcut& k : app.gfx.figure(core::kMainWindow).shortcuts) {
        if (k.keys == "Alt+Right") k.run();
    }
    EXPECT_EQ(app.state.historyPosition, 1u);
}

TEST_F(History, TheChartMenuHoldsThePreviewTickBackForwardAndHistory) {
    auto& menu = app.gfx.axes(app.state.plothandle).contextMenu;
    auto find = [&](const std::string& label) -> graphics::MenuEntry& {
        for (graphics::MenuEntry& e : menu) {
            if (e.label == label) return e;
        }
        throw std::runtime_error("no chart menu entry " + label);
    };
    std::vector<std::string> labels;
    for (const graphics::MenuEntry& e : menu) labels.push_back(e.label);
    const std::vector<std::string> tail(labels.end() - 4, labels.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Preview", "Back\tAlt+Left", "Forward\tAlt+Right",
                                              "History\u2026"}));
    graphics::MenuEntry& preview = find("Preview");
    ASSERT_TRUE(preview.checked);
    EXPECT_FALSE(preview.checked());  // a session without windows starts with it off
    preview.run();
    EXPECT_TRUE(preview.checked());
    EXPECT_TRUE(app.state.previewCurve);
    EXPECT_EQ(services.readSetting(workflow::kPreviewSetting), "on");

    graphics::MenuEntry& back = find("Back\tAlt+Left");
    graphics::MenuEntry& forward = find("Forward\tAlt+Right");
    EXPECT_FALSE(back.enabled());
    EXPECT_FALSE(forward.enabled());
    set(3, 4, "0.8");
    plot();
    set(6, 4, "0.8");
    plot();
    EXPECT_TRUE(back.enabled());
    EXPECT_FALSE(forward.enabled());
    back.run();
    EXPECT_EQ(control("LSC").value, 3);
    EXPECT_TRUE(forward.enabled());
    forward.run();
    EXPECT_EQ(control("LSC").value, 6);
    find("History\u2026").run();
    EXPECT_TRUE(app.gfx.isOpen(app.state.historyWindow));
}

TEST_F(History, ASetUpWhoseItemIsGoneIsRefusedAndNothingChanges) {
    plot();
    app.state.history[0].setup.reboundValve.text = "L999";
    set(12, 20, "1.1");
    const Damper before = damper();
    const std::string message = testing::errorOf([&] { workflow::historyBack(app); });
    EXPECT_NE(message.find("cannot be put back"), std::string::npos) << message;
    EXPECT_NE(message.find("L999"), std::string::npos) << message;
    EXPECT_TRUE(damper() == before);
}

}  // namespace
}  // namespace kelmodex
