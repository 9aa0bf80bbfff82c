// The Save and Load buttons: the twelve variables of a damper file, the
// round trip through the main window, and every file that load refuses
// without changing anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>

#include "files/damperfile.h"
#include "platform/datafile/matfile.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using datafile::NamedValues;
using datafile::NumberMatrix;
using datafile::Value;
using testing::errorOf;
using testing::readFileBytes;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// A 1 x 1 struct with the fields in the order given.
Value record(std::vector<std::pair<std::string, Value>> fields) {
    // The struct holds a single element, so each value goes into elements[0] while its name is
    // appended to fieldNames. The two vectors stay aligned by position, which is what keeps the
    // fields in the order given.
    datafile::StructArray s;
    s.elements.emplace_back();
    for (auto& [name, value] : fields) {
        s.fieldNames.push_back(name);
        s.elements[0].push_back(std::move(value));
    }
    return Value(std::move(s));
}

// Nests the rows as Speed_1.Force.Data and Speed_1.Velocity.Data, the paths that refusal messages
// name. Force comes first in field order. The two lengths are not compared here, so a mismatched
// pair can be built on purpose for the unequal-length refusal below.
Value shockData(std::vector<double> velocity, std::vector<double> force) {
    return record(
        {{"Speed_1", record({{"Force", record({{"Data", NumberMatrix::row(force)}})},
                             {"Velocity", record({{"Data", NumberMatrix::row(velocity)}})}})}});
}

// A damper file as Save writes it for the start-up set-up, with changes.
NamedValues setupFile(std::vector<std::pair<std::string, Value>> changes = {}) {
    // The twelve damper variables: the six items are numbers, the two springs are empty values,
    // and the four boxes are texts. mrstr keeps its trailing blank so the round trip can show that
    // texts are stored exactly as typed.
    NamedValues v = {{"cvalvevalue", Value::number(3)},  {"cspringvalue", Value()},
                     {"cbleedvalue", Value::number(11)}, {"chighvalue", Value::number(21)},
                     {"rvalvevalue", Value::number(2)},  {"rspringvalue", Value()},
                     {"rbleedvalue", Value::number(6)},  {"rhighvalue", Value::number(1)},
                     {"mrstr", Value::text("1.5 ")},     {"internalstr", Value::text("0")},
                     {"externalstr", Value::text("14")}, {"pistonstr", Value::text("46")}};
    // A change whose name is already present replaces that value in place, keeping its position.
    // Any other name is appended at the end, so setupFile({{"x", ...}}) gives thirteen variables
    // with x last.
    for (auto& change : changes) {
        const std::string& name = change.first;
        const Value& value = change.second;
        auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == name; });
        if (it != v.end()) {
            it->second = value;
        } else {
            v.emplace_back(name, value);
        }
    }
    return v;
}

// Removes every pair with a listed name, and a name that is absent is simply ignored. The vector
// is taken by value, so the caller's set-up stays whole and can be reused for other cases.
NamedValues without(NamedValues v, std::initializer_list<std::string> names) {
    for (const auto& n : names) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.first == n; }),
                v.end());
    }
    return v;
}

// Fixture that joins gtest with the files session, whose helpers (scratch, willOpen, willSave,
// run, control, chart, services) every test below drives.
class Damper : public ::testing::Test, public testing::FilesSession {
  protected:
    // Writes into the scratch curve folder, so a file made here is among the entries that
    // AFailedSaveSaysSoAndLeavesTheOldFile counts.
    fs::path write(const std::string& name, const NamedValues& vars) {
        const fs::path p = scratch.curveFolder() / name;
        datafile::writeVariables(p, vars);
        return p;
    }
    // The path is given before the load action runs. Every open in this file keeps this
    // willOpen-then-run order.
    void load(const fs::path& p) {
        willOpen(p);
        run("load");
    }

