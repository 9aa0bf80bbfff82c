// kelmodex-cli balance as other programs drive it: the header, one line per
// speed point in both unit systems, and one-line refusals with exit status 2.
#include "../support/cli_run.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// Runs kelmodex-cli balance through testsupport::runCli and checks its standard output, error text
// and exit status. DamperFile writes a temporary .mat file with the variables the Save button
// writes, deletes it on destruction, and gives the quoted --damper option. rows() splits standard
// output into lines and tab fields, checks the header, and parses each following line into five
// numbers. Dampers are given in LF, RF, LR, RR order. A good run prints a header and 167 rows; a
// refusal exits with 2, prints nothing on standard output and prints one line on standard error.
Result run(const std::string& args) { return testsupport::runCli(args); }

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, sep)) out.push_back(part);
    return out;
}

// A damper file as the Save button writes it.
struct DamperFile {
    DamperFile(const std::string& name, double valve, double lsc, double hsc) {
        // The process id in the name keeps concurrent test runs from sharing a file.
        path = fs::temp_directory_path() /
               ("kelmodex-balance-" + name + "-" + std::to_string(getpid()) + ".mat");
        // The same valve, bleed and high-speed values on both sides; the spring entries are
        // written empty.
        datafile::writeVariables(path, {{"cvalvevalue", Value::number(valve)},
                                        {"cspringvalue", Value()},
                                        {"cbleedvalue", Value::number(lsc)},
                                        {"chighvalue", Value::number(hsc)},
                                        {"rvalvevalue", Value::number(valve)},
                                        {"rspringvalue", Value()},
                                        {"rbleedvalue", Value::number(lsc)},
                                        {"rhighvalue", Value::number(hsc)},
                                        {"mrstr", Value::text("1")},
                                        {"internalstr", Value::text("0")},
                                        {"externalstr", Value::text("12")},
                                        {"pistonstr", Value::text("40")}});
    }
    ~DamperFile() { fs::remove(path); }
    // Single quotes keep the path one word in the argument string, as the --data option does for
    // kData.
    std::string arg() const { return "--damper '" + path.string() + "'"; }
    fs::path path;
};

// The shipped data folder, given by the build as KELMODEX_SOURCE_DATA.
const std::string kData = KELMODEX_SOURCE_DATA;
const char* const kHeader =
    "velocity\tCompBalanceLHT\tRebBalanceLHT\tCompBalanceRHT\tRebBalanceRHT";

// The rows of a balance output, as numbers, after checking the header.
std::vector<std::array<double, 5>> rows(const Result& r) {
    const auto lines = split(r.out, '\n');
    EXPECT_FALSE(lines.empty());
    // Returns before lines[0] is read when there is no output at all.
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], kHeader);
    std::vector<std::array<double, 5>> out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = split(lines[i], '\t');
        EXPECT_EQ(fields.size(), 5u) << lines[i];
        // A zeroed row, so a short line leaves its missing fields at 0 after the field-count check
        // has already reported it.
        std::array<double, 5> row{};
        for (std::size_t k = 0; k < 5 && k < fields.size(); ++k) row[k] = std::stod(fields[k]);
        out.push_back(row);
    }
    return out;
}

TEST(CliBalance, PrintsOneLinePerSpeedPointInBothUnitSystems) {
    const DamperFile lf("lf", 1, 21, 31), rf("rf", 4, 11, 21), lr("lr", 9, 31, 41),
        rr("rr", 16, 6, 11);
    const std::string dampers = lf.arg() + " " + rf.arg() + " " + lr.arg() + " " + rr.arg();
    struct Case {
        const char* units;
        double step;
    };
    // 167 rows from 0 in these steps end at 0.249 m/s and 9.96 inches/s.
    for (const Case& c : {Case{"si", 0.0015}, Case{"us", 0.06}}) {
        SCOPED_TRACE(c.units);
        const Result r = run("balance " + dampers + " --data '" + kData + "' --units " + c.units);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto table = rows(r);
        ASSERT_EQ(table.size(), 167u);
        bool notHalf = false;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Exact equality: the printed velocity must parse back to the same double as i × step.
            EXPECT_EQ(table[i][0], static_cast<double>(i) * c.step);
            for (std::size_t k = 1; k < 5; ++k) {
                EXPECT_GT(table[i][k], 0);
                EXPECT_LT(table[i][k], 100);
                // Set once any share lies more than one point away from 50.
                notHalf = notHalf || std::abs(table[i][k] - 50) > 1;
            }
        }
        EXPECT_TRUE(notHalf);  // four different dampers
    }
}

TEST(CliBalance, FourEqualDampersShareHalfAndHalf) {
    const DamperFile d("same", 4, 11, 21);
    // The same file given for all four corners.
    const Result r = run("balance " + d.arg() + " " + d.arg() + " " + d.arg() + " " + d.arg() +
                         " --units us --data '" + kData + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = rows(r);
    ASSERT_EQ(table.size(), 167u);
    EXPECT_NEAR(table.back()[0], 9.96, 1e-12);
    for (const auto& row : table) {
        for (std::size_t k = 1; k < 5; ++k) ASSERT_NEAR(row[k], 50, 1e-9);
    }
}

TEST(CliBalance, BadArgumentsExitTwoWithOneLine) {
    const DamperFile d("bad", 4, 11, 21);
    const std::string one = d.arg() + " ";
    const std::string data = " --data '" + kData + "'";
    struct Case {
        const char* name;
        std::string args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"three dampers", "balance " + one + one + one + data + " --units si", "got 3"},
        {"five dampers", "balance " + one + one + one + one + one + data + " --units si", "got 5"},
        {"no units", "balance " + one + one + one + one + data, "--units"},
        {"bad units", "balance " + one + one + one + one + data + " --units metric", "si or us"},
        {"units twice", "balance " + one + one + one + one + data + " --units si --units us",
         "twice"},
        {"no data", "balance " + one + one + one + one + "--units si", "--data"},
        {"missing damper file",
         "balance " + one + one + one + "--damper /nonexistent/rr.mat" + data + " --units si",
         "RR damper file"},
        {"unknown option", "balance " + one + one + one + one + data + " --units si --speed 3",
         "--speed"},
        {"option without a value", "balance " + one + one + one + one + data + " --units",
         "needs a value"},
        {"a damper file that is not one",
         "balance " + one + one + one + "--damper '" + kData + "/lht.mat'" + data + " --units si",
         "lht.mat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Exactly one newline: the refusal is one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kelmodex
