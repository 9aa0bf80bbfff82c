// The working folder: build tree as before, installed layout in a per-user
// copy whose files the user may change without a newer package undoing it.
#include "app/userfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>

#include "platform/error.h"
#include "tests/support/folders.h"

namespace fs = std::filesystem;
using kelmodex::app::chooseWorkingFolder;
using kelmodex::app::syncUserFolder;
using kelmodex::testing::ScratchFolder;

namespace {

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
}

std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
  public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// An install prefix with read-only data files (as the package installs them)
// and an empty per-user folder.
struct Installed {
    ScratchFolder root{"userfolder"};
    fs::path share = root.path() / "usr" / "share" / "kelmodex";
    fs::path exe = root.path() / "usr" / "bin" / "kelmodex";
    fs::path user = root.path() / "home" / ".local" / "share" / "kelmodex";

    Installed() {
        write(share / "kelmodex_interface_v22.mat", "interface v1");
        write(share / "kelmodex_matrix_2008_v22.mat", "matrix v1");
        write(share / "data" / "export.txt", "");
        write(exe, "");
        readOnly();
    }
    void readOnly() {
        for (const auto& e : fs::recursive_directory_iterator(share)) {
            if (e.is_regular_file()) {
                fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read |
                                              fs::perms::others_read);
            }
        }
    }
    // A newer package: every installed file's content changes.
    void upgrade() {
        for (const auto& e : fs::recursive_directory_iterator(share)) {
            if (!e.is_regular_file()) continue;
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
            write(e.path(), read(e.path()) + " v2");
        }
        readOnly();
    }
};