    // What the main window shows of a damper, and the seats beside the valves.
    struct Shown {
        // Values of the six valve and adjuster popups, in the tag order used by shown().
        std::vector<double> popups;
        // Compared as exact strings, so a trailing blank such as the one in "1.5 " counts as a
        // difference.
        std::vector<std::string> boxes;
        std::string seatCompression, seatRebound;
        // Defaulted equality compares every member, so one == checks the whole window, seat texts
        // included.
        bool operator==(const Shown&) const = default;
    };
    // Reads the controls in a fixed order, so two Shown values line up position by position.
    Shown shown() {
        Shown s;
        for (const char* tag : {"CompressionValve", "LSC", "HSC", "ReboundValve", "LSR", "HSR"}) {
            s.popups.push_back(control(tag).value);
        }
        for (const char* tag : {"motionratio", "internalshaft", "externalshaft", "piston"}) {
            s.boxes.push_back(control(tag).string);
        }
        s.seatCompression = control("valveseatcompression").string;
        s.seatRebound = control("valveseatrebound").string;
        return s;
    }
    // The whole state and window 1 before an action that must change nothing.
    struct Snapshot {
        Shown window;
        // A copy of the state taken when the snapshot is made. Later actions change app.state, not
        // this copy.
        core::State state;
    };
    Snapshot snapshot() { return {shown(), app.state}; }
    // Compares the whole window but only chosen parts of the state: the counter, one item, one
    // text, the valving data set, the recording, the import, and plotdata by size alone.
    void expectUnchanged(const Snapshot& before) {
        EXPECT_TRUE(shown() == before.window);
        const core::State& s = app.state;
        EXPECT_EQ(s.counter, before.state.counter);
        EXPECT_EQ(s.cbleedvalue, before.state.cbleedvalue);
        EXPECT_EQ(s.mrstr, before.state.mrstr);
        EXPECT_EQ(s.compforce, before.state.compforce);
        EXPECT_EQ(s.ShockData.forceData, before.state.ShockData.forceData);
        EXPECT_EQ(s.ShockData.velocityData, before.state.ShockData.velocityData);
        EXPECT_EQ(s.import, before.state.import);
        EXPECT_EQ(s.plotdata.size(), before.state.plotdata.size());
    }
};

TEST_F(Damper, SaveChangeEverythingLoadGivesBackTheSetUp) {
    choose("CompressionValve", "D30");
    choose("LSC", "10");
    choose("HSC", "20");
    choose("ReboundValve", "L45");
    choose("LSR", "5");
    choose("HSR", "0");
    control("motionratio").string = "1.5 ";  // the trailing blank is part of what was typed
    control("internalshaft").string = "6";
    control("externalshaft").string = "14";
    control("piston").string = "46";
    // Runs the seat actions after the valve choices, so the seat texts captured in saved belong to
    // the chosen valves.
    run("valveseatcompression");
    run("valveseatrebound");
    // Draws once, so chartLines can show afterwards that loading adds no line.
    run("view");
    const Shown saved = shown();
    const std::size_t chartLines = chart().lines.size();

    const fs::path file = scratch.curveFolder() / "front.mat";
    willSave(file);
    run("save");
    EXPECT_EQ(services.lastSaveTitle, "Save As...");
    EXPECT_EQ(services.lastSavePattern.substr(services.lastSavePattern.size() - 5), "*.mat");
    // Only the file name is recorded, not the folder it was saved in.
    EXPECT_EQ(*app.state.fn, "front.mat");

    // Exactly the twelve, in their order; empty springs; the texts as typed.
    const auto all = datafile::readAllVariables(file);
    // The map from readAllVariables proves that no extra variable was written; the ordered read
    // below proves the order.
    EXPECT_EQ(all.size(), 12u);
    NamedValues inOrder = datafile::readVariablesInOrder(file, files::damperVariableNames());
    std::vector<std::string> names;
    for (const auto& [n, v] : inOrder) names.push_back(n);
    EXPECT_EQ(names, files::damperVariableNames());
    EXPECT_TRUE(all.at("cspringvalue").isEmpty());
    EXPECT_TRUE(all.at("rspringvalue").isEmpty());
    EXPECT_EQ(all.at("mrstr"), Value::text("1.5 "));
    // A popup is saved as its item number, the same value the window shows.
    EXPECT_EQ(all.at("cvalvevalue"), Value::number(saved.popups[0]));

    // Changes every control so that the load has something to restore. The ASSERT makes sure the
    // change is really visible before the restore is relied on.
    choose("CompressionValve", "D21");
    choose("LSC", "3");
    choose("HSC", "5");
    choose("ReboundValve", "L100");
    choose("LSR", "12");
    choose("HSR", "9");
    for (const char* tag : {"motionratio", "internalshaft", "externalshaft", "piston"}) {
        control(tag).string = "7";
    }
    run("valveseatcompression");
    run("valveseatrebound");
    ASSERT_FALSE(shown() == saved);

    load(file);
    // Load asks with its own title, which differs from Save's "Save As...".
    EXPECT_EQ(services.lastOpenTitle, "Select a Damper File...");
    EXPECT_TRUE(shown() == saved);
    EXPECT_EQ(control("motionratio").string, "1.5 ");
    EXPECT_EQ(app.state.mrstr, "1.5 ");
    EXPECT_EQ(app.state.cbleedvalue, saved.popups[1]);
    EXPECT_EQ(chart().lines.size(), chartLines);  // nothing computed or drawn
    EXPECT_EQ(app.state.counter, 2);
}

