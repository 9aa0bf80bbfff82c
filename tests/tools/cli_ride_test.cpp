// kelmodex-cli ride as other programs drive it: the lines it prints, their agreement with an
// independent numpy/scipy implementation (tests/tools/ride_check.py), and refusals as one line
// with status 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/cli_run.h"
#include "platform/datafile/matfile.h"
#include "platform/datafile/value.h"
#include "tests/support/folders.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using Result = testsupport::CliResult;

// The data folder, single-quoted for the shell.
const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";
// The front damper file inside the same data folder, also quoted.
const std::string kFront = "'" + std::string(KELMODEX_SOURCE_DATA) + "/data/damper_front.mat'";
// A heavy corner on stiff springs: the front damper leaves both modes underdamped.
const std::string kCorner = " --sprung 400 --unsprung 60 --spring 200 --tyre 400";

// Splits the output into lines of tab-separated cells. A trailing empty cell is dropped, and an
// empty line gives a row with no cells.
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

// The frequencies 8, 0.5 and 3 give three response lines. The output is therefore one damping
// line, two mode lines (both modes are underdamped for this corner), three responses and five kerb
// figures.
TEST(CliRide, PrintsDampingModesResponsesInOrderAndTheKerbFigures) {
    const Result r = testsupport::runCli("ride --damper " + kFront + " --data " + kData + kCorner +
                                         " --at-hz 8,0.5,3");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    ASSERT_EQ(lines.size(), 1u + 2u + 3u + 5u) << r.out;
    EXPECT_EQ(lines[0][0], "damping");
    EXPECT_GT(std::stod(lines[0][1]), 1000);  // N s/m at the wheel
    // The third and fourth cells are taken from the line itself, so this pins only the first two
    // cells and a count of four.
    EXPECT_EQ(lines[1], (std::vector<std::string>{"mode", "body", lines[1][2], lines[1][3]}));
    EXPECT_EQ(lines[2][1], "wheel");
    EXPECT_LT(std::stod(lines[1][2]), std::stod(lines[2][2]));  // the body mode is the slower
    const char* hz[] = {"8", "0.5", "3"};
    // Responses keep the order given on --at-hz and are not sorted by frequency.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[3 + i][0], "response");
        EXPECT_EQ(lines[3 + i][1], hz[i]);
        EXPECT_EQ(lines[3 + i].size(), 4u);
    }
    const char* names[] = {"peak-body-acceleration", "min-tyre-load", "max-compression",
                           "peak-compression-velocity", "peak-rebound-velocity"};
    // The kerb lines follow in a fixed order, each with a positive figure.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[6 + i][0], "kerb");
        EXPECT_EQ(lines[6 + i][1], names[i]);
        EXPECT_GT(std::stod(lines[6 + i][2]), 0) << names[i];
    }
    // lines[7] is min-tyre-load, the second kerb figure.
    EXPECT_LT(std::stod(lines[7][2]), 100);  // the kerb unloads the tyre on the way down
    // The numbers print with 17 significant digits.
    EXPECT_GE(lines[0][1].size(), 15u) << lines[0][1];
}

