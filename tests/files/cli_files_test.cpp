// kelmodex-cli dyno and load: the numbers "roehrig" draws, the set-up a
// damper file holds, and the same refusals as the program with exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/datafile/matfile.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;

// Outcome of one kelmodex-cli run: status is the exit code, or -1 when the child did not exit
// normally; out is everything written to standard output and err everything written to standard
// error.
struct Result {
    int status;
    std::string out;
    std::string err;
};

class FilesCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrently running test binaries apart, and
        // remove_all first clears anything a previous run with the same id left behind.
        dir_ = fs::temp_directory_path() / ("kelmodex_files_cli_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool through the shell, so args is pasted in unquoted and callers must single-quote
    // paths themselves; standard output comes through the pipe, standard error goes to a file in
    // dir_.
    Result run(const std::string& args) {
        const fs::path errFile = dir_ / "stderr";
        const std::string cmd =
            "'" + std::string(KELMODEX_CLI) + "' " + args + " 2>'" + errFile.string() + "'";
        FILE* pipe = popen(cmd.c_str(), "r");
        Result r{-1, {}, {}};
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
        const int status = pclose(pipe);
        // A child killed by a signal gives -1, which never equals the 0 or 2 the tests expect, so
        // a crash always fails the check.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The error file is read only after pclose has waited for the child, so it holds
        // everything the tool wrote.
        std::ifstream err(errFile);
        std::stringstream ss;
        ss << err.rdbuf();
        r.err = ss.str();
        return r;
    }
    fs::path textFile(const std::string& name, const std::string& bytes) {
        // Binary mode writes the bytes exactly; the temporary stream is destroyed, and so flushed
        // and closed, before the path is returned.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    fs::path matFile(const std::string& name, const datafile::NamedValues& vars) {
        datafile::writeVariables(dir_ / name, vars);
        return dir_ / name;
    }
    // The shipped data folder, single-quoted for the shell, for use after --data.
    std::string data() const { return std::string("'") + KELMODEX_SOURCE_DATA + "'"; }

    fs::path dir_;
};

// Three header lines, then rows of four numbers; each row is read as compression velocity,
// compression force, rebound velocity, rebound force, as the expected outputs below show.
const std::string kExport =
    "Roehrig EMA export\nShock: front left\nTest: sweep\n"
    "0, 0, 0, 0\n-100, 250, 100, -300\n-200, 480, 200, -560\n";

TEST_F(FilesCli, DynoPrintsWhatRoehrigDrawsInEitherUnitSystem) {
    const fs::path file = textFile("dyno.txt", kExport);
    Result r = run("dyno '" + file.string() + "' --units si");
    EXPECT_EQ(r.status, 0) << r.err;
    // With --units si the velocity magnitude is divided by 1000 and the force left alone: -100
    // becomes 0.1, printed to 17 significant digits as 0.10000000000000001, while 250 stays 250.
    EXPECT_EQ(r.out,
              "# compression\n0\t0\n0.10000000000000001\t250\n0.20000000000000001\t480\n"
              "# rebound\n0\t0\n0.10000000000000001\t-300\n0.20000000000000001\t-560\n");
    r = run("dyno '" + file.string() + "' --units us");
    EXPECT_EQ(r.status, 0) << r.err;
    // With --units us the velocities are printed as magnitudes in the file's own numbers and the
    // forces as written.
    EXPECT_EQ(r.out,
              "# compression\n0\t0\n100\t250\n200\t480\n# rebound\n0\t0\n100\t-300\n"
              "200\t-560\n");
}

TEST_F(FilesCli, DynoRefusesAsTheProgramDoes) {
    // A file whose only line is a row of numbers counts as having no data.
    const fs::path file = textFile("nodata.txt", "-100, 250, 100, -300\n");
    Result r = run("dyno '" + file.string() + "' --units si");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("The dynamometer file '" + file.string() + "' has no data"),
              std::string::npos)
        << r.err;
    // Each refusal is one line naming what to fix.
    const std::pair<std::string, std::string> badArguments[] = {
        {"dyno --units si", "dyno needs a file first (see kelmodex-cli --help)"},
        {"dyno 'x.txt' --units si", "dynamometer file 'x.txt' not found"},
        {"dyno '" + file.string() + "'", "missing option --units (see kelmodex-cli --help)"},
        {"dyno '" + file.string() + "' --units metric", "--units must be si or us, not 'metric'"},
    };
    // Every argument error exits 2, prints nothing on standard output, and writes exactly one line
    // to standard error, prefixed with the tool's name.
    for (const auto& [args, message] : badArguments) {
        SCOPED_TRACE(args);
        const Result bad = run(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "kelmodex-cli: " + message + "\n");
    }
}

