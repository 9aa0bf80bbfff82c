// Scratch folders of the tests: an empty one, and a working folder for the
// program that holds the shipped data files, so that exports and saves never
// touch the committed files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kelmodex::testing {

// A fresh empty folder "kelmodex-<name>-<process id>" under the system's
// temporary folder, removed again on destruction (even after a test took the
// write permission away).
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                ("kelmodex-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A scratch working folder named after the running test: every shipped data
// file linked in, and a curve-file folder data/ of its own with an empty
// export.txt.
class WorkingFolder {
  public:
    WorkingFolder() : folder_(testName()) {
        std::filesystem::create_directories(curveFolder());
        for (const auto& e : std::filesystem::directory_iterator(KELMODEX_SOURCE_DATA)) {
            if (e.is_regular_file()) {
                std::filesystem::create_symlink(e.path(), root() / e.path().filename());
            }
        }
        std::ofstream(curveFolder() / "export.txt", std::ios::binary);
    }
    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path curveFolder() const { return root() / "data"; }

  private:
    static std::string testName() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("files-") + (info ? info->test_suite_name() : "x") + "-" +
               (info ? info->name() : "x");
    }
    ScratchFolder folder_;
};

}  // namespace kelmodex::testing
