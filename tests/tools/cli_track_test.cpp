// kelmodex-cli histogram as other programs drive it: the lines it prints, the weighted curve of
// a damper file, and refusals as one line with status 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "../support/cli_run.h"
#include "tests/support/folders.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using Result = testsupport::CliResult;

// Splits text into lines and each line into tab-separated cells. getline drops a trailing empty
// cell, so "a\t" yields just {"a"}.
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

struct LogFile : testing::ScratchFolder {
    // Three header rows (names, channel names, units) come before six samples 2 ms apart, and
    // arg() picks the channel by name. The velocities below are central differences inside and
    // one-sided at the ends: sample 2 is (3 − 0) mm over 4 ms = 0.75 m/s, and the first is (1 − 0)
    // mm over 2 ms = 0.5 m/s.
    LogFile() : testing::ScratchFolder("cli-track") {
        // Positions 0, 1, 3, 3, 2, 2 mm at 2 ms: velocities 0.5, 0.75, 0.5, -0.25, -0.25, 0 m/s.
        std::ofstream(log()) << "\"Venue\",\"Test\"\n\"Time\",\"Damper Pos FL\"\n\"s\",\"mm\"\n"
                                "0,0\n0.002,1\n0.004,3\n0.006,3\n0.008,2\n0.010,2\n";
    }
    fs::path log() const { return path() / "log.csv"; }
    // The channel name is quoted because it contains spaces.
    std::string arg() const { return " --log '" + log().string() + "' --channel 'Damper Pos FL'"; }
};

TEST(CliHistogram, PrintsSamplesRateZonesMeansTailsAndBins) {
    const LogFile f;
    // A 0.25 bin over ±0.5 gives the four bins checked below, and the knee at 0.6 m/s puts 0.5 in
    // a low zone and 0.75 in a high one.
    const Result r = testsupport::runCli("histogram" + f.arg() + " --units si --bin 0.25 --range 0.5 --knee 0.6");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    // Two lines for samples and rate, five zones, two means, two tails and four bins.
    ASSERT_EQ(lines.size(), 2u + 5 + 2 + 2 + 4);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"samples", "6"}));
    EXPECT_EQ(lines[1][0], "rate");
    // 500 samples a second follows from the 2 ms step.
    EXPECT_NEAR(std::stod(lines[1][1]), 500, 1e-6);
    // Percentages of the six samples: the 0 m/s sample is still, 0.5 twice is compression-low,
    // 0.75 is compression-high and -0.25 twice is rebound-low. Zones are looked up by the name in
    // each line, so their order is not fixed here.
    const std::map<std::string, double> zones{{"still", 100.0 / 6}, {"compression-low", 200.0 / 6},
                                              {"compression-high", 100.0 / 6},
                                              {"rebound-low", 200.0 / 6}, {"rebound-high", 0}};
    for (int z = 0; z < 5; ++z) {
        const auto& l = lines[static_cast<std::size_t>(2 + z)];
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[0], "zone");
        EXPECT_NEAR(std::stod(l[2]), zones.at(l[1]), 1e-9) << l[1];
    }
    EXPECT_EQ(lines[7][1], "compression");
    EXPECT_NEAR(std::stod(lines[7][2]), (0.5 + 0.75 + 0.5) / 3, 1e-12);
    EXPECT_EQ(lines[8][1], "rebound");
    // The rebound mean is a magnitude: two samples at -0.25 give 0.25.
    EXPECT_NEAR(std::stod(lines[8][2]), 0.25, 1e-12);
    EXPECT_EQ(lines[9][0], "below");
    EXPECT_EQ(lines[10][0], "above");
    EXPECT_NEAR(std::stod(lines[10][1]), 300.0 / 6, 1e-9);  // 0.5, 0.75, 0.5 reach the range
    // Bins [-0.5,-0.25) [-0.25,0) [0,0.25) [0.25,0.5): -0.25 twice, 0 once.
    const double expect[4] = {0, 200.0 / 6, 100.0 / 6, 0};
    // The samples at 0.5 and above lie at or past the open upper end of the last bin, so they are
    // counted in "above" and not in any bin.
    for (int b = 0; b < 4; ++b) {
        const auto& l = lines[static_cast<std::size_t>(11 + b)];
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[0], "bin");
        EXPECT_DOUBLE_EQ(std::stod(l[1]), -0.5 + 0.25 * b);
        EXPECT_DOUBLE_EQ(std::stod(l[2]), -0.25 + 0.25 * b);
        EXPECT_NEAR(std::stod(l[3]), expect[b], 1e-9) << b;
    }
    // Invert and a window; US gives inches/s with the US defaults (40 bins).
    const Result inv = testsupport::runCli("histogram" + f.arg() + " --units us --invert --from 0.002 --to 0.004");
    ASSERT_EQ(inv.status, 0) << inv.err;
    const auto il = rows(inv.out);
    EXPECT_EQ(il[0][1], "2");
    // Eleven summary lines plus the 40 default US bins.
    EXPECT_EQ(il.size(), 11u + 40);
    EXPECT_NEAR(std::stod(il[8][2]), (0.75 + 0.5) / 2 * 39.37007874015748, 1e-9);
}

