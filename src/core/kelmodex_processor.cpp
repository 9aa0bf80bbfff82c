// The action dispatcher and its prologue.
#include "core/kelmodex_processor.h"

#include <exception>

#include "platform/error.h"
#include "platform/text/textutil.h"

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

namespace {

std::optional<double> limitFromBox(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* box = g.findControl(tag);
    if (!box) return std::nullopt;
    return text::toNumber(box->string);
}

std::optional<double> valueOf(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(tag);
    if (!c) return std::nullopt;
    return c->value;
}

}  // namespace

void kelmodex_processor(App& app, const std::string& action) {
    State& s = app.state;
    s.path = workingDirectoryText(app);
    s.directory = dataDirectoryText(s.path);
    s.xmin = limitFromBox(app.gfx, "xmin");
    s.xmax = limitFromBox(app.gfx, "xmax");
    s.ymin = limitFromBox(app.gfx, "ymin");
    s.ymax = limitFromBox(app.gfx, "ymax");
    s.siunits = valueOf(app.gfx, "SIUnits");
    s.usunits = valueOf(app.gfx, "USUnits");

    if (const Handler* handler = app.actions.match(action)) (*handler)(app);
}

void runAction(App& app, const std::string& action) {
    try {
        kelmodex_processor(app, action);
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
