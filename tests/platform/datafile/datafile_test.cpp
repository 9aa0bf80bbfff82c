// Tests of the MAT-file layer: round trips of every value kind, load lists,
// whole-file replacement, failed writes, damaged files, files from scipy.
//
// The fixtures tests/fixtures/datafile/scipy_*.mat are made by
// tools/fixtures/make_datafile_fixture.py (scipy, plus two variables laid out
// by hand: UTF-16 text and damaged packed data); regenerate them with
//   /usr/bin/python3 tools/fixtures/make_datafile_fixture.py
// and keep the ScipyFixture expectations below in step with that script.
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::datafile {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KELMODEX_TEST_FIXTURES) / "datafile";

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A 1 x 1 struct with the fields in the order given.
Value record(std::vector<std::pair<std::string, Value>> fields) {
    StructArray s;
    s.elements.emplace_back();
    for (auto& [name, value] : fields) {
        s.fieldNames.push_back(name);
        s.elements[0].push_back(std::move(value));
    }
    return Value(std::move(s));
}

// A 1 x n struct array with the one field "data", as in the valving tables.
Value dataRecords(const std::vector<std::vector<double>>& rows) {
    StructArray s{1, rows.size(), {"data"}, {}};
    for (const auto& r : rows) s.elements.push_back({Value(NumberMatrix::row(r))});
    return Value(std::move(s));
}

Value cells(std::size_t rows, std::size_t cols, std::vector<Value> items) {
    return Value(CellTable{rows, cols, std::move(items)});
}