TEST(UserFolder, FirstStartCopiesEveryDataFileWritable) {
    Installed in;
    const auto report = syncUserFolder(in.share, in.user);
    EXPECT_EQ(report.copied.size(), 3u);
    EXPECT_EQ(read(in.user / "kelmodex_interface_v22.mat"), "interface v1");
    ASSERT_TRUE(fs::is_regular_file(in.user / "data" / "export.txt"));
    // Export appends to the copy: it must be writable although the installed file is not.
    EXPECT_NE(fs::status(in.user / "data" / "export.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(in.user / kelmodex::app::kManifestName));
    // A second start with the same package changes nothing.
    const auto again = syncUserFolder(in.share, in.user);
    EXPECT_TRUE(again.copied.empty() && again.replaced.empty() && again.kept.empty());
}

TEST(UserFolder, NewerPackageReplacesOnlyWhatTheUserLeftAlone) {
    Installed in;
    syncUserFolder(in.share, in.user);
    write(in.user / "data" / "export.txt", "the user's exported block\n");  // changed by Export #
    write(in.user / "data" / "my_damper.mat", "the user's own");            // never installed
    fs::remove(in.user / "kelmodex_matrix_2008_v22.mat");                   // removed by the user
    in.upgrade();

    const auto report = syncUserFolder(in.share, in.user);
    EXPECT_EQ(read(in.user / "kelmodex_interface_v22.mat"), "interface v1 v2");  // replaced
    EXPECT_EQ(read(in.user / "kelmodex_matrix_2008_v22.mat"), "matrix v1 v2");  // restored
    EXPECT_EQ(read(in.user / "data" / "export.txt"), "the user's exported block\n");  // kept
    EXPECT_EQ(read(in.user / "data" / "my_damper.mat"), "the user's own");
    EXPECT_EQ(report.replaced, std::vector<std::string>{"kelmodex_interface_v22.mat"});
    EXPECT_EQ(report.kept, std::vector<std::string>{"data/export.txt"});

    // The kept file stays the user's through later starts, and once the user
    // puts the shipped content back, a still newer package replaces it again.
    EXPECT_EQ(syncUserFolder(in.share, in.user).kept,
              std::vector<std::string>{"data/export.txt"});
    EXPECT_EQ(read(in.user / "data" / "export.txt"), "the user's exported block\n");
}

TEST(UserFolder, WorkingFolderByWhereTheProgramRuns) {
    Installed in;
    ScratchFolder elsewhere("userfolder-cwd");
    ScratchFolder buildTree("userfolder-build");
    write(buildTree.path() / "data" / "kelmodex_interface_v22.mat", "x");
    const fs::path home = in.root.path() / "home";

    struct Case {
        const char* what;
        fs::path current, exe;
        std::optional<std::string> xdg;
        fs::path expected;
    } cases[] = {
        {"started in a folder with the data files", in.share, in.exe, std::nullopt, in.share},
        {"a build tree: the data folder beside the executable", elsewhere.path(),
         buildTree.path() / "kelmodex", std::nullopt, buildTree.path() / "data"},
        {"installed, XDG_DATA_HOME unset", elsewhere.path(), in.exe, std::nullopt, in.user},
        {"installed, XDG_DATA_HOME relative (ignored)", elsewhere.path(), in.exe,
         std::string("relative/dir"), in.user},
        {"installed, XDG_DATA_HOME set", elsewhere.path(), in.exe,
         (in.root.path() / "xdg").string(), in.root.path() / "xdg" / "kelmodex"},
        {"no data anywhere", elsewhere.path(), elsewhere.path() / "kelmodex", std::nullopt,
         fs::path()},
    };
    EnvVar homeVar("HOME", home.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvVar xdgVar("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(chooseWorkingFolder(c.current, c.exe), c.expected);
        if (c.expected.filename() == "kelmodex") {
            EXPECT_TRUE(kelmodex::app::holdsDataFiles(c.expected));
        }
    }
}

TEST(UserFolder, AFolderThatCannotBeMadeIsReportedByName) {
    Installed in;
    // A file where the folder's parent should be: no one can make the folder.
    const fs::path blocker = in.root.path() / "home" / "not-a-folder";
    write(blocker, "");
    try {
        syncUserFolder(in.share, blocker / "kelmodex");
        FAIL() << "no error";
    } catch (const kelmodex::Error& e) {
        EXPECT_NE(std::string(e.what()).find((blocker / "kelmodex").string()), std::string::npos)
            << e.what();
    }
}

// Every name in the folder (recursively) that a copy or a list write leaves while it works.
std::vector<std::string> temporaryNames(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".kelmodex-new") != std::string::npos ||
            name == std::string(kelmodex::app::kManifestName) + ".new") {
            found.push_back(e.path().string());
        }
    }
    return found;
}

// The message of the kelmodex::Error that f throws when run as a user without privileges
// (root ignores permission bits, so as root f runs in a child process as nobody); "" when f
// throws none.
std::string messageAsUnprivileged(const std::function<void()>& f) {
    auto messageOf = [&]() -> std::string {
        try {
            f();
        } catch (const kelmodex::Error& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("not a kelmodex::Error: ") + e.what();
        }
        return "";
    };
    if (::geteuid() != 0) return messageOf();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string m = "could not become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            m = messageOf();
        }
        for (std::size_t at = 0; at < m.size();) {
            const ssize_t n = ::write(fds[1], m.data() + at, m.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string m;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) m.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return m;
}

