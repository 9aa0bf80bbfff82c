// kelmodex-cli third, scan and linear: the numbers the chart shows, checked without a display.
#include "../support/cli_run.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/datafile/matfile.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;

using Result = testsupport::CliResult;

// Every call starts the command-line program afresh with this argument string; the result carries
// its exit status and its captured stdout and stderr, which the tests read as status, out and err.
Result run(const std::string& args) { return testsupport::runCli(args); }

// Splits at newlines. A trailing newline adds no empty last entry, so "a\nb\n" gives two lines and
// "" gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// The lines between a header and the next header (or the end).
std::vector<std::string> block(const std::vector<std::string>& all, const std::string& header) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : all) {
        // Any line that starts with '#' is a header. Meeting the wanted header starts collecting,
        // and the next header of any kind ends the block, so a repeated header is never reached.
        // If the header is absent, the result is empty.
        if (!l.empty() && l[0] == '#') {
            if (in) break;
            in = l == header;
            continue;
        }
        // Lines before the first header, and lines under other headers, are skipped.
        if (in) out.push_back(l);
    }
    return out;
}

// Splits at the first tab and parses both halves with std::stod, which throws on text that is not
// a number. Without a tab, npos + 1 wraps to 0, so both halves are the whole line: "3.5" gives
// {3.5, 3.5}.
std::pair<double, double> pair(const std::string& line) {
    const auto tab = line.find('\t');
    return {std::stod(line.substr(0, tab)), std::stod(line.substr(tab + 1))};
}

// A damper file as the Save button writes it; pop-up positions count from 1, the
// adjusters' item n sits at position n + 1.
struct DamperFile {
    // The file name carries the process id, so test processes running at once do not write the
    // same temporary file. Compression and rebound share one valve value, both spring values are
    // empty, and the three text fields besides mr are fixed.
    DamperFile(const std::string& name, double valve, double lsc, double hsc, double lsr,
               double hsr, const std::string& mr) {
        path = fs::temp_directory_path() /
               ("kelmodex-syn-" + name + "-" + std::to_string(getpid()) + ".mat");
        datafile::writeVariables(path, {{"cvalvevalue", Value::number(valve)},
                                        {"cspringvalue", Value()},
                                        {"cbleedvalue", Value::number(lsc)},
                                        {"chighvalue", Value::number(hsc)},
                                        {"rvalvevalue", Value::number(valve)},
                                        {"rspringvalue", Value()},
                                        {"rbleedvalue", Value::number(lsr)},
                                        {"rhighvalue", Value::number(hsr)},
                                        {"mrstr", Value::text(mr)},
                                        {"internalstr", Value::text("0")},
                                        {"externalstr", Value::text("14")},
                                        {"pistonstr", Value::text("36")}});
    }
    // The file lasts only as long as the object, so each test leaves nothing behind in the
    // temporary folder.
    ~DamperFile() { fs::remove(path); }
    // Wrapped in single quotes, as kData is, so the path stays one argument in the command string.
    std::string arg() const { return "'" + path.string() + "'"; }
    fs::path path;
};

// The data folder comes from the KELMODEX_SOURCE_DATA build macro, quoted like the damper paths.
const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";

