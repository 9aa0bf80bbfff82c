// The action dispatcher and its prologue.
#include "core/kelmodex_processor.h"

#include <exception>

#include "platform/error.h"
#include "core/controls.h"

namespace kelmodex::core {

const std::array<const char*, ActionTable::kSize>& ActionTable::words() {
    static const std::array<const char*, kSize> w = {
        "view",    "clear",    "exit",    "print",   "import",  "export",
        "save",    "load",     "roehrig", "add3rd",  "overwrite", "rescale",
        "si",      "us",       "balance", "valveseatcompression", "valveseatrebound",
        "stacks",  "lscscan",  "hscscan", "lsrscan", "hsrscan", "linear"};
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

void kelmodex_processor(App& app, const std::string& action) {
    State& s = app.state;
    s.path = workingDirectoryText(app);
    s.directory = dataDirectoryText(s.path);
    s.xmin = numberInBox(app.gfx, "xmin");
    s.xmax = numberInBox(app.gfx, "xmax");
    s.ymin = numberInBox(app.gfx, "ymin");
    s.ymax = numberInBox(app.gfx, "ymax");
    s.siunits = controlValue(app.gfx, "SIUnits");
    s.usunits = controlValue(app.gfx, "USUnits");

    if (const Handler* handler = app.actions.match(action)) (*handler)(app);
}

void runAction(App& app, const std::string& action) {
    runGuarded(app, [&app, &action] { kelmodex_processor(app, action); });
}

void runGuarded(App& app, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        for (int n : app.gfx.allFigures()) {
            if (app.gfx.figure(n).pointer != "arrow") {
                app.gfx.figure(n).pointer = "arrow";
                app.gfx.touch(n);
            }
        }
        app.services->showError(e.what());
    }
}

}  // namespace kelmodex::core
