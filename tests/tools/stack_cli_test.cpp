// Tests of kelmodex-cli stack and stack-record against the plate solution and the shipped data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "model/shimcard.h"
#include "model/shimstack.h"
#include "platform/datafile/matfile.h"
#include "tests/support/cli_run.h"

namespace kelmodex {
namespace {

using testsupport::runCli;

const std::filesystem::path kDataDir = KELMODEX_SOURCE_DATA;

// Parses each tab-separated cell with strtod, so a word becomes 0. The line "stiffness\t<k>" reads
// as {0, k}, which is why the stiffness is taken from column 1.
std::vector<std::vector<double>> rows(const std::string& out) {
    std::vector<std::vector<double>> r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) row.push_back(std::strtod(cell.c_str(), nullptr));
        r.push_back(row);
    }
    return r;
}

// Joins the card's entries with ", " inside single quotes: entries a and b give --shims 'a, b'.
std::string shimsArgument(const model::CardStack& s) {
    std::string text;
    for (const std::string& e : s.entries) text += (text.empty() ? "" : ", ") + e;
    return "--shims '" + text + "'";
}

// Builds every option stack-record needs from one card stack: the clamp, adjust and piston type of
// its valve, plus the branch and the high-speed click.
std::string recordArguments(const model::CardStack& s, bool rebound, int click) {
    std::ostringstream a;
    a << shimsArgument(s) << " --clamp " << s.valve.stack.clamp << " --adjust " << s.valve.adjust
      << " --piston " << (s.valve.degressive ? "degressive" : "linear") << " --branch "
      << (rebound ? "rebound" : "compression") << " --hs-click " << click;
    return a.str();
}

// Record `click` of valve `valve` of one branch of the committed data set.
std::pair<std::vector<double>, std::vector<double>> shippedRecord(
    const datafile::NamedValues& matrix, std::size_t valve, bool rebound, int click) {
    // Finds the named variable and reads the data field of struct element click in cell row valve.
    // A missing variable gives an empty vector, which only passes if the CLI prints no rows.
    const auto field = [&](const char* name) {
        for (const auto& [n, v] : matrix) {
            if (n == name) {
                return v.cells().at(valve, 0).structs().field(click, "data").numbers().data;
            }
        }
        return std::vector<double>{};
    };
    return {field(rebound ? "rebvel" : "compvel"), field(rebound ? "rebforce" : "compforce")};
}

// The shipped data were written by the GCC build, which gives them back bit for bit. Another
// compiler (the clang build under the sanitizers) may round the physics differently in the
// last bits, as the generator's own test allows.
::testing::AssertionResult sameAsShipped(double got, double shipped) {
#if defined(__clang__)
    // The tolerance is relative: values near 1000 may differ by about 1e-9.
    const double tolerance = 1e-12 * std::max(std::fabs(got), std::fabs(shipped));
#else
    const double tolerance = 0.0;
#endif
    if (std::fabs(got - shipped) <= tolerance) return ::testing::AssertionSuccess();
    // Seventeen significant digits are enough that two different doubles never print the same
    // text.
    return ::testing::AssertionFailure() << std::setprecision(17) << got << " vs " << shipped;
}

