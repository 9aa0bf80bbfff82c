// Tests of kelmodex-cli stack and stack-record against the plate solution and the shipped data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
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

std::string shimsArgument(const model::CardStack& s) {
    std::string text;
    for (const std::string& e : s.entries) text += (text.empty() ? "" : ", ") + e;
    return "--shims '" + text + "'";
}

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
    const double tolerance = 1e-12 * std::max(std::fabs(got), std::fabs(shipped));
#else
    const double tolerance = 0.0;
#endif
    if (std::fabs(got - shipped) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << got << " vs " << shipped;
}

TEST(StackCli, EveryCardStackReproducesItsDataSetRecords) {
    const auto read = datafile::readAllVariables(kDataDir / "kelmodex_matrix_2008_v22.mat");
    const datafile::NamedValues matrix(read.begin(), read.end());
    const auto& card = model::cardStacks();
    for (std::size_t v = 0; v < card.size(); ++v) {
        for (bool rebound : {false, true}) {
            for (int click : {0, 17, 50}) {
                SCOPED_TRACE(card[v].name + (rebound ? " rebound " : " compression ") +
                             std::to_string(click));
                const auto r = runCli("stack-record " + recordArguments(card[v], rebound, click));
                ASSERT_EQ(r.status, 0) << r.err;
                const auto [vel, force] = shippedRecord(matrix, v, rebound, click);
                const auto got = rows(r.out);
                ASSERT_EQ(got.size(), vel.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    ASSERT_EQ(got[k].size(), 2u);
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
    const auto r = runCli("stack-record " + recordArguments(l100, true, 30) +
                          " --base L100 --data '" + kDataDir.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [vel, force] = shippedRecord(matrix, 16, true, 30);
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), vel.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k][0], vel[k]);
        EXPECT_EQ(got[k][1], force[k]);
    }
}

TEST(StackCli, StackPrintsThePlateStiffnessAndShape) {
    const model::CardStack& d21 = *model::findCardStack("D21");
    const auto r = runCli("stack " + shimsArgument(d21) + " --clamp 9");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), 51u);
    const model::PlateSolution plate(d21.valve.stack);
    EXPECT_EQ(r.out.substr(0, 10), "stiffness\t");
    EXPECT_EQ(got[0][1], plate.edgeStiffness());
    EXPECT_EQ(got[1][0], 4.5);
    EXPECT_EQ(got[1][1], 0.0);
    EXPECT_EQ(got[50][0], 11.0);
    EXPECT_EQ(got[50][1], plate.edgeCompliance());
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_GT(got[i][1], got[i - 1][1]);
}

TEST(StackCli, BadArgumentsExitTwoWithOneLine) {
    const std::string rec = "stack-record --shims 0.20-22 --clamp 9 --adjust 0.5 ";
    const std::pair<std::string, const char*> cases[] = {
        {"stack --shims '0.20-22, abc' --clamp 9", "\"abc\""},
        {"stack --shims 0.20-12 --clamp 14", "does not reach past the clamp"},
        {"stack --shims 0.20-22 --clamp wide", "--clamp"},
        {"stack --shims 0.20-22", "--clamp"},
        {rec + "--piston round --branch compression --hs-click 3", "--piston"},
        {rec + "--piston linear --branch up --hs-click 3", "--branch"},
        {rec + "--piston linear --branch rebound --hs-click 51", "--hs-click"},
        {rec + "--piston linear --branch rebound --hs-click 3 --base L100", "go together"},
        {rec + "--piston linear --branch rebound --hs-click 3 --base X9 --data '" +
             kDataDir.string() + "'",
         "X9"},
    };
    for (const auto& [args, says] : cases) {
        SCOPED_TRACE(args);
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
}  // namespace kelmodex
