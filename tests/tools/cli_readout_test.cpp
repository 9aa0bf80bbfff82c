// kelmodex-cli readout: agrees with an independent implementation of the same definitions
// (tests/tools/readout_check.py) on random damper files, and refuses as documented.
#include "../support/cli_run.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include <unistd.h>

#include "platform/datafile/matfile.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;
using testsupport::CliResult;
using testsupport::runCli;

// The data folder, single-quoted so the shell passes it as one argument.
const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";

// A damper file as the Save button writes it: pop-up positions (valve 1..21, low-speed
// adjusters 1..40, high-speed 1..51) and the motion ratio.
struct DamperFile {
    // The pid and the index make the path differ for each damper and each test process, so dampers
    // built in one test or in parallel runs never share a file. The spring values are written
    // empty, and the internal, external and piston boxes are fixed at 12, 12 and 40.
    DamperFile(int index, int cvalve, int lsc, int hsc, int rvalve, int lsr, int hsr,
               const std::string& mr) {
        path = fs::temp_directory_path() / ("kelmodex-readout-" + std::to_string(getpid()) + "-" +
                                            std::to_string(index) + ".mat");
        datafile::writeVariables(path, {{"cvalvevalue", Value::number(cvalve)},
                                        {"cspringvalue", Value()},
                                        {"cbleedvalue", Value::number(lsc)},
                                        {"chighvalue", Value::number(hsc)},
                                        {"rvalvevalue", Value::number(rvalve)},
                                        {"rspringvalue", Value()},
                                        {"rbleedvalue", Value::number(lsr)},
                                        {"rhighvalue", Value::number(hsr)},
                                        {"mrstr", Value::text(mr)},
                                        {"internalstr", Value::text("12")},
                                        {"externalstr", Value::text("12")},
                                        {"pistonstr", Value::text("40")}});
    }
    // The file lives as long as the object. Copying is deleted, so no two objects remove the same
    // path.
    ~DamperFile() { fs::remove(path); }
    DamperFile(const DamperFile&) = delete;
    std::string arg() const { return "'" + path.string() + "'"; }
    fs::path path;
};

// Runs the check script with the CLI, the data folder, the units and the options, then "--" and
// every damper path. 2>&1 brings the script's errors into the captured text.
std::string checkCommand(const std::string& units, const std::string& options,
                         const std::vector<std::unique_ptr<DamperFile>>& dampers) {
    std::string cmd = "'" + std::string(KELMODEX_PYTHON3) + "' '" + std::string(KELMODEX_SOURCE_ROOT) +
                      "/tests/tools/readout_check.py' '" + KELMODEX_CLI + "' " + kData + " " +
                      units + " " + options + " --";
    for (const auto& d : dampers) cmd += " " + d->arg();
    return cmd + " 2>&1";
}

