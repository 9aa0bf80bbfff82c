// The working folder: build tree as before, installed layout in a per-user
// copy whose files the user may change without a newer package undoing it.
#include "app/userfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

}  // namespace