// f must throw a kelmodex::Error whose message holds every part (file, variable).
template <class F>
void expectErrorNaming(F&& f, std::initializer_list<std::string> parts) {
    try {
        f();
        ADD_FAILURE() << "no kelmodex::Error thrown, expected one naming " << *parts.begin();
    } catch (const Error& e) {
        for (const auto& part : parts) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("kelmodex_datafile_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// One variable of every shape the program stores, under its own name.
NamedValues everyKind() {
    const Value shockData =
        record({{"Speed_1",
                 record({{"Force", record({{"Data", NumberMatrix::row({-120.5, 0, 340})}})},
                         {"Velocity", record({{"Data", NumberMatrix::column({-0.1, 0, 0.2})}})}})},
                {"Name", Value::text("front left")}});
    return {
        {"scalar", Value::number(3.25)},
        {"emptyMatrix", NumberMatrix::empty()},
        {"matrix", NumberMatrix{3, 2, {1, 2, 3, 4, 5, 6}}},
        {"row",
         NumberMatrix::row({0.5, -1.5e300, 1e-300, std::numeric_limits<double>::infinity()})},
        {"text", Value::text("\xC3\x98 40 mm ")},     // "Ø 40 mm " with its trailing blank
        {"clef", Value::text("\xF0\x9D\x84\x9E G")},  // a character of four bytes
        {"emptyText", Value::text("")},
        {"ordered", record({{"zeta", Value::number(1)},
                            {"alpha", Value::text("a")},
                            {"mid", NumberMatrix::empty()}})},
        {"ShockData", shockData},
        {"records", dataRecords({{1, 2, 3}, {4}, {}})},
        {"emptyRecords", StructArray{1, 0, {"data"}, {}}},
        {"noRecords", StructArray{0, 0, {"data", "name"}, {}}},
        {"valving", cells(2, 1, {dataRecords({{10, 20}, {30, 40, 50}}), dataRecords({{-1}})})},
        {"names", cells(1, 3, {Value::text("LSC"), Value::text(""), Value::text("HSC 2")})},
        {"mixed", cells(2, 2,
                        {Value::number(1), Value::text("x"), shockData,
                         cells(1, 1, {NumberMatrix::empty()})})},
    };
}

TEST_F(DataFileTest, EveryValueKindSurvivesARoundTrip) {
    const fs::path file = dir_ / "kinds.mat";
    const NamedValues vars = everyKind();
    writeVariables(file, vars);
    const auto back = readAllVariables(file);
    EXPECT_EQ(back.size(), vars.size());
    for (const auto& [name, value] : vars) {
        SCOPED_TRACE(name);
        ASSERT_EQ(back.count(name), 1u);
        EXPECT_EQ(back.at(name), value) << back.at(name).kindName();
    }
    // Column-major: row 3 of column 1 is 3, row 1 of column 2 is 4.
    EXPECT_EQ(back.at("matrix").numbers().at(2, 0), 3);
    EXPECT_EQ(back.at("matrix").numbers().at(0, 1), 4);
}

// Bytes that are not UTF-8 (Latin-1 from an old text file) are stored one
// character per byte and come back as UTF-8.
TEST_F(DataFileTest, TextThatIsNotUtf8IsTakenAsLatin1) {
    const fs::path file = dir_ / "latin1.mat";
    writeVariables(file, {{"pistonstr", Value::text("\xD8 40")}});
    EXPECT_EQ(readAllVariables(file).at("pistonstr"), Value::text("\xC3\x98 40"));
}

// Another reader sees the same values and the order of writing: catches
// errors that a round trip through matio alone would hide.
TEST_F(DataFileTest, ScipyReadsWhatWeWrite) {
    // scipy is part of the test setup: without it the test fails, naming the package.
    ASSERT_EQ(system("/usr/bin/python3 -c 'import scipy.io' 2>/dev/null"), 0)
        << "/usr/bin/python3 cannot import scipy.io: install the Debian package python3-scipy";
    const fs::path file = dir_ / "for scipy.mat";
    writeVariables(file, everyKind());
    const fs::path script = dir_ / "read.py";
    writeBytes(script, R"(import sys, scipy.io
d = scipy.io.loadmat(sys.argv[1])
print([k for k in d if not k.startswith('__')])
m = d['matrix']; print(m.shape, m[2, 0], m[0, 1])
print(repr(d['text'][0]), repr(d['clef'][0]))
f = d['ShockData'][0, 0]['Speed_1'][0, 0]['Force'][0, 0]['Data']; print(f.tolist())
print(d['ordered'].dtype.names, d['noRecords'].dtype.names, d['emptyRecords'].shape)
print(d['valving'].shape, d['valving'][0, 0]['data'][0, 1].tolist())
print([str(x[0]) if x.size else '' for x in d['names'][0]])
)");
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out,
              "['scalar', 'emptyMatrix', 'matrix', 'row', 'text', 'clef', 'emptyText', 'ordered', "
              "'ShockData', 'records', 'emptyRecords', 'noRecords', 'valving', 'names', 'mixed']\n"
              "(3, 2) 3.0 4.0\n"
              "'Ø 40 mm ' '\U0001D11E G'\n"
              "[[-120.5, 0.0, 340.0]]\n"
              "('zeta', 'alpha', 'mid') ('data', 'name') (1, 0)\n"
              "(2, 1) [[30.0, 40.0, 50.0]]\n"
              "['LSC', '', 'HSC 2']\n");
}

TEST_F(DataFileTest, LoadListPicksListedVariablesOnly) {
    const fs::path file = dir_ / "damper.mat";
    writeVariables(file, {{"cvalvevalue", Value::number(3)},
                          {"mrstr", Value::text("0.7 ")},
                          {"unlisted", Value::text("ignored")}});
    const auto got = readVariables(file, {"mrstr", "cvalvevalue", "ShockData"});
    ASSERT_EQ(got.size(), 2u);  // ShockData is not in the file, unlisted is not wanted
    EXPECT_EQ(got.at("cvalvevalue"), Value::number(3));
    EXPECT_EQ(got.at("mrstr"), Value::text("0.7 "));
    EXPECT_TRUE(readVariables(file, {}).empty());
}

TEST_F(DataFileTest, WritingReplacesTheWholeFile) {
    const fs::path file = dir_ / "damper.mat";
    writeVariables(file, {{"old", Value::number(1)}, {"kept", Value::text("before")}});
    writeVariables(file, {{"kept", Value::text("after")}});
    const auto got = readAllVariables(file);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.at("kept"), Value::text("after"));
    EXPECT_EQ(folderContents(), std::vector<std::string>{"damper.mat"});
}

TEST_F(DataFileTest, FailedWriteLeavesTheOldFileAsItWas) {
    const fs::path file = dir_ / "damper.mat";
    writeVariables(file, {{"cvalvevalue", Value::number(2)}});
    const std::string before = readBytes(file);

    StructArray badField = record({{"fine", Value::number(1)}}).structs();
    badField.fieldNames[0] = "not valid";
    NumberMatrix ragged{2, 2, {1, 2, 3}};
    struct Case {
        const char* what;
        NamedValues vars;
        std::string named;  // the part of the message that points at the fault
    };
    const std::vector<Case> cases = {
        {"bad variable name", {{"ok", Value::number(1)}, {"2nd", Value::number(2)}}, "'2nd'"},
        {"same name twice", {{"a", Value::number(1)}, {"a", Value::number(2)}}, "'a'"},
        {"bad field name", {{"ok", Value::number(1)}, {"s", badField}}, "not valid"},
        {"nested bad matrix", {{"c", cells(1, 2, {Value::text("x"), ragged})}}, "'c{1,2}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectErrorNaming([&] { writeVariables(file, c.vars); }, {file.string(), c.named});
        EXPECT_TRUE(readBytes(file) == before);  // not _EQ: no bytes in the log
        EXPECT_EQ(folderContents(), std::vector<std::string>{"damper.mat"});
    }
}

// The file system gives out in the middle of writing (as on a full disk).
TEST_F(DataFileTest, WriteCutShortByTheFileSystemLeavesTheOldFile) {
    const fs::path file = dir_ / "damper.mat";
    writeVariables(file, {{"small", Value::number(2)}});
    const std::string before = readBytes(file);

    NumberMatrix big = NumberMatrix::row(std::vector<double>(200000, 1.5));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) GTEST_SKIP() << "cannot limit the file size";
    bool threw = false;
    try {
        writeVariables(file, {{"big", big}});
    } catch (const Error& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(threw);
    EXPECT_TRUE(readBytes(file) == before);  // not _EQ: no bytes in the log
    EXPECT_EQ(folderContents(), std::vector<std::string>{"damper.mat"});
}

TEST_F(DataFileTest, WriteToAFolderOrIntoAMissingFolderFails) {
    const fs::path folder = dir_ / "taken.mat";
    fs::create_directory(folder);
    writeBytes(folder / "inside", "x");
    expectErrorNaming(
        [&] {
            writeVariables(folder, {{"a", Value::number(1)}});
        },
        {folder.string()});
    EXPECT_EQ(readBytes(folder / "inside"), "x");
    const fs::path nowhere = dir_ / "no such folder" / "d.mat";
    expectErrorNaming(
        [&] {
            writeVariables(nowhere, {{"a", Value::number(1)}});
        },
        {nowhere.string()});
    EXPECT_EQ(folderContents(), std::vector<std::string>{"taken.mat"});
}

// Saving through a symbolic link replaces the file the link names, beside that file, and
// keeps the link: the user's link to a damper file elsewhere stays a link to the new content.
TEST_F(DataFileTest, ThroughALinkTheFileItNamesIsReplacedAndTheLinkStays) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path real = elsewhere / "damper.mat";
    writeVariables(real, {{"old", Value::number(1)}});
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir_ / "link.mat";
    fs::create_symlink(real, link);

    writeVariables(link, {{"new", Value::text("through the link")}});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), real);
    const auto got = readAllVariables(real);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.at("new"), Value::text("through the link"));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file beside the link or beside the file.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"elsewhere", "link.mat"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

