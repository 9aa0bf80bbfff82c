// kelmodex-cli sweep as other programs drive it: one line per click the data set serves, in
// pop-up order, the damper file's own click equal to what the curve command computes for the
// file, and refusals as one line with status 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../support/cli_run.h"
#include "model/curvenumbers.h"

namespace kelmodex {
namespace {

using Result = testsupport::CliResult;

// The data folder, single-quoted for the shell.
const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";
// Returns the named file under data/, single-quoted.
std::string damper(const std::string& name) {
    return "'" + std::string(KELMODEX_SOURCE_DATA) + "/data/" + name + "'";
}

// Splits the output into lines of tab-separated cells. A trailing empty cell is dropped.
std::vector<std::vector<std::string>> rows(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        std::vector<std::string> cells;
        std::stringstream ls(line);
        std::string cell;
        while (std::getline(ls, cell, '\t')) cells.push_back(cell);
        out.push_back(cells);
    }
    return out;
}

// The branch of `curve --format full`: "# compression" or "# rebound", then velocity<TAB>force.
void branchOf(const std::string& text, bool rebound, std::vector<double>& v,
              std::vector<double>& f) {
    // A row with one cell beginning "#" opens or closes the wanted branch. Two-cell rows inside it
    // are read as velocity and force and appended, so v and f must be empty on entry.
    bool in = false;
    for (const auto& r : rows(text)) {
        if (r.size() == 1 && r[0].rfind("#", 0) == 0) {
            in = r[0] == (rebound ? "# rebound" : "# compression");
            continue;
        }
        if (in && r.size() == 2) {
            v.push_back(std::stod(r[0]));
            f.push_back(std::stod(r[1]));
        }
    }
}

TEST(CliSweep, OneLinePerClickAndTheFilesOwnClickIsItsCurve) {
    const struct {
        const char* file;
        const char* units;
        const char* adjuster;
        std::size_t clicks;
        std::vector<double> speeds;
        const char* at;
    } cases[] = {
        {"damper_front.mat", "si", "lsc", 40, {0.025, 0.05, 0.125, 0.25}, ""},
        {"damper_front.mat", "us", "hsr", 51, {1, 2, 5, 10}, ""},
        {"damper_rear.mat", "si", "hsc", 51, {0, 0.3, 0.01}, "0,0.3,0.01"},
        {"damper_rear.mat", "us", "lsr", 40, {7.5}, "7.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.units + " " + c.adjuster);
        const std::string common = " --damper " + damper(c.file) + " --data " + kData +
                                   " --units " + c.units;
        const Result r = testsupport::runCli("sweep" + common + " --adjuster " + c.adjuster +
                                             (*c.at ? std::string(" --at ") + c.at : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto lines = rows(r.out);
        ASSERT_EQ(lines.size(), c.clicks);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 2 + c.speeds.size()) << r.out;
            EXPECT_EQ(lines[i][0], "click");
            // Clicks are numbered from 0 in line order.
            EXPECT_EQ(lines[i][1], std::to_string(i));
        }
        // The curve of the file itself, read as Curve numbers reads it.
        const Result curve = testsupport::runCli("curve" + common + " --format full");
        ASSERT_EQ(curve.status, 0) << curve.err;
        // The third letter is r for lsr and hsr, which read the rebound branch; lsc and hsc read
        // the compression branch.
        const bool rebound = c.adjuster[2] == 'r';
        std::vector<double> v, f;
        branchOf(curve.out, rebound, v, f);
        ASSERT_FALSE(v.empty());
        // Each force is computed from the curve command's samples and printed with %.17g. For the
        // file's own click, that text must equal the sweep's cells exactly.
        const model::BranchSamples b{v, f, "curve", "", ""};
        std::vector<std::string> expected;
        for (double x : c.speeds) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", model::forceAt(b, x));
            expected.push_back(text);
        }
        std::size_t matches = 0;
        for (const auto& line : lines) {
            if (std::vector<std::string>(line.begin() + 2, line.end()) == expected) ++matches;
        }
        // Exactly one click line may match: the file's own setting, with no other click giving
        // identical figures.
        EXPECT_EQ(matches, 1u) << "the file's own click, bit for bit";
    }
}

// Adjusters are accepted only in lower case, and --at must be a non-empty list of finite numbers
// of zero or more. A speed past the branch's last sample is refused with the branch and the
// adjuster named.
TEST(CliSweep, RefusesBadAdjustersAndSpeedsWithOneLineAndNothingPrinted) {
    const std::string base = "sweep --damper " + damper("damper_front.mat") + " --data " + kData;
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {" --units si --adjuster lsx", "--adjuster must be lsc, hsc, lsr or hsr, not 'lsx'"},
        {" --units si --adjuster LSC", "--adjuster must be lsc, hsc, lsr or hsr, not 'LSC'"},
        {" --units si --adjuster lsc --at ''", "--at is empty"},
        {" --units si --adjuster lsc --at ' '", "--at is empty"},
        {" --units us --adjuster hsc --at 1,-2", "numbers of 0 inches/s or more, not '-2'"},
        {" --units si --adjuster hsc --at 1,,2", "not ''"},
        {" --units si --adjuster hsc --at fast", "not 'fast'"},
        {" --units si --adjuster hsc --at nan", "not 'nan'"},
        {" --units si --adjuster hsc --at inf", "not 'inf'"},
        {" --units si --adjuster lsr --at 0.1,40",
         "The speed 40 m/s lies beyond the rebound curve with LSR "},
        {" --units us --adjuster hsc --at 5000",
         "The speed 5000 inches/s lies beyond the compression curve with HSC "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = testsupport::runCli(base + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
}  // namespace kelmodex
