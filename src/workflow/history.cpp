// The set-up history and its window.
#include "workflow/history.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "core/kelmodex_processor.h"
#include "core/windows.h"
#include "files/carcorner.h"
#include "platform/error.h"
#include "workflow/preview.h"

namespace kelmodex::workflow {
namespace {

constexpr const char* kHistoryTag = "history";
// Older entries stay in the history but get no row in the window.
constexpr std::size_t kShownRows = 20;
constexpr double kWidth = 620, kRowHeight = 18, kTop = 40;
const graphics::Color kBeige{0.6509803922, 0.6352941176, 0.5490196078};

std::string timeNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // The POSIX localtime_r fills `local` without sharing localtime's static buffer.
    localtime_r(&now, &local);
    char text[32];
    // Gives year-month-day hours:minutes:seconds, 19 characters, which fit in 32.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool sameChoice(const core::Choice& a, const core::Choice& b) {
    // The present flag, the item number and the text must all match.
    return a.present == b.present && a.item == b.item && a.text == b.text;
}

bool sameDamper(const core::Setup& a, const core::Setup& b) {
    // Compares exactly the fields damperPart keeps, so changes to units, limits or ticks never
    // count as a changed damper.
    return sameChoice(a.compressionValve, b.compressionValve) &&
           sameChoice(a.reboundValve, b.reboundValve) && sameChoice(a.lsc, b.lsc) &&
           sameChoice(a.hsc, b.hsc) && sameChoice(a.lsr, b.lsr) && sameChoice(a.hsr, b.hsr) &&
           a.piston == b.piston && a.internalShaft == b.internalShaft &&
           a.externalShaft == b.externalShaft && a.motionRatio == b.motionRatio;
}

bool isOpen(const core::App& app) {
    const int n = app.state.historyWindow;
    // The stored number can outlive the window or be reused by another figure, so the tag is
    // checked too.
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kHistoryTag;
}

// The entry the main window was last set to, when there is one.
bool hasPosition(const core::State& s) { return s.historyPosition < s.history.size(); }

bool changedSincePosition(const core::App& app) {
    const core::State& s = app.state;
    // This is false when there is no position. Otherwise it reads the main window's controls now
    // and compares their damper part with the current entry.
    return hasPosition(s) &&
           !sameDamper(damperPart(core::readSetup(app.gfx)), s.history[s.historyPosition].setup);
}

}  // namespace

core::Setup damperPart(const core::Setup& setup) {
    // A default Setup; only the damper fields below are copied into it.
    core::Setup d;
    d.compressionValve = setup.compressionValve;
    d.reboundValve = setup.reboundValve;
    d.lsc = setup.lsc;
    d.hsc = setup.hsc;
    d.lsr = setup.lsr;
    d.hsr = setup.hsr;
    d.piston = setup.piston;
    d.internalShaft = setup.internalShaft;
    d.externalShaft = setup.externalShaft;
    d.motionRatio = setup.motionRatio;
    return d;
}

void recordPlot(core::App& app, double counterBefore) {
    core::State& s = app.state;
    // A Plot that stored no curve leaves the counter where it was (3 stays 3), so nothing is
    // recorded. The negated > also rejects NaN.
    if (!(s.counter > counterBefore)) return;
    core::SetupHistoryEntry e;
    e.setup = damperPart(core::readSetup(app.gfx));
    e.idLine = s.curveID1;
    e.time = timeNow();
    s.history.push_back(std::move(e));
    // The new entry becomes current and none are dropped, so Forward has nowhere to go right after
    // a Plot.
    s.historyPosition = s.history.size() - 1;
    refreshHistoryWindow(app);
}

bool canGoBack(const core::State& s) {
    // From a changed main window Back goes to the entry itself; the menu asks without reading
    // the controls, so any entry counts.
    return !s.history.empty();
}

bool canGoForward(const core::State& s) {
    return hasPosition(s) && s.historyPosition + 1 < s.history.size();
}

void restoreHistoryEntry(core::App& app, std::size_t index) {
    core::State& s = app.state;
    if (index >= s.history.size()) {
        // The message counts from 1: index 4 in a history of 3 reads "no set-up 5 ... holds 3".
        throw Error("There is no set-up " + std::to_string(index + 1) + " in the history; it holds " +
                    std::to_string(s.history.size()) + ".");
    }
    try {
        files::applyCorner(app, files::cornerFromSetup(s.history[index].setup));
    } catch (const Error& e) {
        // The failure is rewrapped with the entry's time. The position is not moved, because it is
        // set only after the apply succeeds.
        throw Error("The set-up plotted at " + s.history[index].time +
                    " cannot be put back: " + e.what());
    }
    s.historyPosition = index;
    previewMainWindow(app);
    refreshHistoryWindow(app);
}

void historyBack(core::App& app) {
    const core::State& s = app.state;
    if (s.history.empty()) return;
    // Without a position Back goes to the newest entry. After edits it goes to the current entry,
    // undoing them. Otherwise it goes one back: position 2 of 3 goes to 1, and position 0 goes
    // nowhere.
    if (!hasPosition(s)) {
        restoreHistoryEntry(app, s.history.size() - 1);
    } else if (changedSincePosition(app)) {
        restoreHistoryEntry(app, s.historyPosition);
    } else if (s.historyPosition > 0) {
        restoreHistoryEntry(app, s.historyPosition - 1);
    }
}