TEST(CliRide, AgreesWithAnIndependentImplementation) {
    ASSERT_TRUE(fs::exists(KELMODEX_PYTHON3))
        << "python3 (" << KELMODEX_PYTHON3 << ") is needed to run the independent ride check";
    // Runs the check script with the CLI, the front damper and the data folder. The trailing 17
    // and 2 are passed straight to the script, and 2>&1 keeps its errors in out.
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
    // Leaving out --tyre names that option. Repeating --sprung, which kCorner already sets, is
    // refused as given twice rather than for its value. Frequencies must lie in (0, 1000] Hz with
    // no empty items, and there may be at most 200 of them.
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
             // Builds "1" followed by 200 more ",1", which makes 201 frequencies in all.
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
        // The trace is cut to 300 characters because the 201-frequency case makes a long command.
        SCOPED_TRACE(args.substr(0, 300));
        const Result r = testsupport::runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Exactly one newline on standard error means one line, and that line is ended.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
    // --help must name ride and each of its options, as well as the car command's FILE argument.
    const Result help = testsupport::runCli("--help");
    for (const char* word : {"ride", "--sprung", "--unsprung", "--tyre", "--at-hz", "--kerb-height",
                             "--kerb-length", "--speed", "--duration", "car FILE"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

TEST(CliCar, PrintsEachCornersRideLinesWithTheDefaultsInCornerOrder) {
    // The fixture's right rear corner has no piston box (null); with one, every corner plots.
    const std::string fixture = std::string(KELMODEX_TEST_FIXTURES) + "/car/version2.json";
    const testing::ScratchFolder dir("cli-car");
    std::string text;
    {
        std::ifstream in(fixture);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    // Only the first "pistonstr": null in the text is replaced, with a piston of 46. The untouched
    // fixture is kept for the RR refusal below.
    const std::size_t null = text.find("\"pistonstr\": null");
    ASSERT_NE(null, std::string::npos);
    const std::string noPiston = "'" + fixture + "'";
    text.replace(null, std::string("\"pistonstr\": null").size(), "\"pistonstr\": \"46\"");
    std::ofstream(dir.path() / "car.json") << text;
    const std::string car = "'" + (dir.path() / "car.json").string() + "'";
    const Result r = testsupport::runCli("car " + car + " --data " + kData);
    ASSERT_EQ(r.status, 0) << r.err;
    // The left front corner of the fixture as a damper file: its ride lines on its own corner
    // are the first block.
    const fs::path lf = dir.path() / "lf.mat";
    using datafile::Value;
    // The LF settings are written as a damper file with the same piston of 46. The ride run below
    // gives it that corner's figures, and its output must reproduce the car's first block.
    datafile::writeVariables(lf, {{"cvalvevalue", Value::number(3)}, {"cspringvalue", Value()},
                                  {"cbleedvalue", Value::number(11)}, {"chighvalue", Value::number(21)},
                                  {"rvalvevalue", Value::number(7)}, {"rspringvalue", Value()},
                                  {"rbleedvalue", Value::number(6)}, {"rhighvalue", Value::number(1)},
                                  {"mrstr", Value::text("0.72")}, {"internalstr", Value::text("0")},
                                  {"externalstr", Value::text("14")}, {"pistonstr", Value::text("46")}});
    const Result one = testsupport::runCli("ride --damper '" + lf.string() + "' --data " + kData +
                                           " --sprung 245 --unsprung 38.5 --spring 95 --tyre 310");
    ASSERT_EQ(one.status, 0) << one.err;
    const auto lines = rows(r.out);
    std::vector<std::size_t> heads;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind from position 0 is a starts-with test, so only lines that begin "# " count as
        // corner headers.
        if (lines[i][0].rfind("# ", 0) == 0) heads.push_back(i);
    }
    ASSERT_EQ(heads.size(), 4u) << r.out;
    const char* names[] = {"# LF", "# RF", "# LR", "# RR"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(lines[heads[c]][0], names[c]);
        // Each block runs from the line after its header to the next header; the last block runs
        // to the end of the output.
        const std::size_t end = c < 3 ? heads[c + 1] : lines.size();
        // damping, one or two mode lines, seven responses, five kerb figures
        EXPECT_TRUE(end - heads[c] - 1 == 14 || end - heads[c] - 1 == 13) << names[c];
        EXPECT_EQ(lines[end - 1][1], "peak-rebound-velocity");
    }
    // The LF block without its header line, compared cell for cell with the standalone ride
    // output.
    const auto first = std::vector<std::vector<std::string>>(lines.begin() + 1, lines.begin() + static_cast<std::ptrdiff_t>(heads[1]));
    EXPECT_EQ(first, rows(one.out));

    // The refusals cover no car file before the options, a missing file named in the message, no
    // --data, and the fixture whose RR corner lacks a piston, refused with that corner named.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"car --data " + kData, "car needs the car file first"},
        {"car /no/such.json --data " + kData, "/no/such.json"},
        {"car " + car, "--data"},
        {"car " + noPiston + " --data " + kData, "the RR corner of"},
    };
    for (const auto& [args, expect] : refusals) {
        SCOPED_TRACE(args);
        const Result bad = testsupport::runCli(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_TRUE(bad.out.empty()) << bad.out;
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        EXPECT_NE(bad.err.find(expect), std::string::npos) << bad.err;
    }
}

}  // namespace
}  // namespace kelmodex
