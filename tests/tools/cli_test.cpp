// kelmodex-cli as other programs drive it: output formats, exit statuses,
// one-line messages.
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
#include "tests/support/folders.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;

using Result = testsupport::CliResult;

// Every test in this file calls the CLI through this wrapper, and its assertions read the status,
// out and err fields of the returned CliResult.
Result run(const std::string& args) { return testsupport::runCli(args); }

// Splits on '\n' with getline, so a final newline adds no empty element ("a\nb\n" gives two
// lines), while empty lines in between are kept. The export test relies on that for its blank
// first and fourth lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// A damper file as the Save button writes it, in a folder of the test's own.
struct DamperFile {
    // Both branches get the same valve value, the springs are left as empty values, and bleed and
    // high are fixed at 21 and 31. The name carries valve and piston, so two dampers in one folder
    // differ: std::to_string(1.0) is "1.000000", giving damper-1.000000-40.mat and
    // damper-1.000000-12.mat in the argument test.
    explicit DamperFile(const fs::path& folder, double valve = 1, std::string piston = "40") {
        path = folder / ("damper-" + std::to_string(valve) + "-" + piston + ".mat");
        datafile::writeVariables(
            path, {{"cvalvevalue", Value::number(valve)},
                   {"cspringvalue", Value()},
                   {"cbleedvalue", Value::number(21)},
                   {"chighvalue", Value::number(31)},
                   {"rvalvevalue", Value::number(valve)},
                   {"rspringvalue", Value()},
                   {"rbleedvalue", Value::number(21)},
                   {"rhighvalue", Value::number(31)},
                   {"mrstr", Value::text("1")},
                   {"internalstr", Value::text("12")},
                   {"externalstr", Value::text("12")},
                   {"pistonstr", Value::text(piston)}});
    }
    fs::path path;
};

// A fresh folder for the running test, removed at its end.
struct TestFolder : testing::ScratchFolder {
    // Names the folder after the running test, for example
    // cli-Cli-ExportFormatIsTheTwentyFourLineBlock, so no two tests share one. current_test_info()
    // is non-null only while a test runs, so build a TestFolder only inside a test body.
    TestFolder() : testing::ScratchFolder(name()) {}
    static std::string name() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("cli-") + info->test_suite_name() + "-" + info->name();
    }
};

// The shipped data folder, from the KELMODEX_SOURCE_DATA macro. The test that alters data works on
// a copy of it.
const std::string kData = KELMODEX_SOURCE_DATA;

TEST(Cli, CheckDataPassesOnTheShippedDataSet) {
    const Result r = run("check-data '" + kData + "'");
    // Status 0 means no violation, and the exact one-line message is checked as well.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "The valving data set in " + kData +
                         " holds for every reachable selection.\n");
}

TEST(Cli, CheckDataNamesTheCurveOfACorruptedCopy) {
    // The shipped data set copied, then one reference curve of the third compression valve
    // given a force twice over (its record 12).
    const TestFolder folder;
    const fs::path copy = folder.path() / "data";
    fs::copy(kData, copy, fs::copy_options::recursive);
    // Adds owner write to every copied entry so that the matrix file can be rewritten below.
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
    }
    const fs::path matrix = copy / "kelmodex_matrix_2008_v22.mat";
    // Only these four variables are read, in this order, and the same list is written back after
    // the edit.
    datafile::NamedValues vars = datafile::readVariablesInOrder(
        matrix, {"compvel", "compforce", "rebvel", "rebforce"});
    ASSERT_EQ(vars.size(), 4u);
    bool changed = false;
    for (auto& [name, value] : vars) {
        if (name != "compforce") continue;
        std::vector<double>& force =
            value.cells().at(2, 0).structs().field(11, "data").numbers().data;
        ASSERT_GT(force.size(), 3u);
        // Copies the second force onto the third, the "force twice over" that requirement 2 is
        // expected to catch.
        force[2] = force[1];
        changed = true;
    }
    // Fails the test if no variable named compforce was read, since then nothing was corrupted.
    ASSERT_TRUE(changed);
    datafile::writeVariables(matrix, vars);

    const Result r = run("check-data '" + copy.string() + "'");
    // Violations exit with 1, which keeps them apart from the 2 used for bad arguments and files,
    // and they write nothing to standard error.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out;
    // The last line counts the lines above it: three lines in all must end with "2 violations."
    EXPECT_EQ(out.back(), std::to_string(out.size() - 1) + " violations.");
    bool named = false;
    // Every line but the last must name a requirement, and at least one must start with the third
    // compression valve and name record 12, requirement 2.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        EXPECT_NE(out[i].find(": requirement "), std::string::npos) << out[i];
        named = named || (out[i].rfind("compression valve 3 (", 0) == 0 &&
                          out[i].find("record 12: requirement 2:") != std::string::npos);
    }
    EXPECT_TRUE(named) << r.out;
    EXPECT_EQ(r.out.find("holds for every reachable selection"), std::string::npos);
}

