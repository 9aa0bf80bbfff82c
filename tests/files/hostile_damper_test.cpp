// Damper files and their folder as a careless or hostile user leaves them: a
// read-only file to save over, texts with line breaks, an export.txt that is a
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cstdio>
#include <functional>

#include "platform/datafile/matfile.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using datafile::NamedValues;
using datafile::Value;
using testing::errorOf;
using testing::readFileBytes;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// The set-up the program starts with, as Save writes it.
NamedValues startupSetup() {
    return {{"cvalvevalue", Value::number(3)},  {"cspringvalue", Value()},
            {"cbleedvalue", Value::number(11)}, {"chighvalue", Value::number(21)},
            {"rvalvevalue", Value::number(2)},  {"rspringvalue", Value()},
            {"rbleedvalue", Value::number(6)},  {"rhighvalue", Value::number(1)},
            {"mrstr", Value::text("1.5 ")},     {"internalstr", Value::text("0")},
            {"externalstr", Value::text("14")}, {"pistonstr", Value::text("46")}};
}

class HostileDamper : public ::testing::Test, public testing::FilesSession {
  protected:
    fs::path write(const std::string& name, const NamedValues& vars) {
        const fs::path p = scratch.curveFolder() / name;
        datafile::writeVariables(p, vars);
        return p;
    }
    std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const char* tag : {"motionratio", "internalshaft", "externalshaft", "piston"}) {
            out.push_back(control(tag).string);
        }
        return out;
    }

    // Runs body as a user who is not root: as nobody in a child process when the
    // tests run as root (root writes any file whatever its mode), else directly.
    // body returns "" when its checks hold, else what failed.
    void asOrdinaryUser(const std::function<std::string()>& body) {
        if (::geteuid() != 0) {
            const std::string failed = body();
            EXPECT_EQ(failed, "");
            return;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                std::fprintf(stderr, "cannot become nobody\n");
                ::_exit(2);
            }
            const std::string failed = body();
            if (!failed.empty()) std::fprintf(stderr, "as nobody: %s\n", failed.c_str());
            ::_exit(failed.empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
    }
};