TEST(StackCli, EveryCardStackReproducesItsDataSetRecords) {
    const auto read = datafile::readAllVariables(kDataDir / "kelmodex_matrix_2008_v22.mat");
    const datafile::NamedValues matrix(read.begin(), read.end());
    const auto& card = model::cardStacks();
    // Card stack v is compared with valve row v of the matrix, so both must list the valves in the
    // same order.
    for (std::size_t v = 0; v < card.size(); ++v) {
        for (bool rebound : {false, true}) {
            // Clicks 0, 17 and 50 cover both ends and a middle value. Click 51 is refused in the
            // argument test.
            for (int click : {0, 17, 50}) {
                SCOPED_TRACE(card[v].name + (rebound ? " rebound " : " compression ") +
                             std::to_string(click));
                const auto r = runCli("stack-record " + recordArguments(card[v], rebound, click));
                ASSERT_EQ(r.status, 0) << r.err;
                const auto [vel, force] = shippedRecord(matrix, v, rebound, click);
                const auto got = rows(r.out);
                // The record must have as many rows as shipped samples before any value is
                // compared.
                ASSERT_EQ(got.size(), vel.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    ASSERT_EQ(got[k].size(), 2u);
                    // Samples are numbered from 1 in failure messages.
                    EXPECT_TRUE(sameAsShipped(got[k][0], vel[k])) << "sample " << k + 1;
                    EXPECT_TRUE(sameAsShipped(got[k][1], force[k])) << "sample " << k + 1;
                }
            }
        }
    }
}

TEST(StackCli, AnchoredOnItsOwnValveAStackGivesTheRecordBack) {
    const auto read = datafile::readAllVariables(kDataDir / "kelmodex_matrix_2008_v22.mat");
    const datafile::NamedValues matrix(read.begin(), read.end());
    const model::CardStack& l100 = *model::findCardStack("L100");
    // --base L100 together with --data anchors the computed record on L100's own shipped record.
    const auto r = runCli("stack-record " + recordArguments(l100, true, 30) +
                          " --base L100 --data '" + kDataDir.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 16 of the matrix is the valve this test compares with L100.
    const auto [vel, force] = shippedRecord(matrix, 16, true, 30);
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), vel.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        // Exact equality on every compiler, unlike sameAsShipped: a stack anchored on its own
        // valve must give the shipped numbers back unchanged.
        EXPECT_EQ(got[k][0], vel[k]);
        EXPECT_EQ(got[k][1], force[k]);
    }
}

TEST(StackCli, StackPrintsThePlateStiffnessAndShape) {
    // Without --seat the largest shim's edge is loaded, as outside checks read it; with --seat
    // the seat, and the shape ends there.
    const model::CardStack& d21 = *model::findCardStack("D21");
    struct Case {
        const char* seat;
        double edge;  // mm
    } cases[] = {{"", 11.0}, {" --seat 20", 10.0}, {" --seat 16.5", 8.25}};
    // The seat is a diameter and edge is the radius it loads. No seat loads the largest shim's
    // edge at 11 mm, and --seat 16.5 loads 8.25 mm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seat);
        const auto r = runCli("stack " + shimsArgument(d21) + " --clamp 9" + c.seat);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = rows(r.out);
        // One stiffness line, then 50 shape points running from the clamp radius to the loaded
        // edge.
        ASSERT_EQ(got.size(), 51u);
        model::ShimStack loaded = d21.valve.stack;
        // Rebuilds the expected plate with its seat at twice the edge, which matches what the CLI
        // loads in each case.
        loaded.seat = 2 * c.edge;
        const model::PlateSolution plate(loaded);
        EXPECT_EQ(r.out.substr(0, 10), "stiffness\t");
        EXPECT_EQ(got[0][1], plate.edgeStiffness());
        // The first point is at the clamp radius, 9 mm / 2 = 4.5, with no deflection.
        EXPECT_EQ(got[1][0], 4.5);
        EXPECT_EQ(got[1][1], 0.0);
        // The last point lies at the loaded edge, and its value is the edge compliance.
        EXPECT_EQ(got[50][0], c.edge);
        EXPECT_EQ(got[50][1], plate.edgeCompliance());
        // Deflection must rise at every step outward from the clamp.
        for (std::size_t i = 2; i < got.size(); ++i) EXPECT_GT(got[i][1], got[i - 1][1]);
    }
    // The seat of the pistons is the stiffness a valve uses.
    const auto r = runCli("stack " + shimsArgument(d21) + " --clamp 9 --seat 20");
    // With the 20 mm seat, the printed stiffness must equal stackStiffness of D21's valve stack.
    EXPECT_EQ(rows(r.out)[0][1], model::stackStiffness(d21.valve.stack));
}