TEST(CliThird, ACurveWithItselfIsOneAndAHalfTimesTheCurve) {
    // Arguments in order: valve 4, LSC 11, HSC 21, LSR 15, HSR 25, motion ratio "2".
    const DamperFile damper("main", 4, 11, 21, 15, 25, "2");
    for (const std::string& units : {std::string("si"), std::string("us")}) {
        SCOPED_TRACE(units);
        // The same file is given as both damper and third element, so the total should be the
        // curve plus half of itself.
        const Result third = run("third --damper " + damper.arg() + " --third " + damper.arg() +
                                 " --data " + kData + " --units " + units);
        ASSERT_EQ(third.status, 0) << third.err;
        const Result curve = run("curve --damper " + damper.arg() + " --data " + kData +
                                 " --units " + units + " --format full");
        ASSERT_EQ(curve.status, 0) << curve.err;
        const auto out = lines(third.out);
        // 602 lines are two headers plus 300 samples per branch, so the rebound header sits at
        // index 301.
        ASSERT_EQ(out.size(), 602u);
        EXPECT_EQ(out[0], "# compression");
        EXPECT_EQ(out[301], "# rebound");
        // Sample i (from 0) is at speed (i + 1) * step: SI runs 0.001 to 0.3, US runs 0.04 to 12.
        const double step = units == "si" ? 0.001 : 0.04;
        for (const std::string& branch : {std::string("# compression"), std::string("# rebound")}) {
            std::vector<double> v, f;
            // The curve's full-format samples for this branch, as parallel speed and force lists.
            for (const auto& l : block(lines(curve.out), branch)) {
                const auto [x, y] = pair(l);
                v.push_back(x);
                f.push_back(y);
            }
            const auto totals = block(out, branch);
            ASSERT_EQ(totals.size(), 300u);
            for (std::size_t i = 0; i < 300; ++i) {
                const auto [speed, total] = pair(totals[i]);
                // Exact equality: the program must produce the very double i + 1 times step gives,
                // e.g. 1 * 0.001 for the first SI row.
                ASSERT_EQ(speed, double(i + 1) * step);
                std::size_t k = 0;
                while (!(v[k] > speed)) ++k;
                // Written as f + f/2 and compared exactly, so the program must compute the total
                // in the same form: a force of 100 must give 150.
                ASSERT_EQ(total, f[k] + f[k] / 2) << branch << " at " << speed;
            }
        }
    }
}

TEST(CliThird, ATooSlowThirdElementExitsWithOneLine) {
    // Both files are identical except the motion ratio: "2" for the main damper against "0.2" for
    // the third element.
    const DamperFile main("main", 4, 11, 21, 15, 25, "2");
    const DamperFile slow("slow", 4, 11, 21, 15, 25, "0.2");
    const Result r = run("third --damper " + main.arg() + " --third " + slow.arg() + " --data " +
                         kData + " --units si");
    // Refusal means exit status 2, nothing on stdout and a single stderr line that names the third
    // element as curve 2.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("curve 2 (the third element)"), std::string::npos) << r.err;
}

// A high-speed scan curve of record p is the Plot of the same damper at record p, so the
// scan's output must equal the curve sub-command's, digit for digit.
TEST(CliScan, EachScannedCurveIsThePlotOfThatSetting) {
    // adjuster is the --adjuster value, branch the curve block to compare against, centre the
    // click written into the file, and positions the position headers expected, in order.
    struct Case {
        std::string adjuster, branch;
        double centre;
        std::vector<int> positions;
    };
    // HSC from 30 expects five clicks below, counting down, then five above, counting up; HSR from
    // 47 expects only the five below.
    for (const Case& c :
         {Case{"hsc", "# compression", 30, {29, 28, 27, 26, 25, 31, 32, 33, 34, 35}},
          Case{"hsr", "# rebound", 47, {46, 45, 44, 43, 42}}}) {
        SCOPED_TRACE(c.adjuster);
        const bool hsc = c.adjuster == "hsc";
        // Only the scanned adjuster takes the centre value; the other high-speed adjuster stays at
        // 21.
        const DamperFile damper("scan", 5, 11, hsc ? c.centre : 21, 15, hsc ? 21 : c.centre, "1.5");
        const Result scan = run("scan --damper " + damper.arg() + " --data " + kData +
                                " --units us --adjuster " + c.adjuster);
        ASSERT_EQ(scan.status, 0) << scan.err;
        const auto out = lines(scan.out);
        std::vector<int> headers;
        for (const auto& l : out) {
            // rfind(..., 0) == 0 tests for a prefix; substr(11) skips the 11 characters of "#
            // position ".
            if (l.rfind("# position ", 0) == 0) headers.push_back(std::stoi(l.substr(11)));
        }
        EXPECT_EQ(headers, c.positions);
        // Only the first and last listed positions are re-plotted, each from a damper file with
        // the scanned adjuster set to that position.
        for (int p : {c.positions.front(), c.positions.back()}) {
            const DamperFile neighbour("neighbour", 5, 11, hsc ? p : 21, 15, hsc ? 21 : p, "1.5");
            const Result curve = run("curve --damper " + neighbour.arg() + " --data " + kData +
                                     " --units us --format full");
            ASSERT_EQ(curve.status, 0) << curve.err;
            // Compared line by line as text, so formatting must match digit for digit as well as
            // the values.
            EXPECT_EQ(block(out, "# position " + std::to_string(p)),
                      block(lines(curve.out), c.branch))
                << "position " << p;
        }
    }
}