TEST(CliHistogram, WeightsADamperFilesCurve) {
    const LogFile f;
    const std::string damper = std::string(KELMODEX_SOURCE_DATA) + "/data/damper_front.mat";
    const Result r = testsupport::runCli("histogram" + f.arg() + " --units si --damper '" + damper +
                                         "' --data '" + KELMODEX_SOURCE_DATA + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = rows(r.out);
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> zones{"compression-low", "compression-high", "rebound-low",
                                         "rebound-high"};
    // The last five lines are the four force lines in zone order, followed by power.
    const std::size_t first = lines.size() - 5;
    for (std::size_t z = 0; z < 4; ++z) {
        EXPECT_EQ(lines[first + z][0], "force");
        EXPECT_EQ(lines[first + z][1], zones[z]);
    }
    // At the default knee of 0.05 m/s every sample but the still one is fast.
    EXPECT_EQ(std::stod(lines[first][2]), 0);       // none in compression-low
    EXPECT_GT(std::stod(lines[first + 1][2]), 0);
    EXPECT_EQ(std::stod(lines[first + 2][2]), 0);   // none in rebound-low
    EXPECT_GT(std::stod(lines[first + 3][2]), 0);
    EXPECT_EQ(lines.back()[0], "power");
    EXPECT_GT(std::stod(lines.back()[1]), 0);
}

TEST(CliHistogram, RefusalsGiveOneLineStatusTwoAndNoOutput) {
    const LogFile f;
    // The second and third data rows share time 0, so the error names row 3, counting the header
    // as row 1.
    std::ofstream(f.path() / "flat.csv") << "Time,Pos\n0,1\n0,2\n0.1,3\n";
    const std::string flat = " --log '" + (f.path() / "flat.csv").string() + "' --channel Pos";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"histogram" + f.arg(), "--units"},
        {"histogram" + f.arg() + " --units si --bin 0", "bin width"},
        {"histogram" + f.arg() + " --units si --knee -1", "knee"},
        {"histogram" + f.arg() + " --units si --range 0.255", "whole number of bins"},
        {"histogram" + f.arg() + " --units si --bin 0.00001", "at most 10000"},
        {"histogram" + f.arg() + " --units si --bin x", "--bin"},
        {"histogram" + f.arg() + " --units si --from 1 --to 2", "No sample of the log"},
        {"histogram --log '" + f.log().string() + "' --channel Nope --units si", "no channel 'Nope'"},
        {"histogram --log /no/such.csv --channel Pos --units si", "/no/such.csv"},
        {"histogram" + flat + " --units si", "row 3, column 'Time'"},
        {"histogram" + f.arg() + " --units si --damper x.mat", "--data"},
    };
    for (const auto& [args, expect] : cases) {
        SCOPED_TRACE(args);
        const Result r = testsupport::runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Counts newlines rather than lines, so the single message must also end in a newline.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
    // The help text must also name the histogram command and its options.
    const Result help = testsupport::runCli("--help");
    for (const char* word : {"histogram", "--log", "--channel", "--knee", "--invert", "--range"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace kelmodex