// A folder that cannot be written: the message names the file and the folder, the old file
// stays as it was and nothing is left beside it. Root may write anywhere, so as root the save
// runs in a child process as nobody.
TEST_F(DataFileTest, AFolderThatCannotBeWrittenIsNamedAndTheOldFileStays) {
    const fs::path folder = dir_ / "shared";
    fs::create_directories(folder);
    const fs::path file = folder / "damper.mat";
    writeVariables(file, {{"kept", Value::number(7)}});
    const std::string before = readBytes(file);
    fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                               fs::perms::others_exec));  // anyone may write it
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto save = [&] { writeVariables(file, {{"kept", Value::number(8)}}); };
    std::string message;
    if (::geteuid() != 0) {
        try {
            save();
        } catch (const Error& e) {
            message = e.what();
        }
    } else {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::string m = "could not become nobody";
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                m.clear();
                try {
                    save();
                } catch (const Error& e) {
                    m = e.what();
                }
            }
            const ssize_t ignored = ::write(fds[1], m.data(), m.size());
            (void)ignored;
            ::_exit(0);
        }
        ::close(fds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            message.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(message, "Cannot write data file '" + file.string() + "': its folder '" +
                           folder.string() + "' is read-only");
    EXPECT_TRUE(readBytes(file) == before);  // not _EQ: no bytes in the log
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A file where the folder should be fails the same way for everyone.
    const fs::path blocked = dir_ / "plain" / "damper.mat";
    writeBytes(dir_ / "plain", "a file, not a folder");
    expectErrorNaming([&] { writeVariables(blocked, {{"a", Value::number(1)}}); },
                      {blocked.string(), "Not a directory"});
    EXPECT_EQ(readBytes(dir_ / "plain"), "a file, not a folder");
}