// Only names on the load list are printed, in the order the file stores them: 'note' is dropped,
// text such as " 1.5 " is printed with its spaces, and an empty value leaves nothing after the
// tab.
TEST_F(FilesCli, LoadPrintsTheSetUpInTheFilesOrder) {
    const fs::path file = matFile("setup.mat", {{"pistonstr", Value::text("46")},
                                                {"mrstr", Value::text(" 1.5 ")},
                                                {"cvalvevalue", Value::number(3)},
                                                {"cspringvalue", Value()},
                                                {"cbleedvalue", Value::number(11)},
                                                {"chighvalue", Value::number(21)},
                                                {"rvalvevalue", Value::number(2)},
                                                {"rspringvalue", Value()},
                                                {"rbleedvalue", Value::number(6)},
                                                {"rhighvalue", Value::number(1)},
                                                {"internalstr", Value::text("")},
                                                {"externalstr", Value::text("12.5")},
                                                {"note", Value::text("not on the load list")}});
    const Result r = run("load '" + file.string() + "' --data " + data());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "pistonstr\t46\nmrstr\t 1.5 \ncvalvevalue\t3\ncspringvalue\t\ncbleedvalue\t11\n"
              "chighvalue\t21\nrvalvevalue\t2\nrspringvalue\t\nrbleedvalue\t6\nrhighvalue\t1\n"
              "internalstr\t\nexternalstr\t12.5\n");
}

