// Where the picture tests write their PNGs: $KELMODEX_SHOT_DIR when it is set (the folder the
// documentation's screenshots are taken from), else a folder of the running test under
// kelmodex-shots-<process id> in the system's temporary folder, so that test programs and
// builds running side by side never write over each other's pictures. That folder is
// removed when the test program ends with every test passed, and kept for a look otherwise.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelmodex::testing {

inline std::filesystem::path processShotRoot() {
    return std::filesystem::temp_directory_path() /
           ("kelmodex-shots-" + std::to_string(::getpid()));
}

// Removes this process's picture folders at exit when every test passed.
struct ShotRootCleanup {
    ~ShotRootCleanup() {
        const ::testing::UnitTest* u = ::testing::UnitTest::GetInstance();
        if (u && u->Passed()) {
            std::error_code ec;
            std::filesystem::remove_all(processShotRoot(), ec);
        }
    }
};

inline std::filesystem::path shotDir() {
    if (const char* dir = std::getenv("KELMODEX_SHOT_DIR")) {
        std::filesystem::path p(dir);
        std::filesystem::create_directories(p);
        return p;
    }
    static ShotRootCleanup cleanup;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name) {
        if (c == '/') c = '_';  // parameterised test names
    }
    std::filesystem::path p = processShotRoot() / name;
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace kelmodex::testing
