// kelmodex-cli dyno-run as other programs drive it: the lines it prints against the truth of
// simulated runs, the US units and --gas, its agreement with an independent numpy analysis
// (tests/tools/dyno_check.py), and refusals as one line with status 2 and nothing on standard
// output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/cli_run.h"
#include "model/dynosim.h"
#include "model/units.h"
#include "tests/support/dynoruns.h"
#include "tests/support/folders.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using Result = testsupport::CliResult;

// Splits text into lines and each line into tab-separated cells. A line that ends in a tab loses
// its empty last cell, and an empty line becomes a row with no cells.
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

// Counts newline characters, so a last line without a newline is not counted: "a\nb" gives 1.
std::size_t lineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A realistic run written to dir, and its simulation.
model::SimulatedRun writeRun(const fs::path& file, std::uint64_t seed, bool inches, char sep,
                             model::DynoSimulation* simOut = nullptr) {
    // The ofstream temporary is flushed and closed at the end of its statement, before any caller
    // runs the CLI on the file. Binary mode keeps the line ends exactly as formatDynoRun writes
    // them.
    const model::DynoSimulation sim = testing::randomDynoSimulation(seed);
    model::SimulatedRun s = model::simulateDynoRun(sim);
    std::ofstream(file, std::ios::binary) << model::formatDynoRun(s.run, inches, sep);
    // simOut is optional, and the simulation is copied out only when the caller asks for it.
    if (simOut) *simOut = sim;
    return s;
}

// Seed 7, metres and commas: the output must be nine lines, the gas and then eight speeds,
// compared in order with the first eight entries of s.truth.
TEST(CliDynoRun, PrintsTheGasThenEachSpeedRisingWithinTheRequiredAccuracy) {
    testing::ScratchFolder dir("cli-dynorun");
    const fs::path file = dir.path() / "run.csv";
    model::DynoSimulation sim;
    const model::SimulatedRun s = writeRun(file, 7, false, ',', &sim);
    const Result r = testsupport::runCli("dyno-run '" + file.string() + "' --units si");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    ASSERT_EQ(lines.size(), 9u) << r.out;
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0], "gas");
    // Fifteen characters or more shows that the gas was not rounded to a few digits.
    EXPECT_GE(lines[0][1].size(), 15u) << "17 significant digits: " << lines[0][1];
    // The tolerance is the larger of 3% and 5 N: a gas of 100 N may be off by 5 N, and one of 400
    // N by 12 N.
    EXPECT_NEAR(std::stod(lines[0][1]), sim.gas, std::max(0.03 * sim.gas, 5.0));
    // Starting from zero makes the first speed positive and each later one strictly higher.
    double last = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& l = lines[i + 1];
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[0], "speed");
        const double v = std::stod(l[1]);
        EXPECT_GT(v, last);
        last = v;
        const model::DynoTruth& t = s.truth[i];
        EXPECT_NEAR(v, t.peakVelocity, 0.01 * t.peakVelocity);
        // Forces get 2% plus 5 N, so a true compression force of 1000 N passes anywhere from 975
        // to 1025 N.
        EXPECT_NEAR(std::stod(l[2]), t.compressionForce, 0.02 * std::abs(t.compressionForce) + 5);
        EXPECT_NEAR(std::stod(l[3]), t.reboundForce, 0.02 * std::abs(t.reboundForce) + 5);
        // Rebound forces must print as negative numbers.
        EXPECT_LT(std::stod(l[3]), 0);
        EXPECT_NEAR(std::stod(l[4]), t.energy, 0.03 * t.energy);
    }
    // The ramps between the speeds are dropped and named on standard error, a line each.
    EXPECT_GE(lineCount(r.err), 7u) << r.err;
    // Every line of standard error must name a dropped ramp, so nothing else may be written there
    // on success.
    std::stringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_NE(line.find("are dropped"), std::string::npos) << line;
    }
}

// The same file, written in inches with tabs, is read three times. Only --units and --gas change
// between the runs, so each US figure must be its SI twin divided by a constant.
TEST(CliDynoRun, UsPrintsInchesPerSecondAndPoundsAndTakesTheGasInPounds) {
    testing::ScratchFolder dir("cli-dynorun-us");
    const fs::path file = dir.path() / "run.txt";
    writeRun(file, 8, true, '\t');
    const std::string base = "dyno-run '" + file.string() + "'";
    const auto si = rows(testsupport::runCli(base + " --units si").out);
    const auto us = rows(testsupport::runCli(base + " --units us").out);
    const auto gas = rows(testsupport::runCli(base + " --units us --gas 50").out);
    ASSERT_EQ(si.size(), 9u);
    ASSERT_EQ(us.size(), 9u);
    ASSERT_EQ(gas.size(), 9u);
    // Speeds divide by metres per inch; forces and the gas divide by newtons per pound.
    const double lb = model::kNewtonsPerPound, in = model::kMetresPerInch;
    EXPECT_NEAR(std::stod(us[0][1]), std::stod(si[0][1]) / lb, 1e-9);
    // A given gas is printed back as typed, in place of the measured one.
    EXPECT_EQ(gas[0][1], "50");
    // With a measured gas of 60 lbs and --gas 50 the shift is 10, so every force under --gas 50
    // must be 10 lbs above the same force with the gas measured.
    const double shift = std::stod(si[0][1]) / lb - 50;  // the gas taken off differs by this
    for (std::size_t i = 1; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::stod(us[i][1]), std::stod(si[i][1]) / in, 1e-9);
        EXPECT_NEAR(std::stod(us[i][2]), std::stod(si[i][2]) / lb, 1e-9);
        EXPECT_NEAR(std::stod(us[i][3]), std::stod(si[i][3]) / lb, 1e-9);
        // Energy stays in joules in both systems, so the strings must be identical.
        EXPECT_EQ(us[i][4], si[i][4]);  // joules either way
        EXPECT_NEAR(std::stod(gas[i][2]), std::stod(us[i][2]) + shift, 1e-9);
        EXPECT_NEAR(std::stod(gas[i][3]), std::stod(us[i][3]) + shift, 1e-9);
    }
}

