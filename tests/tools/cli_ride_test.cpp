// kelmodex-cli ride as other programs drive it: the lines it prints, their agreement with an
// independent numpy/scipy implementation (tests/tools/ride_check.py), and refusals as one line
// with status 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/cli_run.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using Result = testsupport::CliResult;

const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";
const std::string kFront = "'" + std::string(KELMODEX_SOURCE_DATA) + "/data/damper_front.mat'";
// A heavy corner on stiff springs: the front damper leaves both modes underdamped.
const std::string kCorner = " --sprung 400 --unsprung 60 --spring 200 --tyre 400";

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

TEST(CliRide, PrintsDampingModesResponsesInOrderAndTheKerbFigures) {
    const Result r = testsupport::runCli("ride --damper " + kFront + " --data " + kData + kCorner +
                                         " --at-hz 8,0.5,3");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    ASSERT_EQ(lines.size(), 1u + 2u + 3u + 5u) << r.out;
    EXPECT_EQ(lines[0][0], "damping");
    EXPECT_GT(std::stod(lines[0][1]), 1000);  // N s/m at the wheel
    EXPECT_EQ(lines[1], (std::vector<std::string>{"mode", "body", lines[1][2], lines[1][3]}));
    EXPECT_EQ(lines[2][1], "wheel");
    EXPECT_LT(std::stod(lines[1][2]), std::stod(lines[2][2]));  // the body mode is the slower
    const char* hz[] = {"8", "0.5", "3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[3 + i][0], "response");
        EXPECT_EQ(lines[3 + i][1], hz[i]);
        EXPECT_EQ(lines[3 + i].size(), 4u);
    }
    const char* names[] = {"peak-body-acceleration", "min-tyre-load", "max-compression",
                           "peak-compression-velocity", "peak-rebound-velocity"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[6 + i][0], "kerb");
        EXPECT_EQ(lines[6 + i][1], names[i]);
        EXPECT_GT(std::stod(lines[6 + i][2]), 0) << names[i];
    }
    EXPECT_LT(std::stod(lines[7][2]), 100);  // the kerb unloads the tyre on the way down
    // The numbers print with 17 significant digits.
    EXPECT_GE(lines[0][1].size(), 15u) << lines[0][1];
}

TEST(CliRide, AgreesWithAnIndependentImplementation) {
    ASSERT_TRUE(fs::exists(KELMODEX_PYTHON3))
        << "python3 (" << KELMODEX_PYTHON3 << ") is needed to run the independent ride check";
    const std::string cmd = "'" + std::string(KELMODEX_PYTHON3) + "' '" +
                            std::string(KELMODEX_SOURCE_ROOT) + "/tests/tools/ride_check.py' '" +
                            KELMODEX_CLI + "' " + kFront + " " + kData + " 17 2 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
}

TEST(CliRide, RefusalsGiveOneLineStatusTwoAndNoOutput) {
    const std::string base = "ride --damper " + kFront + " --data " + kData;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {base + " --sprung 400 --unsprung 60 --spring 200", "--tyre"},
        {base + kCorner + " --sprung 0", "given twice"},
        {"ride --damper " + kFront + " --data " + kData + " --sprung -3 --unsprung 45 --spring 60 --tyre 350", "--sprung must be a finite positive number"},
        {"ride --damper " + kFront + " --data " + kData + " --sprung 300 --unsprung inf --spring 60 --tyre 350", "--unsprung"},
        {"ride --damper " + kFront + " --data " + kData + " --sprung 300 --unsprung 45 --spring x --tyre 350", "--spring"},
        {base + kCorner + " --at-hz ''", "--at-hz is empty"},
        {base + kCorner + " --at-hz 1,,2", "--at-hz frequencies must be numbers in (0, 1000] Hz"},
        {base + kCorner + " --at-hz 0", "(0, 1000] Hz, not '0'"},
        {base + kCorner + " --at-hz 1001", "not '1001'"},
        {base + kCorner + " --at-hz " + [] {
             std::string s = "1";
             for (int i = 0; i < 200; ++i) s += ",1";
             return s;
         }(), "more than 200"},
        {base + kCorner + " --duration 61", "above 60 s"},
        {base + kCorner + " --duration 0", "--duration must be a finite positive number"},
        {base + kCorner + " --kerb-height -20", "--kerb-height"},
        {base + kCorner + " --speed nan", "--speed"},
        {"ride --damper /no/such.mat --data " + kData + kCorner, "/no/such.mat"},
    };
    for (const auto& [args, expect] : cases) {
        SCOPED_TRACE(args.substr(0, 300));
        const Result r = testsupport::runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
    const Result help = testsupport::runCli("--help");
    for (const char* word : {"ride", "--sprung", "--unsprung", "--tyre", "--at-hz", "--kerb-height",
                             "--kerb-length", "--speed", "--duration", "car FILE"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kelmodex
