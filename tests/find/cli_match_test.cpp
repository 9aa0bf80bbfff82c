// kelmodex-cli match as other programs drive it: a curve file of the program's own curve is
// found again, the output format, and one-line refusals with exit status 2.
#include "../support/cli_run.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "find_fixture.h"

namespace kelmodex::findtest {
namespace {

namespace fs = std::filesystem;

using Result = testsupport::CliResult;

Result run(const std::string& args) { return testsupport::runCli(args); }

// The text is split into lines and each line into tab-separated fields; a blank line yields a row
// with no fields.
std::vector<std::vector<std::string>> rows(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream f(line);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        out.push_back(fields);
    }
    return out;
}

// A curve file in the import format, removed at the end.
struct CurveFile {
    // The name keeps the files of one test apart, and the process id keeps apart the files of test
    // processes running at once.
    explicit CurveFile(const std::string& content, const std::string& name = "target") {
        path = fs::temp_directory_path() /
               ("kelmodex-match-" + name + "-" + std::to_string(getpid()) + ".txt");
        std::ofstream(path) << content;
    }
    ~CurveFile() { fs::remove(path); }
    std::string arg() const { return "'" + path.string() + "'"; }
    fs::path path;
};

// The program's curve for a set-up, written as an import file: the compression samples (every
// step-th) with the rebound force at the same velocities.
std::string curveFileOf(const Damper& setup, std::size_t step) {
    // Each set-up is plotted in a fresh session, so the curve depends only on the set-up given.
    Session s;
    s.set(setup);
    const core::OverlayRecord& r = s.plot();
    std::string text;
    char line[128];
    for (std::size_t i = 0; i < r.compression_velocity.size(); i += step) {
        double reb;
        const double v = r.compression_velocity[i];
        // Writing stops at the first compression velocity the rebound curve does not reach, so
        // every written row holds three numbers.
        if (!model::forceAtVelocity(r.rebound_velocity, r.rebound_force, v, reb)) break;
        std::snprintf(line, sizeof line, "%.17g\t%.17g\t%.17g\n", v, r.compression_force[i], reb);
        text += line;
    }
    return text;
}

const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";

TEST(CliMatch, FindsTheSetupOfACurveFileFirstInBothUnitSystems) {
    const struct {
        Damper setup;
        std::string geometry;
    } cases[] = {
        {{"L64", "17", "5", "D30", "25", "38", true, "46", "16", "14", "1.5"},
         "--piston 46 --internal 16 --external 14 --motion-ratio 1.5"},
        {{"D21", "0", "50", "L140", "39", "0", false, "40", "12", "12", "1"}, ""},
    };
    // The first case uses SI units with explicit geometry options. The second uses US units and
    // passes no geometry options.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.compressionValve);
        // Taking every 19th sample gives a target far shorter than the plotted curve, but one
        // still drawn from that exact curve.
        const CurveFile file(curveFileOf(c.setup, 19));
        const Result r = run("match --target " + file.arg() + " --data " + kData + " --units " +
                             (c.setup.si ? "si" : "us") + " " + c.geometry);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto lines = rows(r.out);
        // There are twenty lines: ten ranked matches per branch, compression first, with ranks 1
        // to 10 in the second column.
        ASSERT_EQ(lines.size(), 20u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 7u) << r.out;
            EXPECT_EQ(lines[i][0], i < 10 ? "compression" : "rebound");
            EXPECT_EQ(lines[i][1], std::to_string(i % 10 + 1));
            EXPECT_GE(std::stod(lines[i][5]), 0);
        }
        EXPECT_EQ(lines[0][2], c.setup.compressionValve);
        EXPECT_EQ(lines[0][3], c.setup.lsc);
        EXPECT_EQ(lines[0][4], c.setup.hsc);
        // The set-up the file was drawn from ranks first in each branch with errors of exactly "0"
        // in both error columns.
        EXPECT_EQ(lines[0][5], "0");
        EXPECT_EQ(lines[0][6], "0");
        EXPECT_EQ(lines[10][2], c.setup.reboundValve);
        EXPECT_EQ(lines[10][3], c.setup.lsr);
        EXPECT_EQ(lines[10][4], c.setup.hsr);
        EXPECT_EQ(lines[10][5], "0");
        // The second-ranked match has a positive error, so the exact set-up is not merely tied at
        // zero with others.
        EXPECT_GT(std::stod(lines[1][5]), 0);
    }
}

TEST(CliMatch, TopAndRangeShapeTheList) {
    const Damper setup{"L48", "8", "12", "L48", "8", "12"};
    const CurveFile file(curveFileOf(setup, 9));
    const Result r = run("match --target " + file.arg() + " --data " + kData +
                         " --units si --top 3 --from 0.1 --to 0.4");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    // --top 3 limits each branch to three lines, six in all.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0][2] + " " + lines[0][3] + " " + lines[0][4], "L48 8 12");
    // Matches are listed by ascending error in the sixth column.
    EXPECT_LE(std::stod(lines[0][5]), std::stod(lines[1][5]));
    EXPECT_LE(std::stod(lines[1][5]), std::stod(lines[2][5]));
}

TEST(CliMatch, BadArgumentsAndTargetsExitTwoWithOneLine) {
    const CurveFile good(curveFileOf({"D35", "10", "10", "D35", "10", "10"}, 41), "good");
    const CurveFile twoColumns("0 0\n0.1 100\n", "two");
    const CurveFile words("0 0 0\n0.1 abc -100\n", "words");
    // A file holding only blank lines has no numbers to read.
    const CurveFile empty("\n\n", "empty");
    const std::string t = " --target " + good.arg() + " --data " + kData;
    const struct {
        std::string args, expect;
    } cases[] = {
        {"match --data " + kData + " --units si", "missing option --target"},
        {"match" + t + " --units metric", "--units must be si or us"},
        {"match" + t + " --units si --piston abc", "--piston must be a number"},
        {"match" + t + " --units si --top 0", "--top must be a whole number"},
        {"match" + t + " --units si --top 2.5", "--top must be a whole number"},
        {"match" + t + " --units si --speed 3", "unknown option '--speed'"},
        {"match" + t + " --units si --from 0.5 --to 0.1", "is empty"},
        {"match" + t + " --units si --from 40 --to 50", "no sample in the velocity range"},
        {"match" + t + " --units si --piston 12", "must be larger than both shafts"},
        {"match" + t + " --units si --motion-ratio 1e-320", "not a finite number"},
        {"match --target /nonexistent/curve.txt --data " + kData + " --units si", "not found"},
        {"match --target " + twoColumns.arg() + " --data " + kData + " --units si",
         "has 2 columns"},
        {"match --target " + words.arg() + " --data " + kData + " --units si",
         "line 2 holds \"abc\""},
        {"match --target " + empty.arg() + " --data " + kData + " --units si", "no numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // The first newline being the last character means each refusal is exactly one complete
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kelmodex::findtest
