// The action table and the running program's working folder.
#include "core/app.h"

#include <utility>

#include "platform/error.h"

namespace kelmodex::core {

// Built once; its order is both the order in which words are compared and the index of each word's
// handler slot.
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

// Each slot starts with a handler that throws naming its own word; the word is captured by value,
// so every closure keeps its own copy.
ActionTable::ActionTable() {
    for (std::size_t i = 0; i < kSize; ++i) {
        const std::string word = words()[i];
        handlers_[i] = [word](App&) {
            throw Error("The action \"" + word + "\" is not available yet in this version.");
        };
    }
}

// A later install for the same word replaces the earlier handler.
void ActionTable::install(const std::string& word, Handler handler) {
    for (std::size_t i = 0; i < kSize; ++i) {
        if (word == words()[i]) {
            handlers_[i] = std::move(handler);
            return;
        }
    }
    throw Error("\"" + word + "\" is not an action word");
}

// The returned pointer points into handlers_ and stays valid as long as the table does.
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

// Nothing is stripped from folder, so pass it without a trailing separator: "/w" gives "/w/data/"
// on POSIX.
std::string dataDirectoryText(const std::string& folder) {
    const char sep = std::filesystem::path::preferred_separator;
    return folder + sep + "data" + sep;
}

}  // namespace kelmodex::core