// D21 with shims removed one by one from the clamp side, on the 20 mm seat: each removal is
// softer, and once no shim covers the seat the stack is refused.
TEST(StackCli, D21WithShimsRemovedOneByOneIsSofterEachTimeOnTheSeat) {
    std::vector<std::string> entries = model::findCardStack("D21")->entries;
    // Starts at infinity so that the first shortened stack always passes the comparison.
    double previous = INFINITY;
    // Stops at three entries, because the two shorter stacks are checked for refusal below.
    while (entries.size() > 3) {
        entries.pop_back();
        std::string text;
        for (const std::string& e : entries) text += (text.empty() ? "" : ",") + e;
        SCOPED_TRACE(text);
        const auto r = runCli("stack --shims '" + text + "' --clamp 9 --seat 20");
        ASSERT_EQ(r.status, 0) << r.err;
        const double k = rows(r.out)[0][1];
        // Prints each stiffness to standard output so a reader of the test log can follow the
        // trend.
        std::cout << text << "\t" << k << " N/m\n";
        EXPECT_LT(k, previous);
        previous = k;
    }
    // These leftover stacks have only 12 mm shims, so they do not cover the 20 mm seat and must
    // exit 2 with that diameter named.
    for (const char* left : {"0.25-12,0.10-12", "0.10-12"}) {
        const auto r = runCli(std::string("stack --shims '") + left + "' --clamp 9 --seat 20");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("does not cover the 20 mm seat: its largest shim is 12 mm across"),
                  std::string::npos) << r.err;
        // Without --seat it is loaded at its own edge, as before.
        EXPECT_EQ(runCli(std::string("stack --shims '") + left + "' --clamp 9").status, 0);
    }
}

// A thickness of 1e-111 mm and a diameter of 1e+200 mm, written out as the notation takes them.
const std::string kTiny = "0." + std::string(110, '0') + "1-22";
const std::string kHuge = "0.10-1" + std::string(200, '0');