void historyForward(core::App& app) {
    const core::State& s = app.state;
    // Forward needs a valid position that is not the last one.
    if (canGoForward(s)) restoreHistoryEntry(app, s.historyPosition + 1);
}

void refreshHistoryWindow(core::App& app) {
    if (!isOpen(app)) return;
    graphics::Graphics& g = app.gfx;
    const core::State& s = app.state;
    const int n = s.historyWindow;
    for (std::size_t row = 0; row < kShownRows; ++row) {
        graphics::Control* c = g.findControl(n, "row" + std::to_string(row + 1));
        if (!c) continue;
        // Newest first.
        if (row < s.history.size()) {
            // Row 0 shows the newest entry: with 5 entries, row 0 shows history[4] and row 4 shows
            // history[0].
            const std::size_t i = s.history.size() - 1 - row;
            const core::SetupHistoryEntry& e = s.history[i];
            // The three spaces line up the unmarked rows with the row marked by "▶ ".
            c->string = (i == s.historyPosition ? "\u25B6 " : "   ") + e.time + "   " + e.idLine;
            c->visible = true;
        } else {
            c->string.clear();
            c->visible = false;
        }
    }
    if (graphics::Control* count = g.findControl(n, "count")) {
        count->string = s.history.empty()
                             ? "Nothing plotted yet: every Plot adds its set-up here."
                             : std::to_string(s.history.size()) +
                                   " set-ups plotted; click one to put it into the main window." +
                                   (s.history.size() > kShownRows ? " The newest 20 are shown."
                                                                  : "");
    }
    g.touch(n);
}

int openHistoryWindow(core::App& app) {
    graphics::Graphics& g = app.gfx;
    if (isOpen(app)) {
        g.raiseFigure(app.state.historyWindow);
        refreshHistoryWindow(app);
        return app.state.historyWindow;
    }
    // The figure that was current before is selected again afterward, so later drawing does not
    // land in the History window.
    const int before = g.currentFigureNumber();
    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    app.state.historyWindow = n;
    f.name = "History";
    f.tag = kHistoryTag;
    // 40 + 18 * 20 + 12 = 412. The count text sits at 386, and row 1 starts at 412 - 40 - 18 =
    // 354, going down.
    const double height = kTop + kRowHeight * kShownRows + 12;
    f.position = {120, 120, kWidth, height};
    f.resizable = false;
    f.color = kBeige;
    f.openBeside = core::kMainWindow;
    core::App* a = &app;
    // These are the same keys installHistoryShortcuts gives the main and chart windows.
    f.shortcuts = {{"Alt+Left", [a] { core::runGuarded(*a, [a] { historyBack(*a); }); }},
                   {"Alt+Right", [a] { core::runGuarded(*a, [a] { historyForward(*a); }); }}};

    graphics::Control count;
    count.style = graphics::ControlStyle::Text;
    count.tag = "count";
    count.position = {10, height - 26, kWidth - 20, 18};
    count.background = kBeige;
    count.font = {"arial", 9};
    count.align = graphics::Align::Left;
    g.addControl(n, count);
    for (std::size_t row = 0; row < kShownRows; ++row) {
        graphics::Control c;
        c.style = graphics::ControlStyle::Text;
        c.tag = "row" + std::to_string(row + 1);
        c.position = {10, height - kTop - kRowHeight * static_cast<double>(row + 1), kWidth - 20,
                      kRowHeight - 2};
        c.background = graphics::kWhite;
        c.font = {"courier", 8};
        c.align = graphics::Align::Left;
        c.tooltip = "Click to put this set-up into the main window (nothing is plotted).";
        c.onClick = [a, row] {
            core::runGuarded(*a, [a, row] {
                const std::size_t size = a->state.history.size();
                // The index is taken from the history's size at click time, so row k always
                // restores the k-th newest entry, even after later Plots.
                if (row < size) restoreHistoryEntry(*a, size - 1 - row);
            });
        };
        g.addControl(n, c);
    }
    refreshHistoryWindow(app);
    if (before != 0 && g.isOpen(before)) g.selectFigure(before);
    g.raiseFigure(n);
    return n;
}

void installHistoryShortcuts(core::App& app) {
    core::App* a = &app;
    for (int n : {core::kMainWindow, core::kChartWindow}) {
        // Skips either window when it does not exist.
        if (!app.gfx.exists(n)) continue;
        auto& keys = app.gfx.figure(n).shortcuts;
        // The old Alt+Left and Alt+Right are removed first, so repeated calls do not stack
        // duplicate shortcuts.
        std::erase_if(keys, [](const graphics::KeyShortcut& k) {
            return k.keys == "Alt+Left" || k.keys == "Alt+Right";
        });
        keys.push_back({"Alt+Left", [a] { core::runGuarded(*a, [a] { historyBack(*a); }); }});
        keys.push_back(
            {"Alt+Right", [a] { core::runGuarded(*a, [a] { historyForward(*a); }); }});
    }
}

}  // namespace kelmodex::workflow