TEST_F(DataFileTest, MissingAndDamagedFilesAreErrorsNamingTheFile) {
    expectErrorNaming([&] { readVariables(dir_ / "absent.mat", {"a"}); },
                      {(dir_ / "absent.mat").string()});
    expectErrorNaming([&] { readAllVariables(dir_); }, {dir_.string()});

    writeVariables(dir_ / "good.mat", {{"a", Value::number(1)}, {"b", dataRecords({{1, 2}})}});
    const std::string good = readBytes(dir_ / "good.mat");
    const std::string scipy = readBytes(kFixtures / "scipy_written.mat");
    std::mt19937 random(7);
    std::string noise(2000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string garbledStream = scipy;  // bytes inside the first compressed variable
    for (std::size_t i = 150; i < 170; ++i) garbledStream[i] = '\xA5';
    std::string garbledTag = good;  // the tag of b, after the header and the 64 bytes of a
    garbledTag.replace(128 + 64, 8, "\x07\0\0\0\x10\0\0\0", 8);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"random bytes", noise},
        {"text", "cvalvevalue = 3\n"},
        {"cut after the header", good.substr(0, 132)},
        {"cut inside the last variable", good.substr(0, good.size() - 20)},
        {"garbled compressed data", garbledStream},
        {"garbled tag", garbledTag},
        // A version 7.3 header over a body that is not HDF5: damaged, not an empty file.
        {"7.3 header without HDF5", std::string("MATLAB 7.3 MAT-file").append(105, ' ') +
                                        std::string("\0\x02IM", 4) + std::string(512, '\0')},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const fs::path file = dir_ / (std::string(what) + ".mat");
        writeBytes(file, bytes);
        expectErrorNaming([&] { readVariables(file, {"a", "b", "scalar"}); }, {file.string()});
    }
}