// The three cases vary the seed, the input length unit, the separator and the output units
// together.
TEST(CliDynoRun, AgreesWithAnIndependentImplementation) {
    ASSERT_TRUE(fs::exists(KELMODEX_PYTHON3))
        << "python3 (" << KELMODEX_PYTHON3 << ") is needed to run the independent dyno check";
    testing::ScratchFolder dir("cli-dynorun-check");
    struct Case {
        std::uint64_t seed;
        bool inches;
        char sep;
        const char* units;
    };
    for (const Case& c : {Case{21, false, ',', "si"}, Case{22, true, ';', "us"},
                          Case{23, false, '\t', "us"}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const fs::path file = dir.path() / ("run" + std::to_string(c.seed) + ".csv");
        writeRun(file, c.seed, c.inches, c.sep);
        // Every path is wrapped in single quotes for the shell, and 2>&1 folds the script's errors
        // into out so that a failure shows them.
        const std::string cmd = "'" + std::string(KELMODEX_PYTHON3) + "' '" +
                                std::string(KELMODEX_SOURCE_ROOT) + "/tests/tools/dyno_check.py' '" +
                                KELMODEX_CLI + "' '" + file.string() + "' " + c.units + " 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        // pclose gives a wait status, and only a normal exit with code 0 passes.
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    }
}

// Every case must end with status 2, an empty standard output and exactly one line on standard
// error that holds the expected words.
TEST(CliDynoRun, RefusalsGiveOneLineStatusTwoAndNoOutput) {
    testing::ScratchFolder dir("cli-dynorun-refuse");
    // Writes text to a file in the scratch folder and returns its path single-quoted for the
    // shell.
    const auto put = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
        return "'" + (dir.path() / name).string() + "'";
    };
    // Two speeds with only their settling cycle and one more each.
    model::DynoSimulation shortRun;
    // Two speeds, one cycle each, and a force of 3000 N per m/s.
    shortRun.speeds = {0.05, 0.2};
    shortRun.cycles = 1;
    shortRun.law = [](double v) { return 3000 * v; };
    const std::string tooShort =
        put("short.csv", model::formatDynoRun(model::simulateDynoRun(shortRun).run, false, ','));
    // A well-formed three-row file, so the cases that use it are refused only for their options.
    const std::string good = put("good.csv", "Time,Position,Force\n0,0,0\n0.001,1,1\n0.002,2,2\n");
    // The header counts as row 1, so the 'x' of text.csv is reported in row 3. In time.csv the
    // second sample repeats time 0. Leaving out --units entirely must still name the option.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dyno-run " + put("noforce.csv", "Time,Position,Load\n0,0,0\n0.001,1,1\n") + " --units si",
         "has no Force column"},
        {"dyno-run " + put("text.csv", "Time,Position,Force\n0,0,0\n0.001,1,x\n") + " --units si",
         "row 3, column 'Force'"},
        {"dyno-run " + put("time.csv", "Time,Position,Force\n0,0,0\n0,1,1\n0.002,2,2\n") +
             " --units si",
         "does not rise"},
        {"dyno-run " + tooShort + " --units us",
         "No test speed of the run holds two whole cycles after its settling cycle"},
        {"dyno-run " + good + " --units si --gas abc", "--gas must be a finite number (N)"},
        {"dyno-run " + good + " --units us --gas inf", "--gas must be a finite number (lbs)"},
        {"dyno-run " + good + " --units metric", "metric"},
        {"dyno-run " + good, "--units"},
        {"dyno-run --units si", "dyno-run needs a file first"},
        {"dyno-run '" + (dir.path() / "missing.csv").string() + "' --units si", "missing.csv"},
    };
    for (const auto& [args, expect] : cases) {
        SCOPED_TRACE(args);
        const Result r = testsupport::runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
}

// --help must exit with status 0 and name the command, its --gas option, the US units and the
// other listed terms.
TEST(CliDynoRun, HelpDocumentsTheCommandAndItsOptions) {
    const Result r = testsupport::runCli("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"dyno-run", "--gas", "Units: in, lbs", "Displacement", "joules"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kelmodex
