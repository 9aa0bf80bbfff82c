// Rules of the typed core that the sources must keep: the command-line tool computes through
// the typed functions and never through the windows, and every unit factor is defined once,
// in model/units.h. Reads the sources; a breach names the file, the line and the rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = KELMODEX_SOURCE_ROOT;

bool isSource(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".h";
}

std::vector<fs::path> sourcesBelow(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && isSource(entry.path())) out.push_back(entry.path());
    }
    return out;
}

// A line as code: without its // comment and with the contents of its string literals
// blanked, so that help texts and comments may name what the code must not do.
std::string codeOf(const std::string& line, bool& inRawString) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inRawString) {
            if (line.compare(i, 2, ")\"") == 0) {
                inRawString = false;
                ++i;
            }
            continue;
        }
        if (line.compare(i, 3, "R\"(") == 0) {
            inRawString = true;
            i += 2;
            continue;
        }
        if (line.compare(i, 2, "//") == 0) break;
        if (line[i] == '"') {
            out += "\"\"";
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\') ++i;
            }
            continue;
        }
        out += line[i];
    }
    return out;
}

struct Breach {
    fs::path file;
    int line;
    std::string text;
};

std::vector<Breach> find(const std::vector<fs::path>& files, const std::regex& pattern) {
    std::vector<Breach> out;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        std::string line;
        int n = 0;
        bool raw = false;
        while (std::getline(in, line)) {
            ++n;
            if (std::regex_search(codeOf(line, raw), pattern)) out.push_back({f, n, line});
        }
    }
    return out;
}

std::string describe(const std::vector<Breach>& breaches) {
    std::string out;
    for (const Breach& b : breaches) {
        out += fs::relative(b.file, kRoot).string() + ":" + std::to_string(b.line) + ": " +
               b.text + "\n";
    }
    return out;
}

TEST(TypedCore, TheCommandLineToolNeverGoesThroughTheWindows) {
    // No control is looked up, set or read, no action word is sent, no window selected and no
    // drawn line read: the tool builds set-ups from damper files and calls the computations.
    const std::regex windows(
        R"(findControl|controlValue|numberInBox|isTicked|readSetup|kelmodex_processor|runAction|runHandler|selectFigure|\.gfx\b|\.lines\b|core/controls\.h|core/kelmodex_processor\.h)");
    const auto breaches = find(sourcesBelow(kRoot / "tools" / "cli"), windows);
    EXPECT_TRUE(breaches.empty()) << "the command-line tool reaches into the windows:\n"
                                  << describe(breaches);
}

TEST(TypedCore, TheSampleGeneratorBuildsItsSetUpsWithoutTheWindows) {
    const std::regex windows(
        R"(findControl|kelmodex_processor|runAction|selectFigure|readDamperControls|\.gfx\b)");
    const auto breaches = find(sourcesBelow(kRoot / "tools" / "samples"), windows);
    EXPECT_TRUE(breaches.empty()) << describe(breaches);
}

TEST(TypedCore, EveryUnitFactorIsDefinedOnceInTheUnitsModule) {
    // The factors as numbers in code: inches per metre, newtons per pound, an inch in metres
    // or millimetres, standard gravity in inches/s^2 and newtons per kilogram-force.
    const std::regex factor(
        R"((^|[^0-9.])(39\.37|4\.4537|4\.4482|0\.0254|25\.4|386\.08|9\.8066)[0-9]*([^0-9]|$))");
    std::vector<fs::path> files;
    for (const char* dir : {"src", "tools"}) {
        for (const fs::path& f : sourcesBelow(kRoot / dir)) {
            if (f != kRoot / "src" / "model" / "units.h") files.push_back(f);
        }
    }
    const auto breaches = find(files, factor);
    EXPECT_TRUE(breaches.empty()) << "a unit factor written again outside src/model/units.h:\n"
                                  << describe(breaches);
}

TEST(TypedCore, TheUnitButtonsAreReadInOnePlace) {
    // Which unit system the main window selects is decided by core::unitsOf and readSetup;
    // everything else asks them (writing the buttons is the unit switch's own business).
    const std::regex read(
        R"re((isTicked|controlValue|findControl|controlIn)\([^)]*"(SIUnits|USUnits)")re");
    std::vector<fs::path> files;
    for (const fs::path& f : sourcesBelow(kRoot / "src")) {
        if (f.parent_path() == kRoot / "src" / "core" && f.stem() == "setup") continue;
        if (f == kRoot / "src" / "plot" / "units.cpp") continue;
        files.push_back(f);
    }
    // The pattern needs the tag inside the call; codeOf blanks strings, so search raw lines.
    std::vector<Breach> breaches;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (line.find("//") != std::string::npos &&
                line.find("//") < line.find_first_not_of(" \t") + 1) {
                continue;  // a comment line
            }
            if (std::regex_search(line, read)) breaches.push_back({f, n, line});
        }
    }
    EXPECT_TRUE(breaches.empty()) << "the unit buttons read outside core::unitsOf:\n"
                                  << describe(breaches);
}

}  // namespace