TEST_F(DataFileTest, LocateCompletesNamesWithoutExtension) {
    writeBytes(dir_ / "plain", "x");
    writeBytes(dir_ / "both", "x");
    writeBytes(dir_ / "both.mat", "x");
    writeBytes(dir_ / "completed.mat", "x");
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {dir_ / "plain", dir_ / "plain"},
        {dir_ / "both", dir_ / "both"},
        {dir_ / "completed", dir_ / "completed.mat"},
        {dir_ / "neither", dir_ / "neither.mat"},  // so a message names a concrete file
        {dir_ / "other.txt", dir_ / "other.txt"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(locateDataFile(name), expected) << name;
}

TEST(ScipyFixture, EveryValueReadsAsWritten) {
    const auto got = readAllVariables(kFixtures / "scipy_written.mat");
    const std::map<std::string, Value> expected = {
        {"scalar", Value::number(2.5)},
        {"matrix", NumberMatrix{2, 3, {1, 4, 2, 5, 3, 6}}},
        {"text", Value::text("\xC3\x98 40 mm ")},
        {"ascii", Value::text("motion ratio")},
        {"shock",
         record({{"Name", Value::text("front left")},
                 {"Speed_1",
                  record({{"Force", record({{"Data", NumberMatrix::row({10, 20.5, -30.25})}})},
                          {"Velocity",
                           record({{"Data", NumberMatrix::column({0.1, 0.2, 0.3})}})}})}})},
        {"names", cells(1, 2, {Value::text("LSC"), Value::text("HSC 12")})},
        {"arrays",
         cells(3, 1, {NumberMatrix::row({1, 2}), NumberMatrix::empty(), Value::number(7)})},
        {"counts", NumberMatrix{2, 2, {1, 3, -2, 40000}}},
        {"flags", NumberMatrix::row({1, 0, 1})},
        {"single", NumberMatrix::row({0.5, -1.25})},
        // A char matrix of two rows: one text per row, padding removed.
        {"padded", cells(2, 1, {Value::text("ab"), Value::text("cdef")})},
        // Stored as UTF-16 code units, with a surrogate pair.
        {"wide", Value::text("\xC3\x98 40 mm \xE2\x82\xAC \xF0\x9D\x84\x9E")},
    };
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.count(name), 1u);
        EXPECT_EQ(got.at(name), value);
    }
}

// matio alone reads the damaged packed numbers of "broken" as garbage.
TEST(ScipyFixture, DamagedPackedDataIsAnErrorEvenWhenNotListed) {
    const fs::path file = kFixtures / "scipy_damaged_data.mat";
    expectErrorNaming([&] { readVariables(file, {"good"}); }, {file.string(), "'broken'"});
}

TEST(ScipyFixture, UnsupportedKindsAreErrorsNamingTheVariable) {
    const fs::path file = kFixtures / "scipy_unsupported.mat";
    EXPECT_EQ(readVariables(file, {"fine"}).at("fine"), Value::number(1));  // others not listed
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sparse", "sparse matrix"}, {"cube", "2 x 2 x 2"}, {"holder", "'holder.cube'"}};
    for (const auto& c : cases) {
        const std::string& name = c.first;
        expectErrorNaming([&] { readVariables(file, {name}); }, {file.string(), c.second});
    }
}

TEST(DataFileValue, AccessAndComparison) {
    Value s = dataRecords({{1}, {2, 3}});
    EXPECT_EQ(s.structs().field(1, "data"), NumberMatrix::row({2, 3}));
    EXPECT_TRUE(s.structs().hasField("data"));
    EXPECT_FALSE(s.structs().hasField("Data"));
    EXPECT_THROW(s.structs().field(0, "Data"), std::out_of_range);
    EXPECT_THROW(s.structs().field(2, "data"), std::out_of_range);
    s.structs().field(0, "data") = Value::text("changed");
    EXPECT_NE(s, dataRecords({{1}, {2, 3}}));

    Value t = cells(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::text("d")});
    EXPECT_EQ(t.cells().at(1, 0), Value::number(2));  // column-major
    EXPECT_EQ(t.cells().at(1, 1), Value::text("d"));
    EXPECT_THROW(t.cells().at(2, 0), std::out_of_range);
    EXPECT_NE(t, cells(1, 4, t.cells().cells));  // same cells, other shape
    EXPECT_EQ(t.kindName(), "cell table");
    EXPECT_EQ(Value().kindName(), "number matrix");
}

}  // namespace
}  // namespace kelmodex::datafile