// Returns everything the command printed. status is set to its exit code, or to -1 when it did not
// exit normally.
std::string runShell(const std::string& cmd, int& status) {
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int s = pipe ? pclose(pipe) : -1;
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

TEST(CliReadout, AgreesWithAnIndependentImplementationOnRandomDampers) {
    // The independent check is the point of this test: without python3 it fails, never skips.
    ASSERT_TRUE(fs::exists(KELMODEX_PYTHON3))
        << "python3 (" << KELMODEX_PYTHON3 << ") is needed to run the independent readout check";
    // A fixed seed gives the same eight dampers on every run.
    std::mt19937 rng(14);
    // Both ends are included, matching the pop-up ranges 1..21, 1..40 and 1..51.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* ratios[] = {"1", "1.2", "0.9", "1.5"};
    std::vector<std::unique_ptr<DamperFile>> dampers;
    for (int i = 0; i < 8; ++i) {
        dampers.push_back(std::make_unique<DamperFile>(i, pick(1, 21), pick(1, 40), pick(1, 51),
                                                       pick(1, 21), pick(1, 40), pick(1, 51),
                                                       ratios[pick(0, 3)]));
    }
    // The first two cases use the defaults in each unit system; the last two set --to, --at,
    // --mass and --rate explicitly, with every --at speed at or below its --to.
    struct Case {
        std::string units, options;
    } cases[] = {
        {"si", ""},
        {"us", ""},
        {"si", "--to 0.2 --at 0,0.0033,0.1,0.2 --mass 310 --rate 28.5"},
        {"us", "--to 8 --at 0.4,3.3,7.99 --mass 683 --rate 160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units + " " + c.options);
        int status = -1;
        // All eight dampers go to a single run of the script for each case.
        const std::string out = runShell(checkCommand(c.units, c.options, dampers), status);
        EXPECT_EQ(status, 0) << out;
        // The figures, for the record: numbers compared and the largest difference.
        std::cout << out;
    }
}

TEST(CliReadout, PrintsTheDocumentedLinesInOrder) {
    const DamperFile d(99, 4, 11, 21, 4, 15, 25, "1");
    const CliResult r = runCli("readout --damper " + d.arg() + " --data " + kData +
                               " --units us --at 3,1 --mass 700 --rate 150");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> heads;
    // Keeps what comes before the first tab. A line with no tab is kept whole, which is how the "#
    // compression" and "# rebound" headers appear.
    for (std::string line; std::getline(in, line);) heads.push_back(line.substr(0, line.find('\t')));
    // Each branch gives a header, the knee, the slopes, one force line per --at speed, and then
    // the damping ratio from --mass and --rate.
    const std::vector<std::string> expected = {"# compression", "knee", "slopes", "force",
                                               "force",         "damping-ratio", "# rebound",
                                               "knee",          "slopes", "force",
                                               "force",         "damping-ratio"};
    EXPECT_EQ(heads, expected) << r.out;
    EXPECT_NE(r.out.find("force\t3\t"), std::string::npos);
    // The force lines follow the --at order, 3 before 1, and are not sorted by speed.
    EXPECT_LT(r.out.find("force\t3\t"), r.out.find("force\t1\t"));
}

TEST(CliReadout, RefusesWithOneLineAndStatusTwo) {
    const DamperFile d(98, 4, 11, 21, 4, 15, 25, "1");
    const std::string base = "readout --damper " + d.arg() + " --data " + kData + " --units ";
    // --mass and --rate must come together, and each then has its own range, checked in SI and US
    // alike. A --to or --at past the branch's last sample is refused with where the branch ends.
    struct Case {
        std::string args, says;
    } cases[] = {
        {"si --to 0", "--to"},
        {"si --to -0.1", "--to"},
        {"si --to inf", "--to"},
        {"si --to nan", "--to"},
        {"si --to abc", "--to"},
        {"si --at 0.1,-0.05", "--at"},
        {"si --at 0.1,nan", "--at"},
        {"si --at 0.1,,0.2", "--at"},
        {"si --at 50", "ends at"},  // beyond the branch's last sample
        {"si --mass 300", "--mass and --rate"},
        {"si --rate 30", "--mass and --rate"},
        {"si --mass 0 --rate 30", "--mass"},
        {"us --mass 700 --rate -5", "--rate"},
        {"us --mass inf --rate 150", "--mass"},
        // The physical ranges: mass 1 to 10000, rate 1 to 10^6, in either unit system.
        {"si --mass 1e-300 --rate 1e-300", "--mass must be a number from 1 to 10000"},
        {"us --mass 0.99 --rate 150", "--mass must be a number from 1 to 10000"},
        {"si --mass 10001 --rate 30", "--mass"},
        {"si --mass 300 --rate 1e-300", "--rate must be a number from 1 to 1000000"},
        {"us --mass 700 --rate 1000001", "--rate"},
        {"si --mass 300 --rate nan", "--rate"},
        {"si --to 50", "ends at"},  // the branch ends below --to
        {"us --to 5000", "ends at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = runCli(base + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // With exactly one line, the only newline is the last character. The ASSERT above keeps
        // size() - 1 from wrapping on an empty string, where find would return npos and falsely
        // match.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Each corner of the mass and rate ranges, in both unit systems, must give a damping ratio with no
// inf or nan anywhere in the output.
TEST(CliReadout, TheEndsOfTheRangesGiveFiniteDampingRatios) {
    const DamperFile d(97, 4, 11, 21, 4, 15, 25, "1");
    for (const char* corner : {"--mass 1 --rate 1", "--mass 10000 --rate 1000000",
                               "--mass 1 --rate 1000000", "--mass 10000 --rate 1"}) {
        for (const char* units : {"si", "us"}) {
            SCOPED_TRACE(std::string(units) + " " + corner);
            const CliResult r = runCli("readout --damper " + d.arg() + " --data " + kData +
                                       " --units " + units + " " + corner);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("damping-ratio\t"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace kelmodex
