// Where the picture tests write their PNGs: $KELMODEX_SHOT_DIR when it is
// set, else a folder under the system's temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace kelmodex::testing {

inline std::filesystem::path shotDir() {
    const char* dir = std::getenv("KELMODEX_SHOT_DIR");
    std::filesystem::path p =
        dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "kelmodex-shots";
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace kelmodex::testing
