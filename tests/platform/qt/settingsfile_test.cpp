// The settings file is opened only when it is a regular file: a FIFO or a
// device in its place must not block the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/qt/settingsfile.h"
#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFile, OnlyARegularFileOrNoneIsUsable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = dir.path().toStdString();
    std::ofstream(base / "regular.conf") << "[General]\nx=1\n";
    ASSERT_EQ(mkfifo((base / "fifo.conf").c_str(), 0600), 0);
    fs::create_directory(base / "folder.conf");
    fs::create_symlink(base / "fifo.conf", base / "link-to-fifo.conf");
    fs::create_symlink(base / "regular.conf", base / "link-to-regular.conf");
    struct Case {
        fs::path file;
        const char* problem;  // nullptr: usable
    };
    const Case cases[] = {
        {base / "regular.conf", nullptr},
        {base / "missing.conf", nullptr},
        {base / "link-to-regular.conf", nullptr},
        {base / "fifo.conf", "FIFO"},
        {base / "link-to-fifo.conf", "FIFO"},
        {base / "folder.conf", "folder"},
        {"/dev/null", "device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto problem = settingsFileProblem(c.file);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_NE(problem->find(c.file.string()), std::string::npos) << *problem;
        EXPECT_NE(problem->find("remove it"), std::string::npos) << *problem;
    }
}

// Reading and writing a setting with a FIFO as the settings file returns at
// once, says so on stderr, and leaves the FIFO as it is. Were the FIFO opened,
// the read would wait for a writer: a guard thread plays that writer after a
// few seconds, so that a regression fails by its time instead of hanging.
TEST(SettingsFile, AFifoInItsPlaceIsNotOpened) {
    application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCoreApplication::setOrganizationName("kelmodex");
    QCoreApplication::setApplicationName("kelmodex");
    const fs::path file = settingsFilePath();
    EXPECT_EQ(file, fs::path(dir.path().toStdString()) / "kelmodex" / "kelmodex.conf");
    fs::create_directories(file.parent_path());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

    std::atomic<bool> done{false};
    std::thread guard([&] {
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (!done) {  // release a reader blocked on the FIFO
            const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    graphics::Graphics model;
    QtView view(model);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const auto value = view.services().readSetting("curvenumbers/si/columns");
    view.services().writeSetting("curvenumbers/si/columns", "1,2,3");
    const auto again = view.services().readSetting("curvenumbers/si/columns");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string err = testing::internal::GetCapturedStderr();
    done = true;
    guard.join();

    EXPECT_LT(seconds, 2.0);
    EXPECT_FALSE(value);
    EXPECT_FALSE(again);
    EXPECT_TRUE(fs::is_fifo(file));
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_NE(err.find("FIFO"), std::string::npos) << err;
    // One line, not one per read.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // A regular file in its place works again.
    fs::remove(file);
    view.services().writeSetting("curvenumbers/si/columns", "1,2,3");
    EXPECT_EQ(view.services().readSetting("curvenumbers/si/columns"), "1,2,3");
    EXPECT_TRUE(fs::is_regular_file(file));

    if (oldHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldHome);
}

}  // namespace
}  // namespace kelmodex::qtui::test