// A copy, the list of copies and the temporary names of both are never written through a
// symbolic link planted in the per-user folder: the file elsewhere keeps its bytes, and the
// user folder holds regular files.
TEST(UserFolder, PlantedLinksAreReplacedNeverWrittenThrough) {
    const struct {
        const char* planted;  // relative to the user folder
        bool upgradeFirst;    // planted after a first start, then a newer package comes
    } cases[] = {
        {"kelmodex_interface_v22.mat.kelmodex-new", false},
        {"data/export.txt.kelmodex-new", false},
        {".kelmodex-copied.new", false},
        {"kelmodex_interface_v22.mat.kelmodex-new", true},
        {".kelmodex-copied.new", true},
        {"kelmodex_interface_v22.mat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.planted) + (c.upgradeFirst ? " (upgrade)" : " (first start)"));
        Installed in;
        const fs::path elsewhere = in.root.path() / "elsewhere.txt";
        write(elsewhere, "someone else's file");
        if (c.upgradeFirst) {
            syncUserFolder(in.share, in.user);
            in.upgrade();
        }
        fs::create_directories((in.user / c.planted).parent_path());
        fs::remove(in.user / c.planted);
        fs::create_symlink(elsewhere, in.user / c.planted);

        syncUserFolder(in.share, in.user);
        EXPECT_EQ(read(elsewhere), "someone else's file");
        EXPECT_TRUE(temporaryNames(in.user).empty());
        for (const char* name : {"kelmodex_matrix_2008_v22.mat", ".kelmodex-copied"}) {
            EXPECT_FALSE(fs::is_symlink(in.user / name)) << name;
            EXPECT_TRUE(fs::is_regular_file(in.user / name)) << name;
        }
        if (std::string(c.planted) == "kelmodex_interface_v22.mat") {
            // The user's link to their own file stays theirs.
            EXPECT_TRUE(fs::is_symlink(in.user / c.planted));
        } else {
            EXPECT_FALSE(fs::is_symlink(in.user / "kelmodex_interface_v22.mat"));
            EXPECT_EQ(read(in.user / "kelmodex_interface_v22.mat"),
                      c.upgradeFirst ? "interface v1 v2" : "interface v1");
        }
    }

    // A folder of the copy that is a link leads nowhere outside: the copy is refused.
    Installed in;
    const fs::path outside = in.root.path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(in.user);
    fs::create_directory_symlink(outside, in.user / "data");
    std::string message;
    try {
        syncUserFolder(in.share, in.user);
    } catch (const kelmodex::Error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("a symbolic link or a file stands where"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(outside));
}

// The package may ship one file under two names (a link); the copy is a regular file of the
// user's. A pipe or a device link in the installed folder is no data file and is passed over.
TEST(UserFolder, AnInstalledLinkIsCopiedAsItsFileAndAPipeIsPassedOver) {
    Installed in;
    fs::create_symlink("export.txt", in.share / "data" / "alias.txt");
    ASSERT_EQ(::mkfifo((in.share / "data" / "pipe.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", in.share / "data" / "zeros.txt");
    const auto report = syncUserFolder(in.share, in.user);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(in.user / "data" / "alias.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(in.user / "data" / "pipe.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(in.user / "data" / "zeros.txt")));
    EXPECT_EQ(report.copied.size(), 4u);  // three data files and the link
}

// A list of copies that is a pipe or a link to a device is not read (start-up would wait on
// the pipe, or read zeros until memory runs out), and neither is a copied file that became one.
TEST(UserFolder, PipesAndDevicesInTheFolderAreNeverWaitedOn) {
    const struct {
        const char* what;
        const char* name;
        bool fifo;  // else a link to /dev/zero
    } cases[] = {
        {"list of copies, a pipe", ".kelmodex-copied", true},
        {"list of copies, a link to /dev/zero", ".kelmodex-copied", false},
        {"a copied file, now a pipe", "kelmodex_matrix_2008_v22.mat", true},
        {"a copied file, now a link to /dev/zero", "kelmodex_matrix_2008_v22.mat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installed in;
        syncUserFolder(in.share, in.user);
        in.upgrade();
        const fs::path p = in.user / c.name;
        fs::remove(p);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", p);
        }
        auto done = std::async(std::launch::async, [&] { return syncUserFolder(in.share, in.user); });
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the waiting open go on, so that the test can end.
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "the start waited on " << p;
            done.wait();
            continue;
        }
        const kelmodex::app::SyncReport report = done.get();
        if (std::string(c.name) == ".kelmodex-copied") {
            // Without a list every copy counts as the user's: none is replaced, the list is new.
            EXPECT_TRUE(report.replaced.empty());
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p)));
        } else {
            EXPECT_EQ(report.kept, std::vector<std::string>{c.name});
        }
    }
}

