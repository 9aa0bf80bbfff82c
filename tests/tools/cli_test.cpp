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

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;

using Result = testsupport::CliResult;

Result run(const std::string& args) { return testsupport::runCli(args); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// A damper file as the Save button writes it.
struct DamperFile {
    explicit DamperFile(double valve = 1, std::string piston = "40") {
        path = fs::temp_directory_path() / ("kelmodex-cli-damper-" + std::to_string(getpid()) + ".mat");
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
    ~DamperFile() { fs::remove(path); }
    fs::path path;
};

const std::string kData = KELMODEX_SOURCE_DATA;

TEST(Cli, CheckDataPassesOnTheShippedDataSet) {
    const Result r = run("check-data '" + kData + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(Cli, ExportFormatIsTheTwentyFourLineBlock) {
    DamperFile damper;
    for (const std::string units : {"us", "si"}) {
        SCOPED_TRACE(units);
        const Result r = run("curve --damper '" + damper.path.string() + "' --data '" + kData +
                             "' --units " + units + " --format export");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
        const auto l = lines(r.out);
        ASSERT_EQ(l.size(), 24u) << r.out;
        EXPECT_EQ(l[0], "");
        EXPECT_EQ(l[1], "   1  Comp:  D21 - LSC20 - HSC30  /   Reb:  D21 - LSR20 - HSR30");
        EXPECT_EQ(l[2], "        MR:1    Internal shaft:12    External shaft:12    Piston:40");
        EXPECT_EQ(l[3], "");
        EXPECT_EQ(l[4].rfind("0.000\t", 0), 0u);
        EXPECT_EQ(l[23].rfind(units == "us" ? "10.000\t" : "0.250\t", 0), 0u) << l[23];
        // compression positive, rebound negative, both growing with speed
        double comp = 0, reb = 0;
        ASSERT_EQ(std::sscanf(l[23].c_str(), "%*f\t%lf\t%lf", &comp, &reb), 2);
        EXPECT_GT(comp, 0);
        EXPECT_LT(reb, 0);
    }
}

TEST(Cli, FullFormatListsEverySampleOfBothBranches) {
    DamperFile damper;
    const Result r = run("curve --damper '" + damper.path.string() + "' --data '" + kData +
                         "' --units si --format full");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "# compression");
    const auto rebound = std::find(l.begin(), l.end(), "# rebound");
    ASSERT_NE(rebound, l.end());
    EXPECT_GT(rebound - l.begin(), 100);
    EXPECT_EQ(l[1], "0\t0");  // the curve starts at the origin
    double v = 0, f = 0;
    ASSERT_EQ(std::sscanf(l[2].c_str(), "%lf\t%lf", &v, &f), 2);
    EXPECT_EQ(f, 1);  // the force grid steps by 1 N in SI units at motion ratio 1
    ASSERT_EQ(std::sscanf(rebound[2].c_str(), "%lf\t%lf", &v, &f), 2);
    EXPECT_EQ(f, -1);
}

TEST(Cli, BadArgumentsAndFilesGiveOneLineAndStatusTwo) {
    DamperFile damper;
    DamperFile badGeometry(1, "12");
    const std::string d = " --damper '" + damper.path.string() + "'";
    const std::string data = " --data '" + kData + "'";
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
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
}

TEST(Cli, HelpDocumentsEveryOption) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"curve", "--damper", "--data", "--units", "--format", "full",
                             "export", "check-data", "si", "us"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kelmodex
