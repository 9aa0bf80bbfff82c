// Reads every source file of the program's folders and checks each of its
// #include lines against the layer table src/layers.txt: an include of a
// folder the table does not allow for the including folder fails, with the
// file, the line and the rule it breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = KELMODEX_SOURCE_ROOT;

// The folder a project path belongs to, as the table names it: "platform/qt",
// "model", ..., or "tools", "bench", "fuzz", "tests" for everything below them.
// Empty for a path outside the checked folders.
std::string folderOf(const fs::path& file) {
    const fs::path rel = fs::relative(fs::weakly_canonical(file), fs::weakly_canonical(kRoot));
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    if (parts.size() < 2) return {};
    if (parts[0] != "src") {
        const std::set<std::string> tops = {"tools", "bench", "fuzz", "tests"};
        return tops.count(parts[0]) ? parts[0] : std::string();
    }
    if (parts.size() < 3) return {};  // a file directly in src/
    if (parts[1] == "platform") return parts.size() > 3 ? "platform/" + parts[2] : "platform";
    return parts[1];
}

struct Table {
    std::map<std::string, std::set<std::string>> allowed;
    std::map<std::string, int> line;  // where each folder's rule stands
};

Table readTable(const fs::path& file) {
    Table t;
    std::ifstream in(file);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        const auto hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        const auto colon = text.find(':');
        if (colon == std::string::npos) {
            if (text.find_first_not_of(" \t\r") != std::string::npos) {
                ADD_FAILURE() << file.string() << ":" << n << ": a rule needs \"folder: ...\"";
            }
            continue;
        }
        std::istringstream folder(text.substr(0, colon)), rest(text.substr(colon + 1));
        std::string name, to;
        folder >> name;
        auto& set = t.allowed[name];
        t.line[name] = n;
        while (rest >> to) {
            if (to != "-") set.insert(to);
        }
    }
    return t;
}

// Where a quoted include names a file of the project: beside the including
// file, then in the include roots the build gives (src/, the project root,
// tools/). Empty when none holds it.
std::optional<fs::path> resolve(const fs::path& from, const std::string& name) {
    for (const fs::path& dir : {from.parent_path(), kRoot / "src", kRoot, kRoot / "tools"}) {
        const fs::path p = dir / name;
        if (fs::is_regular_file(p)) return p;
    }
    return std::nullopt;
}

struct Include {
    std::string target;  // the folder named, or "Qt"
    std::string text;    // the line as written
    int line;
};

// The includes of one file that name another folder of the project or Qt.
// An include without a folder in its name that is not found beside the file
// names a library's header through an include directory, and is left alone;
// one with a folder must name a project file.
std::vector<Include> includesOf(const fs::path& file, std::vector<std::string>& errors) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex qt(R"(^\s*#\s*include\s*<(Q[A-Za-z]*|qcustomplot\.h)[/>])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        std::smatch m;
        if (std::regex_search(text, m, qt)) {
            out.push_back({"Qt", text, n});
        } else if (std::regex_search(text, m, quoted)) {
            const std::string name = m[1];
            const auto found = resolve(file, name);
            if (!found) {
                if (name.find('/') != std::string::npos) {
                    errors.push_back(file.string() + ":" + std::to_string(n) + ": " + text +
                                     " names no file of the project");
                }
                continue;
            }
            const std::string target = folderOf(*found);
            if (!target.empty()) out.push_back({target, text, n});
        }
    }
    return out;
}

std::vector<std::string> violations(const Table& table, const fs::path& tablePath) {
    std::vector<std::string> errors;
    std::vector<fs::path> files;
    for (const char* top : {"src", "tools", "bench", "fuzz", "tests"}) {
        if (!fs::is_directory(kRoot / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc")) {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string folder = folderOf(file);
        if (folder.empty()) continue;
        const auto rule = table.allowed.find(folder);
        if (rule == table.allowed.end()) {
            errors.push_back(file.string() + ": the folder " + folder + " has no rule in " +
                             tablePath.string());
            continue;
        }
        for (const Include& inc : includesOf(file, errors)) {
            if (inc.target == folder || rule->second.count(inc.target)) continue;
            std::string allowed;
            for (const auto& a : rule->second) allowed += " " + a;
            errors.push_back(fs::relative(file, kRoot).string() + ":" + std::to_string(inc.line) +
                             ": " + inc.text + " reaches " + inc.target + ", which " + folder +
                             " may not include (" + tablePath.filename().string() + ":" +
                             std::to_string(table.line.at(folder)) + ": " + folder + ":" +
                             (allowed.empty() ? " -" : allowed) + ")");
        }
    }
    return errors;
}

TEST(Layers, IncludesFollowTheTable) {
    const fs::path tablePath = kRoot / "src" / "layers.txt";
    ASSERT_TRUE(fs::is_regular_file(tablePath)) << tablePath;
    const Table table = readTable(tablePath);
    for (const auto& e : violations(table, tablePath)) ADD_FAILURE() << e;
}

TEST(Layers, EveryFolderOfTheProgramHasARule) {
    const Table table = readTable(kRoot / "src" / "layers.txt");
    for (const char* folder :
         {"platform", "platform/graphics", "platform/text", "platform/datafile", "platform/qt",
          "model", "core", "windows", "plot", "synthesis", "files", "balance", "find", "designer", "track", "car", "dyno", "workflow", "app",
          "tools", "bench", "fuzz", "tests"}) {
        EXPECT_TRUE(table.allowed.count(folder)) << folder;
    }
    // The rules name only folders that have rules themselves, or Qt.
    for (const auto& [folder, allowed] : table.allowed) {
        for (const auto& to : allowed) {
            EXPECT_TRUE(to == "Qt" || table.allowed.count(to)) << folder << " names " << to;
        }
    }
}

}  // namespace