// The save dialog only asks "replace?"; Save then refuses a file the user may
// not write instead of putting a new file of the user's own in its place.
TEST_F(HostileDamper, SaveRefusesAReadOnlyFileAndLeavesIt) {
    // A folder everyone may write to, so that only the file's own mode stands in the way.
    const fs::path folder = scratch.curveFolder() / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    fs::permissions(scratch.root(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    fs::permissions(scratch.curveFolder(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    const fs::path locked = folder / "locked.mat";
    datafile::writeVariables(locked, {{"cvalvevalue", Value::number(1)}, {"cspringvalue", Value()},
                                      {"chighvalue", Value::number(1)}, {"rvalvevalue", Value::number(1)},
                                      {"rspringvalue", Value()}, {"rbleedvalue", Value::number(1)},
                                      {"rhighvalue", Value::number(1)}, {"internalstr", Value::text("0")},
                                      {"externalstr", Value::text("14")}, {"pistonstr", Value::text("46")},
                                      {"kept", Value::text("as it was")}});
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = readFileBytes(locked);

    asOrdinaryUser([&]() -> std::string {
        willSave(locked);
        std::string message;
        try {
            run("save");
            return "saving over the read-only file worked";
        } catch (const Error& e) {
            message = e.what();
        }
        if (message.find("'" + locked.string() + "' is read-only; nothing was saved") ==
            std::string::npos) {
            return "the message was: " + message;
        }
        if (readFileBytes(locked) != before) return "the read-only file changed";
        if (modeOf(locked) != 0444) return "the read-only file's mode changed";
        if (app.state.mrstr != "") return "the globals changed";
        // The same user may save a new file there: only the file's mode refused it.
        willSave(folder / "new.mat");
        try {
            run("save");
        } catch (const Error& e) {
            return std::string("a new file could not be saved: ") + e.what();
        }
        return datafile::readAllVariables(folder / "new.mat").size() == 12
                   ? ""
                   : "the new file lacks the set-up";
    });
    EXPECT_TRUE(readFileBytes(locked) == before);
    EXPECT_EQ(modeOf(locked), 0444u);
}

TEST_F(HostileDamper, SaveOverAWritableFileKeepsItsMode) {
    for (const unsigned mode : {0600u, 0640u, 0664u}) {
        SCOPED_TRACE(mode);
        const fs::path file = write(
            "shared.mat", {{"cvalvevalue", Value::number(1)}, {"cspringvalue", Value()},
                           {"chighvalue", Value::number(1)}, {"rvalvevalue", Value::number(1)},
                           {"rspringvalue", Value()}, {"rbleedvalue", Value::number(1)},
                           {"rhighvalue", Value::number(1)}, {"internalstr", Value::text("0")},
                           {"externalstr", Value::text("14")}, {"pistonstr", Value::text("46")},
                           {"old", Value::number(1)}});
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        willSave(file);
        run("save");
        EXPECT_EQ(modeOf(file), mode);
        const auto all = datafile::readAllVariables(file);
        EXPECT_EQ(all.size(), 12u);
        EXPECT_FALSE(all.count("old"));
    }
}

// A line break in a box's text came through Load, Plot and Export # as a block
// of 27 lines instead of 24.
// A damper file that is a pipe or leads to a device is refused at once: Load neither waits for
// a writer nor reads a device that never ends, and the set-up stays.
TEST_F(HostileDamper, LoadRefusesAPipeOrADeviceAtOnce) {
    const fs::path dir = scratch.curveFolder();
    ASSERT_EQ(::mkfifo((dir / "pipe.mat").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zeros.mat");
    const std::vector<std::string> before = boxes();
    for (const char* name : {"pipe.mat", "zeros.mat"}) {
        SCOPED_TRACE(name);
        willOpen(dir / name);
        const std::string message = errorOf([&] { run("load"); });
        EXPECT_NE(message.find("'" + (dir / name).string() + "': it is not a regular file"),
                  std::string::npos)
            << message;
        EXPECT_EQ(boxes(), before);
    }
}

TEST_F(HostileDamper, LoadRefusesControlCharactersInTexts) {
    struct Case {
        const char* what;
        std::string name;
        Value value;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {"line breaks",
         "pistonstr",
         Value::text("40\n\n\n"),
         {"'pistonstr'", "a line break after \"40\""}},
        {"a tab", "mrstr", Value::text("1.5\t"), {"'mrstr'", "a tab after \"1.5\""}},
        {"a carriage return first",
         "internalstr",
         Value::text("\r6"),
         {"'internalstr'", "a carriage return at its start"}},
        {"a C1 control (NEL)",
         "externalstr",
         Value::text("14\xC2\x85"),
         {"'externalstr'", "U+0085"}},
        {"a global's text", "curveID1", Value::text("1  Comp\n"), {"'curveID1'", "a line break"}},
        {"the export folder", "directory", Value::text("/tmp/\x1b[2J"), {"'directory'", "U+001B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamedValues vars = startupSetup();
        bool replaced = false;
        for (auto& [name, value] : vars) {
            if (name == c.name) {
                value = c.value;
                replaced = true;
            }
        }
        if (!replaced) vars.emplace_back(c.name, c.value);
        const fs::path file = write("lines.mat", vars);
        control("piston").string = "unchanged";
        const std::vector<std::string> shown = boxes();
        const core::State before = app.state;
        willOpen(file);
        const std::string message = errorOf([&] { run("load"); });
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        for (const auto& part : c.says) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        EXPECT_NE(message.find("Nothing was loaded"), std::string::npos) << message;
        EXPECT_EQ(boxes(), shown);
        EXPECT_EQ(app.state.mrstr, before.mrstr);
        EXPECT_EQ(app.state.curveID1, before.curveID1);
        EXPECT_EQ(app.state.directory.find('\x1b'), std::string::npos);  // the dialog's folder
    }
    // Characters that are not ASCII are no control characters.
    NamedValues vars = startupSetup();
    vars.back().second = Value::text("\xC3\x98 46");
    willOpen(write("fine.mat", vars));
    run("load");
    EXPECT_EQ(control("piston").string, "\xC3\x98 46");
}

TEST_F(HostileDamper, ExportIntoAFolderNamedExportTxtSaysItIsAFolder) {
    run("view");
    const fs::path exportFile = scratch.curveFolder() / "export.txt";
    fs::remove(exportFile);
    fs::create_directory(exportFile);
    control("plotindex").string = "1";
    const std::string message = errorOf([&] { run("export"); });
    EXPECT_NE(message.find("'" + exportFile.string() + "' is a folder"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("does not exist"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(exportFile));
}

}  // namespace
}  // namespace kelmodex
