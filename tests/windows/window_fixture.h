// Shared by the window tests: the generated resource folder.
#pragma once

#include <filesystem>

#include "datagen/window_resources.h"
#include "tests/support/folders.h"

namespace kelmodex::testing {

// The window resources and logos as the generator writes them, made once per run.
inline const std::filesystem::path& generatedResources() {
    static const ScratchFolder folder("windows-generated");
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