TEST_F(FilesCli, LoadRefusesAsTheLoadButtonDoes) {
    // The variables are stored in a different order from the other load test; chighvalue 99 lies
    // outside its allowed range.
    datafile::NamedValues setup = {
        {"cvalvevalue", Value::number(3)}, {"cspringvalue", Value()},
        {"chighvalue", Value::number(99)}, {"rvalvevalue", Value::number(2)},
        {"rspringvalue", Value()},         {"rbleedvalue", Value::number(6)},
        {"rhighvalue", Value::number(1)},  {"mrstr", Value::text("1")},
        {"internalstr", Value::text("0")}, {"externalstr", Value::text("12")},
        {"pistonstr", Value::text("40")},  {"cbleedvalue", Value::number(1)}};
    // The refusal names the variable and the range it must lie in, 1 to 51.
    Result r = run("load '" + matFile("range.mat", setup).string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'chighvalue'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 to 51"), std::string::npos) << r.err;

    // Without cbleedvalue: the command line has no earlier Plot, Save or Load.
    setup[2].second = Value::number(5);
    // pop_back drops cbleedvalue, the last entry; with chighvalue moved back into range on the
    // line above, a missing cbleedvalue is the only reason left to refuse.
    setup.pop_back();
    r = run("load '" + matFile("nolsc.mat", setup).string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no variable 'cbleedvalue'"), std::string::npos) << r.err;

    // Five bytes of plain text under a .mat name are refused as unreadable, not as a file with
    // missing variables.
    r = run("load '" + textFile("notmat.mat", "hello").string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Cannot read data file"), std::string::npos) << r.err;
}

// A working folder for the tool: the shipped data files linked in, and a valve library.
class LibraryCli : public FilesCli {
  protected:
    // Builds the working folder on first use and returns the same one after that, so library() and
    // load() share it; only regular files are linked, so subfolders of the shipped data are left
    // out.
    fs::path folder() {
        const fs::path root = dir_ / "work";
        if (!fs::exists(root)) {
            fs::create_directories(root / "library");
            for (const auto& e : fs::directory_iterator(KELMODEX_SOURCE_DATA)) {
                if (e.is_regular_file()) fs::create_symlink(e.path(), root / e.path().filename());
            }
        }
        return root;
    }
    // A library of valves with these names, each of 60 records of two samples that rise to
    // well past 99 N: records the program can compute with.
    void library(const std::vector<std::string>& names) {
        // One row per name and one column; the cells start empty and are pushed in the loop, one
        // per name.
        datafile::CellTable nameCells{names.size(), 1, {}};
        datafile::CellTable branch{names.size(), 1, {}};
        for (const auto& name : names) {
            nameCells.cells.push_back(Value::text(name));
            // 60 records of two rows each give 120 rows by 3 columns, zero-filled. For k = 0, rows
            // 0 and 1 become (1, 0, 0) and (1, 2, 500).
            datafile::NumberMatrix m{120, 3, std::vector<double>(360)};
            for (std::size_t k = 0; k < 60; ++k) {
                for (std::size_t i = 0; i < 2; ++i) {
                    m.at(2 * k + i, 0) = static_cast<double>(k + 1);
                    m.at(2 * k + i, 1) = i == 0 ? 0.0 : 2.0;
                    m.at(2 * k + i, 2) = i == 0 ? 0.0 : 500.0 + static_cast<double>(k);
                }
            }
            branch.cells.push_back(Value(std::move(m)));
        }
        datafile::NamedValues vars;
        vars.emplace_back("valvenames", Value(std::move(nameCells)));
        // The compression table is a copy, so branch is still whole when it is moved into the
        // rebound table on the next line; swapping these two lines would leave compression with
        // the moved-from table.
        vars.emplace_back("valvecompression", Value(branch));
        vars.emplace_back("valverebound", Value(std::move(branch)));
        datafile::writeVariables(folder() / "library" / "valve_library.mat", vars);
    }
    // A valid damper set-up whose csavedvalve names a valve in the library; only that name changes
    // between tests.
    fs::path damper(const std::string& savedValve) {
        return matFile("saved.mat", {{"cvalvevalue", Value::number(1)},
                                     {"cspringvalue", Value()},
                                     {"cbleedvalue", Value::number(11)},
                                     {"chighvalue", Value::number(21)},
                                     {"csavedvalve", Value::text(savedValve)},
                                     {"rvalvevalue", Value::number(2)},
                                     {"rspringvalue", Value()},
                                     {"rbleedvalue", Value::number(6)},
                                     {"rhighvalue", Value::number(1)},
                                     {"mrstr", Value::text("1")},
                                     {"internalstr", Value::text("0")},
                                     {"externalstr", Value::text("12")},
                                     {"pistonstr", Value::text("40")}});
    }
    Result load(const fs::path& file) {
        return run("load '" + file.string() + "' --data '" + folder().string() + "'");
    }
};

TEST_F(LibraryCli, LoadPrintsTheSavedValveTheFileNames) {
    library({"Mine"});
    const Result r = load(damper("Mine"));
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty standard error shows the library was accepted and the saved valve was found in it.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "cvalvevalue\t1\ncspringvalue\t\ncbleedvalue\t11\nchighvalue\t21\ncsavedvalve\tMine\n"
              "rvalvevalue\t2\nrspringvalue\t\nrbleedvalue\t6\nrhighvalue\t1\nmrstr\t1\n"
              "internalstr\t0\nexternalstr\t12\npistonstr\t40\n");
}

// The library the tool refused is named on standard error with the reason, before the
// damper file is refused for the valve it names.
TEST_F(LibraryCli, ARefusedLibraryIsReportedBeforeTheMissingValve) {
    // A 100000-character name breaks the 40-character limit, so the whole library is refused, and
    // "Mine" with it.
    library({"Mine", std::string(100000, 'L')});
    const fs::path file = damper("Mine");
    const Result r = load(file);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string libraryFile = (folder() / "library" / "valve_library.mat").string();
    // The long name is cut to its first 40 characters plus "...", while the message still gives
    // its full length; the library message comes first and the damper refusal second, each on its
    // own line.
    EXPECT_EQ(r.err,
              "kelmodex-cli: The valve library '" + libraryFile + "' holds a valve named '" +
                  std::string(40, 'L') +
                  "...': the name is 100000 characters long; a valve name has at most 40 "
                  "characters. The valve library was not loaded; the pop-ups hold the data "
                  "set's valves only.\n"
                  "kelmodex-cli: The damper file '" + file.string() +
                  "' uses the saved valve 'Mine', which the valve library no longer holds. "
                  "Nothing was loaded.\n");
}

// A name with a NUL or another control character is shown whole, the character written out,
// and the message runs to its end.
TEST_F(LibraryCli, AControlCharacterInTheSavedValveNameDoesNotCutTheMessage) {
    library({"Mine"});
    // The NUL name needs the length-taking constructor, because the string literal alone would
    // stop at the NUL; each control character is shown as \x followed by two uppercase hex digits.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("Ab\0cd", 5), "Ab\\x00cd"},
        {"Ab\ncd", "Ab\\x0Acd"},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        const fs::path file = damper(name);
        const Result r = load(file);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kelmodex-cli: The variable 'csavedvalve' in the damper file '" +
                             file.string() + "' names the saved valve '" + shown +
                             "', which no valve can be named: the name holds a line break or "
                             "another control character; a name is one line of text. Nothing "
                             "was loaded.\n");
    }
    // The library itself is no damper file.
    const fs::path lib = folder() / "library" / "valve_library.mat";
    // The valve library file is itself a readable data file, yet the tool still refuses to load it
    // as a damper.
    const Result r = load(lib);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelmodex-cli: '" + lib.string() +
                         "' is the valve library, or is named like it, not a damper file: the "
                         "library is read when the program starts. Nothing was loaded.\n");
}

}  // namespace
}  // namespace kelmodex