TEST(StackCli, BadArgumentsExitTwoWithOneLine) {
    // rec lacks --piston, --branch and --hs-click, so each case supplies them with one of them
    // wrong. valve is the complete valid suffix.
    const std::string rec = "stack-record --shims 0.20-22 --clamp 9 --adjust 0.5 ";
    const std::string valve = " --piston linear --branch rebound --hs-click 3";
    // A few of the derived limits: click 51 is one past the 50 the data set uses, and --base
    // without --data must say the two "go together". A 20 mm shim on a 19.99999999 mm clamp misses
    // the 0.5 mm margin; at 19.6 the message suggests 20 − 0.5 = 19.5. Forty-one shims, or 30 plus
    // 11, exceed the limit of 40.
    const std::pair<std::string, const char*> cases[] = {
        {"stack --shims '0.20-22, abc' --clamp 9", "\"abc\""},
        {"stack --shims 0.20-12 --clamp 14",
         "The largest shim, 12 mm across, does not reach past the clamp of 14 mm"},
        {"stack --shims 0.20-22 --clamp wide", "--clamp"},
        {"stack --shims 0.20-22", "--clamp"},
        {rec + "--piston round --branch compression --hs-click 3", "--piston"},
        {rec + "--piston linear --branch up --hs-click 3", "--branch"},
        {rec + "--piston linear --branch rebound --hs-click 51", "--hs-click"},
        {rec + "--piston linear --branch rebound --hs-click 3 --base L100", "go together"},
        {rec + "--piston linear --branch rebound --hs-click 3 --base X9 --data '" +
             kDataDir.string() + "'",
         "X9"},
        // Outside the physical ranges, each named.
        {"stack --shims 0.1-20 --clamp 19.99999999",
         "does not reach past the clamp of 19.99999999 mm by at least 0.5 mm"},
        {"stack --shims 0.1-20 --clamp 19.6", "make the clamp 19.5 mm or less"},
        {"stack --shims 0.1-22 --clamp 19.6 --seat 20",
         "The 20 mm seat does not reach past the clamp of 19.6 mm"},
        {"stack --shims 0.1-22 --clamp 1.5", "clamp diameter 1.5 mm is outside the range of 2 to 100"},
        {"stack --shims " + kTiny + " --clamp 8", "the thickness 1e-111 mm is outside"},
        {"stack --shims " + kHuge + " --clamp 8", "the diameter 1e+200 mm is outside"},
        {"stack --shims '0.1-22 (41x)' --clamp 8", "at most 40 shims"},
        {"stack --shims '0.1-22x30,0.1-20x11' --clamp 8", "past 40 shims"},
        // --seat: the largest shim must reach it.
        {"stack --shims '0.25-12,0.10-12' --clamp 9 --seat 20",
         "does not cover the 20 mm seat: its largest shim is 12 mm across"},
        {"stack --shims 0.1-22 --clamp 9 --seat 22.5", "does not cover the 22.5 mm seat"},
        {"stack --shims 0.1-22 --clamp 9 --seat 1", "--seat must be a diameter of 2 to 100 mm"},
        {"stack --shims 0.1-22 --clamp 9 --seat nan", "--seat"},
        // stack-record: the stack sits on the 20 mm seat; "Adj." 0 to 5 mm.
        {"stack-record --shims '0.25-12,0.10-12' --clamp 9 --adjust 0.3" + valve,
         "does not cover the 20 mm seat: its largest shim is 12 mm across"},
        {"stack-record --shims " + kTiny + " --clamp 9 --adjust 0.3" + valve, "thickness 1e-111 mm"},
        {"stack-record --shims " + kHuge + " --clamp 9 --adjust 0.3" + valve, "diameter 1e+200 mm"},
        {"stack-record --shims 0.1-22 --clamp 19.99999999 --adjust 0.3" + valve,
         "The 20 mm seat does not reach past the clamp of 19.99999999 mm by at least 0.5 mm"},
        {"stack-record --shims 0.20-22 --clamp 9 --adjust 1e300" + valve, "--adjust"},
        {"stack-record --shims 0.20-22 --clamp 9 --adjust 5.01" + valve, "0 to 5 mm"},
        {"stack-record --shims 0.20-22 --clamp 9 --adjust -0.1" + valve, "--adjust"},
        {"stack-record --shims 0.10-12 --clamp 9 --adjust 0.3 --base L100 --data '" +
             kDataDir.string() + "'" + valve,
         "does not cover the 20 mm seat"},
    };
    // Each refusal must give status 2, empty standard output, the named fragment, and exactly one
    // line ending in a newline.
    for (const auto& [args, says] : cases) {
        SCOPED_TRACE(args);
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Just inside the ranges: finite numbers, exit 0.
    for (const std::string& args :
         {std::string("stack --shims 0.02-20,2-2 --clamp 19.5"),
          std::string("stack --shims '0.1-100x40' --clamp 2 --seat 100"),
          "stack-record --shims 0.20-22 --clamp 9 --adjust 5" + valve,
          "stack-record --shims 0.02-20 --clamp 19.5 --adjust 0" + valve}) {
        // These arguments sit just inside each range: a 0.02 mm thickness and a 2 mm diameter, a
        // clamp exactly 0.5 mm under a 20 mm shim, 40 shims of 100 mm on a 2 mm clamp and 100 mm
        // seat, and adjust values of 5 and 0.
        SCOPED_TRACE(args);
        const auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& row : rows(r.out)) {
            for (double x : row) EXPECT_TRUE(std::isfinite(x)) << r.out;
        }
        // Also checks the raw text, which catches nan or inf spelled in a cell that strtod stops
        // reading before, as in "1nan".
        EXPECT_EQ(r.out.find("nan"), std::string::npos);
        EXPECT_EQ(r.out.find("inf"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelmodex
