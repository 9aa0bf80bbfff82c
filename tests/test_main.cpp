// Test entry: defaults Qt to the offscreen platform so no display is needed, and keeps
// the program's remembered settings in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string settingsFolder;
void removeSettingsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(settingsFolder, ec);
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QSettings reads and writes below XDG_CONFIG_HOME: never the user's own.
    char folder[] = "/tmp/kelmodex-test-settings-XXXXXX";
    if (mkdtemp(folder)) {
        settingsFolder = folder;
        setenv("XDG_CONFIG_HOME", folder, 1);
        std::atexit(removeSettingsFolder);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
