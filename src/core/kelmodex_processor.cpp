// The action dispatcher and its prologue.
#include "core/kelmodex_processor.h"

#include <exception>
#include <map>

#include "core/controls.h"
#include "platform/error.h"

namespace kelmodex::core {

const std::array<const char*, ActionTable::kSize>& ActionTable::words() {
    // clang-format off
    static const std::array<const char*, kSize> w = {
        "view",    "clear",    "exit",    "print",   "import",  "export",
        "save",    "load",     "roehrig", "add3rd",  "overwrite", "rescale",
        "si",      "us",       "balance", "valveseatcompression", "valveseatrebound",
        "stacks",  "lscscan",  "hscscan", "lsrscan", "hsrscan", "linear"};
    // clang-format on
    return w;
}

ActionTable::ActionTable() {
    for (std::size_t i = 0; i < kSize; ++i) {
        const std::string word = words()[i];
        handlers_[i] = [word](App&) {
            throw Error("The action \"" + word + "\" is not available yet in this version.");
        };
    }
}

void ActionTable::install(const std::string& word, Handler handler) {
    for (std::size_t i = 0; i < kSize; ++i) {
        if (word == words()[i]) {
            handlers_[i] = std::move(handler);
            return;
        }
    }
    throw Error("\"" + word + "\" is not an action word");
}

const Handler* ActionTable::match(const std::string& action) const {
    for (std::size_t i = 0; i < kSize; ++i) {
        if (action == words()[i]) return &handlers_[i];
    }
    return nullptr;
}

std::filesystem::path App::workingDirectory() const {
    return workingDirectoryOverride ? *workingDirectoryOverride : std::filesystem::current_path();
}

std::string workingDirectoryText(const App& app) {
    std::string p = app.workingDirectory().string();
    while (p.size() > 1 && p.back() == std::filesystem::path::preferred_separator) p.pop_back();
    return p;
}

std::string dataDirectoryText(const std::string& folder) {
    const char sep = std::filesystem::path::preferred_separator;
    return folder + sep + "data" + sep;
}

namespace {

void restoreAfterFailure(App& app, int figureBefore,
                         const std::map<int, graphics::ObjectId>& axesBefore) {
    graphics::Graphics& g = app.gfx;
    for (int n : g.allFigures()) {
        graphics::Figure& f = g.figure(n);
        bool changed = false;
        if (f.pointer != "arrow") {
            f.pointer = "arrow";
            changed = true;
        }
        auto it = axesBefore.find(n);
        if (it != axesBefore.end() && f.currentAxes != it->second &&
            (it->second == 0 || (g.isAxes(it->second) && g.figureOf(it->second) == n))) {
            f.currentAxes = it->second;
        }
        if (changed) g.touch(n);
    }
    if (figureBefore != 0 && g.isOpen(figureBefore) && g.currentFigureNumber() != figureBefore) {
        g.selectFigure(figureBefore);
    }
}

}  // namespace

void kelmodex_processor(App& app, const std::string& action) {
    // The shared inputs come from the main window, whatever window the user clicked last.
    State& s = app.state;
    s.path = workingDirectoryText(app);
    s.directory = dataDirectoryText(s.path);
    s.xmin = numberInBox(app.gfx, kMainWindow, "xmin");
    s.xmax = numberInBox(app.gfx, kMainWindow, "xmax");
    s.ymin = numberInBox(app.gfx, kMainWindow, "ymin");
    s.ymax = numberInBox(app.gfx, kMainWindow, "ymax");
    s.siunits = controlValue(app.gfx, kMainWindow, "SIUnits");
    s.usunits = controlValue(app.gfx, kMainWindow, "USUnits");

    if (const Handler* handler = app.actions.match(action)) (*handler)(app);
}

bool runAction(App& app, const std::string& action) {
    return runGuarded(app, [&app, &action] { kelmodex_processor(app, action); });
}

bool runGuarded(App& app, const std::function<void()>& work) {
    // A failed action leaves the windows as the click found them: the window
    // that was current (the main window, whose controls the next action
    // reads) is current again, with its current axes.
    graphics::Graphics& g = app.gfx;
    const int figureBefore = g.currentFigureNumber();
    std::map<int, graphics::ObjectId> axesBefore;
    for (int n : g.allFigures()) axesBefore[n] = g.figure(n).currentAxes;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        restoreAfterFailure(app, figureBefore, axesBefore);
        app.services->showError(e.what());
    } catch (...) {
        restoreAfterFailure(app, figureBefore, axesBefore);
        app.services->showError("The action failed for an unknown reason.");
    }
    return false;
}

}  // namespace kelmodex::core
