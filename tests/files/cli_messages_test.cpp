// kelmodex-cli's messages for paths that are not what a command needs (a
// folder, a pipe, a device) and for a damper file whose 'counter' leaves Plot
// no curve slot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/datafile/matfile.h"
#include "tests/support/cli_run.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;
using testsupport::runCli;

// Each test gets a fresh folder named after the process id, created in SetUp and removed in
// TearDown.
class CliMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelmodex_cli_messages_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Single-quotes a path so the shell passes it as one argument.
    static std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
    // The shipped front damper, with 'counter' set when counter > 0.
    fs::path damper(double counter) {
        // Only the twelve set-up variables are read from the shipped front damper and rewritten,
        // so the copy differs from the original only by the 'counter' added below.
        auto vars = datafile::readVariablesInOrder(
            fs::path(KELMODEX_SOURCE_DATA) / "data" / "damper_front.mat",
            {"cvalvevalue", "cspringvalue", "cbleedvalue", "chighvalue", "rvalvevalue",
             "rspringvalue", "rbleedvalue", "rhighvalue", "mrstr", "internalstr", "externalstr",
             "pistonstr"});
        if (counter > 0) vars.emplace_back("counter", Value::number(counter));
        // The file name comes from the integer counter, so the files for 0, 5 and 15 are kept
        // apart.
        const fs::path file = dir_ / ("counter" + std::to_string(int(counter)) + ".mat");
        datafile::writeVariables(file, vars);
        return file;
    }

    fs::path dir_;
};

TEST_F(CliMessages, APathThatIsNotAFileOrFolderSaysWhatItIs) {
    const fs::path fifo = dir_ / "pipe.mat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path plain = dir_ / "plain.txt";
    // A valid data file under a .txt name; it is passed where a folder is expected.
    datafile::writeVariables(plain, {{"a", Value::number(1)}});
    const std::string data = " --data " + q(KELMODEX_SOURCE_DATA);
    const std::string tail = " --units si --format full";
    // Each path that is not what the command needs is reported by its kind: a folder, a pipe, a
    // device, a missing file, or a file given as --data.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"curve --damper " + q(dir_) + data + tail, q(dir_) + " is a folder"},
        {"curve --damper " + q(fifo) + data + tail,
         q(fifo) + " is not a regular file (it is a pipe)"},
        {"curve --damper /dev/null" + data + tail,
         "'/dev/null' is not a regular file (it is a device)"},
        {"curve --damper " + q(dir_ / "absent.mat") + data + tail, "absent.mat' not found"},
        {"curve --damper " + q(plain) + " --data " + q(plain) + tail,
         q(plain) + " is a file, not a folder"},
        {"check-data " + q(plain), q(plain) + " is a file, not a folder"},
    };
    for (const auto& [args, expect] : cases) {
        SCOPED_TRACE(args);
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
    }
}

TEST_F(CliMessages, ACounterPastTheLastSlotSaysWhyNoCurveCame) {
    const std::string args = " --data " + q(KELMODEX_SOURCE_DATA) + " --units si --format full";
    // A counter of 15 is past the 14 curve slots, so no curve comes out; the message gives the
    // value and the slot count and mentions the overlay warning.
    const auto full = runCli("curve --damper " + q(damper(15)) + args);
    EXPECT_NE(full.status, 0);
    EXPECT_TRUE(full.out.empty()) << full.out;
    for (const char* part :
         {"'counter' to 15", "all 14 curve slots are in use", "overlay warning"}) {
        EXPECT_NE(full.err.find(part), std::string::npos) << full.err;
    }
    // A third damper with the same counter is refused for the same reason.
    const auto third = runCli("third --damper " + q(damper(0)) + " --third " + q(damper(15)) +
                              " --data " + q(KELMODEX_SOURCE_DATA) + " --units si");
    EXPECT_NE(third.status, 0);
    EXPECT_NE(third.err.find("all 14 curve slots are in use"), std::string::npos) << third.err;

    // A counter within the slots only moves the curve: the same samples.
    const auto plain = runCli("curve --damper " + q(damper(0)) + args);
    const auto moved = runCli("curve --damper " + q(damper(5)) + args);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(moved.status, 0) << moved.err;
    // A counter of 5 is within the slots, so the output matches the damper with no counter
    // exactly.
    EXPECT_EQ(moved.out, plain.out);
}

}  // namespace
}  // namespace kelmodex