TEST(UserFolder, FailuresSayWhatToDoAndLeaveNoTemporaryFile) {
    {
        SCOPED_TRACE("the list of copies is a folder");
        Installed in;
        fs::create_directories(in.user / kelmodex::app::kManifestName);
        std::string message;
        try {
            syncUserFolder(in.share, in.user);
        } catch (const kelmodex::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("a folder has that name. Remove or rename that folder"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find((in.user / kelmodex::app::kManifestName).string()),
                  std::string::npos);
        EXPECT_TRUE(temporaryNames(in.user).empty());
    }
    {
        SCOPED_TRACE("a copy fails part-way through the start");
        Installed in;
        write(in.user / "data", "a file where the folder should be");
        std::string message;
        try {
            syncUserFolder(in.share, in.user);
        } catch (const kelmodex::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("Cannot copy the data file '" + (in.share / "data" / "export.txt").string()),
                  std::string::npos)
            << message;
        EXPECT_TRUE(temporaryNames(in.user).empty());
        // The copies made before the failure are listed: once the user clears the way, a
        // newer package replaces them as copies, not as the user's own files.
        fs::remove(in.user / "data");
        syncUserFolder(in.share, in.user);
        in.upgrade();
        const auto report = syncUserFolder(in.share, in.user);
        EXPECT_EQ(report.replaced.size(), 3u);
        EXPECT_TRUE(report.kept.empty());
        EXPECT_EQ(read(in.user / "kelmodex_matrix_2008_v22.mat"), "matrix v1 v2");
    }
    {
        SCOPED_TRACE("an installed folder that cannot be read");
        Installed in;
        fs::create_directories(in.user);
        fs::permissions(in.user, fs::perms::all);
        fs::permissions(in.share / "data", fs::perms::none);
        const std::string message =
            messageAsUnprivileged([&] { syncUserFolder(in.share, in.user); });
        fs::permissions(in.share / "data", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        EXPECT_NE(message.find("Cannot read the installed data folder '" + in.share.string() +
                               "': Permission denied. Reinstall the program"),
                  std::string::npos)
            << message;
        EXPECT_TRUE(temporaryNames(in.user).empty());
    }
    {
        SCOPED_TRACE("a per-user folder below a folder that cannot be entered");
        Installed in;
        const fs::path locked = in.root.path() / "locked";
        fs::create_directories(locked / "xdg");
        fs::permissions(locked, fs::perms::none);
        const std::string message =
            messageAsUnprivileged([&] { syncUserFolder(in.share, locked / "xdg" / "kelmodex"); });
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(message.find("filesystem error"), std::string::npos) << message;
        EXPECT_NE(message.find("Cannot make the working folder '" +
                               (locked / "xdg" / "kelmodex").string() + "' (Permission denied)"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("Check that '" + locked.string() +
                               "' is a folder you can write, or set XDG_DATA_HOME"),
                  std::string::npos)
            << message;
    }
}

// A relative HOME or XDG_DATA_HOME is no folder (it would move with the folder the program is
// started in); with no absolute one the installed program says what to set.
TEST(UserFolder, WithoutAnAbsoluteHomeOrDataHomeTheStartSaysWhatToSet) {
    Installed in;
    ScratchFolder elsewhere("userfolder-relative");
    const struct {
        std::optional<std::string> home, xdg;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {std::string("relative/home"), std::nullopt},
        {std::string("relative/home"), std::string("relative/data")},
        {std::string(""), std::string("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("HOME=" + c.home.value_or("(unset)") + " XDG_DATA_HOME=" +
                     c.xdg.value_or("(unset)"));
        EnvVar homeVar("HOME", c.home);
        EnvVar xdgVar("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(kelmodex::app::userFolder(), fs::path());
        std::string message;
        try {
            chooseWorkingFolder(elsewhere.path(), in.exe);
        } catch (const kelmodex::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("Neither XDG_DATA_HOME nor HOME names an absolute folder"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("Set HOME"), std::string::npos) << message;
    }
}

}  // namespace
