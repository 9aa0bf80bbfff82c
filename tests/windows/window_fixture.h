// Shared by the window tests: the generated resource folder and scratch folders.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "datagen/window_resources.h"

namespace kelmodex::testing {

// A fresh empty folder under the system's temporary folder, removed again on destruction.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                ("kelmodex-windows-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The window resources and logos as the generator writes them, made once per run.
inline const std::filesystem::path& generatedResources() {
    static const ScratchFolder folder("generated");
    static const bool written = [] {
        datagen::writeWindowResources(folder.path());
        return true;
    }();
    (void)written;
    return folder.path();
}

// A copy of the generated folder that a test may change.
inline void copyGenerated(const std::filesystem::path& to) {
    for (const auto& entry : std::filesystem::directory_iterator(generatedResources())) {
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace kelmodex::testing
