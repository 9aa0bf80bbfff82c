// The tests' scripted services fail a test over every error message it did not
// expect, and only over those.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/checked_services.h"

namespace kelmodex {
namespace {

using testing::CheckedServices;

// Each block's services go at its closing brace, where the check runs.
TEST(CheckedServices, AMessageNobodyExpectedFailsTheTestQuotingIt) {
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.showError("The limit box \"xmax\" holds \"abc\", not a number.");
        },
        "Unexpected error message shown:\n  \"The limit box \"xmax\" holds \"abc\", not a number.\"");
    // One failure for each message not accounted for: the expected one is not among them.
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.expectError("first");
            s.showError("the first message");
            s.showError("the second message");
        },
        "\"the second message\"");
    // A message that was taken before a later one is not accounted for by that take.
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.showError("taken");
            s.takeErrors();
            s.showError("shown after the take");
        },
        "\"shown after the take\"");
}

TEST(CheckedServices, AnExpectedMessageThatIsNotShownFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.expectError("was not loaded");
        },
        "containing \"was not loaded\" was expected but not shown; no error message was shown.");
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.expectError("was not loaded");
            s.showError("Nothing to copy: plot a curve first.");
            s.takeErrors();
        },
        "the messages shown:\n  \"Nothing to copy: plot a curve first.\"");
}

TEST(CheckedServices, TakeErrorWantsExactlyOneMessage) {
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            EXPECT_EQ(s.takeError(), "");
        },
        "Expected one error message, 0 were shown");
    EXPECT_NONFATAL_FAILURE(
        {
            CheckedServices s;
            s.showError("one");
            s.showError("two");
            EXPECT_EQ(s.takeError(), "two");
        },
        "Expected one error message, 2 were shown\n  \"one\"\n  \"two\"");
}

// The ways a test accounts for what it provoked; the services still count as before.
TEST(CheckedServices, MessagesExpectedOrTakenPass) {
    {
        CheckedServices s;  // nothing shown, nothing expected
    }
    {
        CheckedServices s;
        s.expectError("valve library");  // declared before the message
        s.showError("The valve library holds 2 valves but 1 name.");
        s.showError("The valve library was not loaded.");  // every match is accounted for
    }
    {
        CheckedServices s;
        s.showError("Piston diameter 12 must be larger than the external shaft 12");
        s.expectError("Piston diameter 12");  // or after it
    }
    {
        CheckedServices s;
        s.showError("a");
        s.showError("b");
        EXPECT_EQ(s.takeErrors(), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(s.takeErrors().empty());
        s.showError("c");
        EXPECT_EQ(s.takeError(), "c");
        EXPECT_EQ(s.errors, 3);
        EXPECT_EQ(s.lastError, "c");
    }
}

// A test that built plain ScriptedServices would again pass over messages nobody read.
TEST(CheckedServices, NoTestStartsTheProgramOnUncheckedServices) {
    namespace fs = std::filesystem;
    const fs::path tests = fs::path(KELMODEX_SOURCE_ROOT) / "tests";
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(tests)) {
        const fs::path& file = entry.path();
        if (file.extension() != ".cpp" && file.extension() != ".h") continue;
        const std::string name = file.filename().string();
        if (name == "checked_services.h" || name == "checked_services_test.cpp") continue;
        std::ifstream in(file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (line.find("ScriptedServices") != std::string::npos) {
                found += "\n  " + fs::relative(file, tests).string() + ":" + std::to_string(n) +
                         ": " + line;
            }
        }
    }
    EXPECT_TRUE(found.empty()) << "Use testing::CheckedServices (tests/support/checked_services.h) "
                                  "instead of graphics::ScriptedServices:"
                               << found;
}

}  // namespace
}  // namespace kelmodex