TEST(Cli, ExportFormatIsTheTwentyFourLineBlock) {
    const TestFolder folder;
    DamperFile damper(folder.path());
    // The same damper is exported in both unit systems, and the header lines must not change
    // between them.
    for (const std::string units : {"us", "si"}) {
        SCOPED_TRACE(units);
        const Result r = run("curve --damper '" + damper.path.string() + "' --data '" + kData +
                             "' --units " + units + " --format export");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
        const auto l = lines(r.out);
        // Four header lines and twenty samples: l[4] is the first sample at speed 0.000, and l[23]
        // is the last, at 10.000 in US units and 0.250 in SI.
        ASSERT_EQ(l.size(), 24u) << r.out;
        EXPECT_EQ(l[0], "");
        EXPECT_EQ(l[1], "   1  Comp:  D21 - LSC20 - HSC30  /   Reb:  D21 - LSR20 - HSR30");
        EXPECT_EQ(l[2], "        MR:1    Internal shaft:12    External shaft:12    Piston:40");
        EXPECT_EQ(l[3], "");
        EXPECT_EQ(l[4].rfind("0.000\t", 0), 0u);
        EXPECT_EQ(l[23].rfind(units == "us" ? "10.000\t" : "0.250\t", 0), 0u) << l[23];
        // compression positive, rebound negative, both growing with speed
        double comp = 0, reb = 0;
        // %*f skips the speed column, so only the compression and rebound forces are read.
        ASSERT_EQ(std::sscanf(l[23].c_str(), "%*f\t%lf\t%lf", &comp, &reb), 2);
        EXPECT_GT(comp, 0);
        EXPECT_LT(reb, 0);
    }
}

TEST(Cli, FullFormatListsEverySampleOfBothBranches) {
    const TestFolder folder;
    DamperFile damper(folder.path());
    const Result r = run("curve --damper '" + damper.path.string() + "' --data '" + kData +
                         "' --units si --format full");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "# compression");
    // The rebound section must start more than 100 lines from the top, so the compression branch
    // lists many samples.
    const auto rebound = std::find(l.begin(), l.end(), "# rebound");
    ASSERT_NE(rebound, l.end());
    EXPECT_GT(rebound - l.begin(), 100);
    EXPECT_EQ(l[1], "0\t0");  // the curve starts at the origin
    double v = 0, f = 0;
    ASSERT_EQ(std::sscanf(l[2].c_str(), "%lf\t%lf", &v, &f), 2);
    EXPECT_EQ(f, 1);  // the force grid steps by 1 N in SI units at motion ratio 1
    // rebound[2] is the second sample under "# rebound". It mirrors l[2] of compression, with
    // force -1.
    ASSERT_EQ(std::sscanf(rebound[2].c_str(), "%lf\t%lf", &v, &f), 2);
    EXPECT_EQ(f, -1);
}

TEST(Cli, BadArgumentsAndFilesGiveOneLineAndStatusTwo) {
    const TestFolder folder;
    DamperFile damper(folder.path());
    DamperFile badGeometry(folder.path(), 1, "12");
    const std::string d = " --damper '" + damper.path.string() + "'";
    const std::string data = " --data '" + kData + "'";
    // Each case pairs arguments with a fragment the error must contain. The badGeometry damper
    // differs from the good one only by piston "12", and its refusal must name the piston.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no command"},
        {"frobnicate", "unknown command"},
        {"curve" + data + " --units si --format full", "--damper"},
        {"curve" + d + data + " --units metric --format full", "--units"},
        {"curve" + d + data + " --units si --format csv", "--format"},
        {"curve" + d + data + " --units si --format full --extra 1", "--extra"},
        {"curve --damper /no/such.mat" + data + " --units si --format full", "/no/such.mat"},
        {"curve" + d + " --data /no/such/dir --units si --format full", "/no/such/dir"},
        {"curve --damper '" + badGeometry.path.string() + "'" + data + " --units si --format full",
         "piston"},
        {"check-data", "one folder"},
        {"check-data /no/such/dir", "/no/such/dir"},
    };
    for (const auto& [args, expect] : cases) {
        SCOPED_TRACE(args);
        const Result r = run(args);
        // Every refusal exits 2, writes nothing to standard output and writes exactly one line to
        // standard error.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
}

TEST(Cli, HelpDocumentsEveryOption) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    // Each word, whether a command, an option or an option's value, must appear somewhere in the
    // help text.
    for (const char* word : {"curve", "--damper", "--data", "--units", "--format", "full",
                             "export", "check-data", "si", "us"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kelmodex