TEST_F(Damper, SavingOverAFileReplacesItWhole) {
    // The old file carries ShockData and an extra variable beside the twelve. After the save only
    // the twelve remain, so the file is replaced as a whole rather than added to.
    const fs::path file =
        write("old.mat", setupFile({{"ShockData", shockData({1}, {2})}, {"extra", Value::number(1)}}));
    willSave(file);
    run("save");
    const auto all = datafile::readAllVariables(file);
    EXPECT_EQ(all.size(), 12u);
    EXPECT_FALSE(all.count("extra"));
    EXPECT_FALSE(all.count("ShockData"));
}

// A damper save replaces a damper file only: the valve library (wherever it is, or a file
// named like it), a data file of other variables and a file of another kind are refused by
// their message and stay byte for byte; no file appears in the library's folder.
TEST_F(Damper, SaveNeverReplacesAFileOfAnotherKind) {
    // A separate library folder, so the test can count its entries and show that a refused save
    // creates nothing there.
    const fs::path libraryFolder = scratch.root() / "library";
    fs::create_directories(libraryFolder);
    // Each library file holds only a valvenames cell table. The mixed-case "Valve_Library.MAT"
    // case shows that the name check ignores case, and the front.mat case shows that any file in
    // the library's folder is refused as well.
    const NamedValues library = {{"valvenames", Value(datafile::CellTable{0, 1, {}})}};
    const struct {
        const char* what;
        fs::path file;
        std::string bytes;  // empty: the variables below
        NamedValues vars;
        std::string message;
    } cases[] = {
        {"the library", libraryFolder / "valve_library.mat", "", library, "is the valve library"},
        {"the library's old place", scratch.curveFolder() / "valve_library.mat", "", library,
         "is the valve library"},
        {"named like the library", scratch.curveFolder() / "Valve_Library.MAT", "", library,
         "is the valve library"},
        {"another file in the library's folder", libraryFolder / "front.mat", "",
         setupFile(), "is the valve library"},
        {"a data file without a set-up", scratch.curveFolder() / "recording.mat", "",
         {{"ShockData", shockData({1}, {2})}}, "holds no damper set-up"},
        {"part of a set-up", scratch.curveFolder() / "part.mat", "",
         without(setupFile(), {"pistonstr"}), "pistonstr missing"},
        {"a text file", scratch.curveFolder() / "export.txt", "1\t2\n", {},
         "is not a damper file"},
        {"a picture", scratch.curveFolder() / "chart.png", "\x89PNG\r\n\x1a\n", {},
         "is not a damper file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty bytes field means the variables are written. The text and picture cases write
        // their raw bytes instead.
        if (c.bytes.empty()) {
            datafile::writeVariables(c.file, c.vars);
        } else {
            testing::writeFileBytes(c.file, c.bytes);
        }
        // Bytes and folder entries are taken before each save, so both can be compared after the
        // refusal.
        const std::string before = readFileBytes(c.file);
        const auto folderBefore = std::distance(fs::directory_iterator(libraryFolder),
                                                fs::directory_iterator());
        willSave(c.file);
        const std::string message = errorOf([&] { run("save"); });
        // The message quotes the full path in single quotes.
        EXPECT_NE(message.find("'" + c.file.string() + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("Nothing was saved; choose another name."), std::string::npos)
            << message;
        EXPECT_TRUE(readFileBytes(c.file) == before);
        EXPECT_EQ(std::distance(fs::directory_iterator(libraryFolder), fs::directory_iterator()),
                  folderBefore);
        EXPECT_EQ(app.state.mrstr, "");  // the globals change with a save that worked only
    }
    // Load refuses the library by name as well.
    willOpen(libraryFolder / "valve_library.mat");
    // The same library check guards Load, with its own closing sentence.
    const std::string message = errorOf([&] { run("load"); });
    EXPECT_NE(message.find("is the valve library"), std::string::npos) << message;
    EXPECT_NE(message.find("Nothing was loaded."), std::string::npos) << message;
}

TEST_F(Damper, ANameWithoutExtensionGetsMat) {
    willSave(scratch.curveFolder() / "rear");
    run("save");
    // A name without an extension is saved with .mat appended.
    EXPECT_TRUE(fs::exists(scratch.curveFolder() / "rear.mat"));
}

TEST_F(Damper, AFailedSaveSaysSoAndLeavesTheOldFile) {
    const fs::path file = write("kept.mat", setupFile({{"x", Value::number(1)}}));
    const std::string before = readFileBytes(file);
    control("motionratio").string = std::string(200000, '1');  // too big for the file limit
    // Lowers the soft file-size limit to 64 KiB and ignores SIGXFSZ, so a write past the limit
    // returns an error instead of ending the test process. The 200000-character motion ratio
    // pushes the file past that limit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    willSave(file);
    const std::string message = errorOf([&] { run("save"); });
    // The limit and the signal handler are restored before any check runs, so later tests can
    // write full-sized files.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find("The damper was not saved"), std::string::npos) << message;
    // The old file stays byte for byte even though the save failed partway.
    EXPECT_TRUE(readFileBytes(file) == before);
    EXPECT_EQ(app.state.mrstr, "");  // the globals change with a save that worked only
    // Nothing left beside it.
    std::size_t entries = 0;
    // Counts every entry left in the curve folder. Finding only the two expected files shows that
    // the failed save left no partial file behind.
    for (const auto& e : fs::directory_iterator(scratch.curveFolder()))
        entries += !e.path().empty();
    EXPECT_EQ(entries, 2u);  // export.txt and kept.mat
}

TEST_F(Damper, RefusedFilesChangeNothing) {
    struct Case {
        const char* name;
        NamedValues vars;
        std::vector<std::string> says;
    };
    // Each case lists fragments that must all appear in the message. For example, chighvalue set
    // to 60 must name the variable, its control HSC, the bad item and the valid range 1 to 51.
    const Case cases[] = {
        {"part of a set-up",
         without(setupFile(), {"chighvalue", "pistonstr"}),
         {"lacks chighvalue and pistonstr"}},
        {"item beyond the list",
         setupFile({{"chighvalue", Value::number(60)}}),
         {"'chighvalue'", "HSC", "is item 60", "1 to 51"}},
        {"item 0",
         setupFile({{"cvalvevalue", Value::number(0)}}),
         {"'cvalvevalue'", "CompressionValve", "valid item numbers are 1 to"}},
        {"fractional item",
         setupFile({{"rbleedvalue", Value::number(2.5)}}),
         {"'rbleedvalue'", "is item 2.5"}},
        {"NaN item", setupFile({{"rhighvalue", Value::number(NAN)}}), {"'rhighvalue'", "NaN"}},
        {"item as text",
         setupFile({{"rvalvevalue", Value::text("3")}}),
         {"'rvalvevalue'", "should be one item number, but it is a text"}},
        {"text as a number",
         setupFile({{"pistonstr", Value::number(40)}}),
         {"'pistonstr'", "should be a text", "the number 40"}},
        {"spring as text", setupFile({{"cspringvalue", Value::text("soft")}}), {"'cspringvalue'"}},
        {"recording of unequal length",
         setupFile({{"ShockData", shockData({-0.1, 0, 0.1}, {1, 2})}}),
         {"'ShockData'", "3 samples in Speed_1.Velocity.Data but 2"}},
        {"counter beyond the last slot",
         setupFile({{"counter", Value::number(1e9)}}),
         {"'counter'", "1 to 15"}},
        {"import of two columns",
         {{"import", NumberMatrix{2, 2, {1, 2, 3, 4}}}},
         {"'import'", "three columns"}},
        {"dyno branches of unequal length",
         {{"Cvel", NumberMatrix::row({0, 1})}, {"Cforce", NumberMatrix::row({0})}},
         {"'Cvel'", "2 values in Cvel but 1 in Cforce"}},
        {"nothing to load", {{"somethingElse", Value::number(1)}}, {"holds no damper set-up"}},
    };
    // Draws once first, so plotdata has entries whose count expectUnchanged can compare.
    run("view");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same refused.mat, so each load sees only that case's variables.
        const fs::path file = write("refused.mat", c.vars);
        // The snapshot is retaken for each case, so each refusal is checked against the state just
        // before its own load.
        const Snapshot before = snapshot();
        willOpen(file);
        const std::string message = errorOf([&] { run("load"); });
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        for (const auto& part : c.says) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        EXPECT_NE(message.find("Nothing was loaded"), std::string::npos) << message;
        expectUnchanged(before);
    }
}

TEST_F(Damper, AFileWithoutASetUpTakesItsGlobalsAndSaysSo) {
    const fs::path file =
        write("recording.mat", {{"ShockData", shockData({-0.1, 0, 0.2}, {-5, 3, 30})}});
    const Shown before = shown();
    load(file);
    EXPECT_EQ(app.state.ShockData.velocityData, (core::Row{-0.1, 0, 0.2}));
    EXPECT_EQ(app.state.ShockData.forceData, (core::Row{-5, 3, 30}));
    EXPECT_TRUE(shown() == before);
    // The notice arrives through the error channel even though the load worked.
    const std::string m = services.takeError();
    EXPECT_NE(m.find("brought in ShockData"), std::string::npos) << m;
}

TEST_F(Damper, MissingMotionRatioOrLscItemTakesTheGlobalOrIsRefused) {
    // At start-up neither global is set, so a missing variable is refused. Setting cbleedvalue
    // moves the refusal on to mrstr, and setting both lets the load fill LSC and the motion ratio
    // from the globals.
    const fs::path file = write("short.mat", without(setupFile(), {"cbleedvalue", "mrstr"}));
    // Nothing has set the two globals since start-up.
    const Snapshot before = snapshot();
    willOpen(file);
    std::string message = errorOf([&] { run("load"); });
    EXPECT_NE(message.find("no variable 'cbleedvalue'"), std::string::npos) << message;
    // The refusal names the missing variable and does not report it as a wrong type.
    EXPECT_EQ(message.find("number matrix"), std::string::npos) << message;
    expectUnchanged(before);

    app.state.cbleedvalue = 4;
    willOpen(file);
    message = errorOf([&] { run("load"); });
    EXPECT_NE(message.find("no variable 'mrstr'"), std::string::npos) << message;

    app.state.mrstr = "2";
    load(file);
    // LSC takes its item from the cbleedvalue global, 4 here, while piston still comes from the
    // file.
    EXPECT_EQ(control("LSC").value, 4);
    EXPECT_EQ(control("motionratio").string, "2");
    EXPECT_EQ(control("piston").string, "46");
}

// A file may carry the valving data set itself; it must be one the program
// can compute with.
TEST_F(Damper, AValvingDataSetInAFileMustPassTheDataCheck) {
    // Reads compforce from the shipped data file as a cell table. Cell (0,0) holds a struct array
    // whose data field is the force matrix edited below.
    datafile::CellTable cells = [&] {
        // The shipped compression forces, with one curve's largest force at 2e7 N.
        const auto vars = datafile::readVariables(
            datafile::locateDataFile(fs::path(KELMODEX_SOURCE_DATA) / "kelmodex_matrix_2008_v22"),
            {"compforce"});
        return vars.at("compforce").cells();
    }();
    auto& records = cells.at(0, 0).structs();
    auto& forces = records.field(0, "data").numbers();
    // Kept so the second half can start again from the shipped forces.
    const datafile::NumberMatrix original = forces;
    forces.data.back() = 2e7;
    const fs::path bad = write("huge.mat", setupFile({{"compforce", Value(cells)}}));
    const Snapshot before = snapshot();
    willOpen(bad);
    // The oversized force makes the whole file refused, the set-up included.
    const std::string message = errorOf([&] { run("load"); });
    EXPECT_NE(message.find("brings a valving data set (compforce)"), std::string::npos) << message;
    expectUnchanged(before);

    // A data set that differs and passes the check is taken: one curve 1 % weaker.
    forces = original;
    for (double& f : forces.data) f *= 0.99;
    load(write("weaker.mat", setupFile({{"compforce", Value(cells)}})));
    // Only the edited curve differs after the load; curve 1 still equals the one in the snapshot.
    EXPECT_EQ(app.state.compforce[0][0], forces.data);
    EXPECT_EQ(app.state.compforce[1], before.state.compforce[1]);
}

TEST_F(Damper, AVersion73HeaderThatMatioCannotReadIsDamaged) {
    // A 128-byte MAT-file header: descriptive text, then version bytes 0x00 0x02 and the endian
    // mark 'IM' in bytes 124 to 127, marking a version 7.3 file. The 512 zero bytes that follow
    // are not a readable body, so the load must report the file as unreadable and change nothing.
    std::string bytes(128, ' ');
    bytes.replace(0, 30, "MATLAB 7.3 MAT-file, Platform:");
    bytes[124] = 0;
    bytes[125] = 2;
    bytes[126] = 'I';
    bytes[127] = 'M';
    bytes += std::string(512, '\0');
    const fs::path file = scratch.curveFolder() / "hdf5.mat";
    writeFileBytes(file, bytes);
    const Snapshot before = snapshot();
    willOpen(file);
    const std::string message = errorOf([&] { run("load"); });
    EXPECT_NE(message.find("Cannot read data file '" + file.string() + "'"), std::string::npos)
        << message;
    expectUnchanged(before);
}

}  // namespace
}  // namespace kelmodex