TEST(CliLinear, PointsAndLabelInBothUnitSystems) {
    // points counts the sample lines, last is the expected final sample line, and label the
    // expected closing label line.
    struct Case {
        std::string slope, units;
        std::size_t points;
        std::string last, label;
    };
    // The label ends with the slope text exactly as typed, so "25.0" stays "25.0" while the points
    // match those of "25".
    for (const Case& c :
         {Case{"25", "si", 26, "1\t25", "# label 0.080000000000000002\t2\t25"},
          Case{"25", "us", 501, "20\t500", "# label 4.96\t124\t25"},
          Case{"25.0", "si", 26, "1\t25", "# label 0.080000000000000002\t2\t25.0"}}) {
        SCOPED_TRACE(c.slope + " " + c.units);
        const Result r = run("linear --slope '" + c.slope + "' --units " + c.units);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = lines(r.out);
        // The sample lines are followed by one label line at the very end.
        ASSERT_EQ(out.size(), c.points + 1);
        EXPECT_EQ(out.front(), "0\t0");
        // With slope 25, the last SI point is speed 1 at force 25; in US units it is 20 at 500.
        EXPECT_EQ(out[c.points - 1], c.last);
        EXPECT_EQ(out.back(), c.label);
    }
}

TEST(CliSynthesis, BadArgumentsExitTwoWithOneLine) {
    // LSC 21, HSC 31, LSR 21, HSR 31, motion ratio "1".
    const DamperFile damper("bad", 1, 21, 31, 21, 31, "1");
    // The damper file itself is sound: the refusals below that name it are for their own cause.
    const Result sound = run("scan --damper " + damper.arg() + " --data " + kData +
                             " --units si --adjuster lsc");
    ASSERT_EQ(sound.status, 0) << sound.err;
    struct Case {
        std::string args, message;
    };
    // Each message is matched as a substring. The two "too small" messages stop after "at least ",
    // so the minimum slope itself is not checked.
    for (const Case& c : std::vector<Case>{
             {"linear --slope abc --units si",
              "The slope \"abc\" is not a number; type the reference slope in N per m/s, such as "
              "2500."},
             {"linear --slope 3 --units si",
              "The slope \"3\" is too small for the reference line's label; type a slope of at "
              "least "},
             {"linear --slope 0.05 --units us",
              "The slope \"0.05\" is too small for the reference line's label; type a slope of at "
              "least "},
             {"linear --slope 25", "missing option --units (see kelmodex-cli --help)"},
             {"linear --slope 25 --units mm", "--units must be si or us, not 'mm'"},
             {"scan --damper " + damper.arg() + " --data " + kData + " --units si --adjuster xyz",
              "--adjuster must be lsc, hsc, lsr or hsr, not 'xyz'"},
             {"scan --damper /nonexistent.mat --data " + kData + " --units si --adjuster lsc",
              "damper file '/nonexistent.mat' not found"},
             {"third --damper " + damper.arg() + " --data " + kData + " --units si",
              "missing option --third (see kelmodex-cli --help)"},
             {"third --damper " + damper.arg() + " --third " + damper.arg() +
                  " --data /nonexistent --units si",
              "data folder '/nonexistent' not found"}}) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        // Each refusal must exit with status 2, print nothing to stdout and write exactly one
        // stderr line.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(CliSynthesis, HelpDescribesTheThreeCommands) {
    const Result r = run("--help");
    ASSERT_EQ(r.status, 0);
    // Each fragment only has to appear somewhere in the help text; their order is not checked.
    for (const char* expect : {"kelmodex-cli third", "kelmodex-cli scan", "kelmodex-cli linear",
                               "--third THIRD.mat", "--adjuster lsc|hsc|lsr|hsr", "--slope TEXT",
                               "# label X<TAB>Y<TAB>TEXT", "# position P"}) {
        EXPECT_NE(r.out.find(expect), std::string::npos) << expect;
    }
}

}  // namespace
}  // namespace kelmodex
