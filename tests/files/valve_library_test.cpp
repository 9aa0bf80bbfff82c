// The valve library: saved valves at the end of both valve pop-ups, working in Plot, the scans,
// damper files and the valving search; a library or a damper file that does not fit them is
// refused and changes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "files/valvelibrary.h"
#include "synthesis/scans.h"
#include "platform/datafile/matfile.h"
#include "tests/files/files_session.h"
#include "tests/find/find_fixture.h"

namespace kelmodex {
namespace {

using files::SavedValve;
using files::ValveLibrary;
using testing::errorOf;
using testing::readFileBytes;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// The shipped data set's valve lists and curve tables, read once.
struct Shipped {
    core::State state;
    std::vector<std::string> compressionItems, reboundItems;
};
const Shipped& shipped() {
    static const Shipped s = [] {
        testing::CheckedServices services;
        core::App app;
        app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
        app.gfx.selectFigure(1);
        return Shipped{app.state, app.gfx.findControl("CompressionValve")->items,
                       app.gfx.findControl("ReboundValve")->items};
    }();
    return s;
}

// A saved valve made of data-set valve `valve` (0-based): its records with every force times
// factor (the velocities kept, so a factor of 1 is the data-set valve itself).
SavedValve copyOf(const std::string& name, std::size_t valve, double factor = 1.0) {
    const core::State& s = shipped().state;
    SavedValve v{name, s.compvel.at(valve), s.compforce.at(valve), s.rebvel.at(valve),
                 s.rebforce.at(valve)};
    for (auto* table : {&v.compForce, &v.rebForce}) {
        for (auto& record : *table) {
            for (double& f : record) f *= factor;
        }
    }
    return v;
}

// The program started in a scratch folder whose data folder holds the library given (none:
// no library file), or the bytes given as the library file.
struct WithLibrary {
    testing::WorkingFolder scratch;
    std::string bytesBefore;  // the library file as it was before the program started
    fs::path library() const {
        return scratch.root() / files::kValveLibraryFolderName / files::kValveLibraryFileName;
    }
    explicit WithLibrary(const std::optional<ValveLibrary>& lib) {
        fs::create_directories(library().parent_path());
        if (lib) files::writeValveLibrary(library(), *lib);
        bytesBefore = readFileBytes(library());
    }
    explicit WithLibrary(const std::string& bytes) {
        fs::create_directories(library().parent_path());
        writeFileBytes(library(), bytes);
        bytesBefore = bytes;
    }
};

class LibrarySession : public WithLibrary, public testing::Session {
  public:
    explicit LibrarySession(const std::optional<ValveLibrary>& lib = std::nullopt)
        : WithLibrary(lib), Session(scratch.root()) {}
    explicit LibrarySession(const std::string& bytes) : WithLibrary(bytes), Session(scratch.root()) {}

    const std::vector<std::string>& items(const std::string& tag) { return control(tag).items; }
    void willSave(const fs::path& file) {
        services.nextSave = {false, file.filename().string(), file.parent_path().string() + "/"};
    }
    void willOpen(const fs::path& file) {
        services.nextOpen = {false, file.filename().string(), file.parent_path().string() + "/"};
    }
    // Presses Plot and returns the stored record.
    const core::OverlayRecord& plotRecord() {
        plot();
        return app.state.plotdata.at(static_cast<std::size_t>(app.state.counter) - 2);
    }
};

std::vector<std::string> withSaved(std::vector<std::string> items,
                                   const std::vector<std::string>& saved) {
    items.insert(items.end(), saved.begin(), saved.end());
    return items;
}

// --- start-up and the pop-ups -------------------------------------------------------------

TEST(ValveLibrary, SavedValvesFollowTheDataSetsValvesInBothPopups) {
    LibrarySession p(ValveLibrary{copyOf("Stiff A", 3, 1.3), copyOf("Soft B", 5, 0.9)});
    EXPECT_EQ(p.services.errors, 0) << p.services.lastError;
    EXPECT_EQ(p.items("CompressionValve"),
              withSaved(shipped().compressionItems, {"Stiff A", "Soft B"}));
    EXPECT_EQ(p.items("ReboundValve"), withSaved(shipped().reboundItems, {"Stiff A", "Soft B"}));
    const std::size_t n = shipped().compressionItems.size();
    const core::State& s = p.app.state;
    EXPECT_EQ(s.savedValves, (std::vector<std::string>{"Stiff A", "Soft B"}));
    ASSERT_EQ(s.compforce.size(), n + 2);
    EXPECT_EQ(s.compforce[n], copyOf("Stiff A", 3, 1.3).compForce);
    EXPECT_EQ(s.rebforce[n + 1], copyOf("Soft B", 5, 0.9).rebForce);
    EXPECT_EQ(s.compvel[n + 1], shipped().state.compvel[5]);
}

TEST(ValveLibrary, NoLibraryFileMeansTheDataSetsValvesOnly) {
    LibrarySession p;
    EXPECT_EQ(p.services.errors, 0);
    EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
    EXPECT_TRUE(p.app.state.savedValves.empty());
}

// A library that breaks a rule of the data set, or is no library at all, is refused with a
// message at start-up: the program runs with the data set's valves, nothing else changed.
TEST(ValveLibrary, ABadLibraryIsRefusedAndChangesNothing) {
    auto lowForces = copyOf("Weak", 2, 0.01);  // largest forces below 99 N
    auto repeated = copyOf("Repeat", 2);
    repeated.compVel[20][4] = repeated.compVel[20][3];
    auto falling = copyOf("Falling", 2);
    std::swap(falling.rebForce[7][5], falling.rebForce[7][6]);
    auto shortValve = copyOf("Short", 2);
    shortValve.compVel.pop_back();  // one high-speed record fewer than the HSC menu reaches
    shortValve.compForce.pop_back();
    auto unnamed = copyOf("", 2);
    auto shipName = copyOf(shipped().compressionItems.at(4), 2);
    const struct {
        const char* what;
        ValveLibrary library;
        std::string message;
    } cases[] = {
        {"forces below 99 N", {copyOf("Good", 1), lowForces}, "Weak"},
        {"a repeated velocity", {repeated}, "Repeat"},
        {"forces out of order", {falling}, "Falling"},
        {"a record missing", {shortValve}, "Short"},
        {"two valves of one name", {copyOf("Twin", 1), copyOf("Twin", 2)}, "two valves named 'Twin'"},
        {"a valve without a name", {unnamed}, "without a name"},
        {"the name of a data-set valve", {shipName}, "the name of a valve of the data set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibrarySession p(c.library);
        const std::string m = p.services.takeError();
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_NE(m.find("valve library"), std::string::npos);
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
        EXPECT_EQ(p.items("ReboundValve"), shipped().reboundItems);
        EXPECT_TRUE(p.app.state.savedValves.empty());
        EXPECT_EQ(p.app.state.compvel, shipped().state.compvel);
        EXPECT_EQ(p.app.state.rebforce, shipped().state.rebforce);
        EXPECT_FALSE(p.bytesBefore.empty());
        EXPECT_TRUE(readFileBytes(p.library()) == p.bytesBefore);
    }
}

TEST(ValveLibrary, AFileThatIsNoLibraryIsRefused) {
    // Not a data file; then a data file without the library's variables; then names and
    // records that do not pair up.
    {
        LibrarySession p(std::string("not a library"));
        p.services.takeError();
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
    }
    testing::ScratchFolder other("valve-library-other");
    datafile::writeVariables(other.path() / "x.mat",
                             {{"valvenames", datafile::Value(datafile::CellTable{0, 1, {}})}});
    {
        LibrarySession p(readFileBytes(other.path() / "x.mat"));
        const std::string m = p.services.takeError();
        EXPECT_NE(m.find("valvecompvel"), std::string::npos) << m;
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
    }
    files::writeValveLibrary(other.path() / "y.mat", {copyOf("A", 1), copyOf("B", 2)});
    auto vars = datafile::readAllVariables(other.path() / "y.mat");
    datafile::CellTable one{1, 1, {datafile::Value::text("A")}};
    datafile::NamedValues ordered = {{"valvenames", datafile::Value(one)}};
    for (const char* t : {"valvecompression", "valverebound"}) ordered.emplace_back(t, vars.at(t));
    datafile::writeVariables(other.path() / "y.mat", ordered);
    {
        LibrarySession p(readFileBytes(other.path() / "y.mat"));
        const std::string m = p.services.takeError();
        EXPECT_NE(m.find("holds 2 valves"), std::string::npos) << m;
        EXPECT_TRUE(p.app.state.savedValves.empty());
    }
}

// --- a saved valve works wherever a valve works --------------------------------------------

// A saved copy of a data-set valve gives that valve's curves to the last bit, in Plot and in
// the scans, in both branches: the pop-up position reads the saved records.
TEST(ValveLibrary, ASavedCopyPlotsAndScansAsTheValveItCopies) {
    const std::size_t valve = 6;
    LibrarySession p(ValveLibrary{copyOf("Other", 2, 1.2), copyOf("Copy", valve)});
    const std::string original = shipped().compressionItems.at(valve);
    p.choose("HSC", "20");
    p.choose("HSR", "31");
    p.choose("CompressionValve", original);
    p.choose("ReboundValve", shipped().reboundItems.at(valve));
    using model::ScanAdjuster;
    auto scans = [&] {
        std::vector<std::vector<synthesis::ScanCurve>> out;
        for (ScanAdjuster a : {ScanAdjuster::HSC, ScanAdjuster::HSR, ScanAdjuster::LSC}) {
            out.push_back(synthesis::scanCurves(p.app.state, a, true));
        }
        return out;
    };
    const core::OverlayRecord a = p.plotRecord();
    const auto scanA = scans();

    p.choose("CompressionValve", "Copy");
    p.choose("ReboundValve", "Copy");
    const core::OverlayRecord b = p.plotRecord();
    EXPECT_EQ(a.compression_force, b.compression_force);
    EXPECT_EQ(a.compression_velocity, b.compression_velocity);
    EXPECT_EQ(a.rebound_force, b.rebound_force);
    EXPECT_NE(b.curveID1.find("Comp:  Copy"), std::string::npos) << b.curveID1;
    const auto scanB = scans();
    ASSERT_EQ(scanA.size(), scanB.size());
    for (std::size_t i = 0; i < scanA.size(); ++i) {
        ASSERT_EQ(scanA[i].size(), scanB[i].size());
        ASSERT_GT(scanA[i].size(), 2u);
        for (std::size_t k = 0; k < scanA[i].size(); ++k) {
            EXPECT_EQ(scanA[i][k].position, scanB[i][k].position);
            EXPECT_EQ(scanA[i][k].force, scanB[i][k].force) << "scan " << i << ", curve " << k;
        }
    }
    // The scan buttons draw them.
    p.act("hscscan");
    p.act("hsrscan");
    EXPECT_GE(p.chart().lines.size(), 11u);

    // Export and Update # name it as Plot does.
    p.type("plotindex", "2");
    p.act("export");
    EXPECT_NE(readFileBytes(p.scratch.curveFolder() / "export.txt").find("Comp:  Copy"),
              std::string::npos);
    p.choose("ReboundValve", "Other");
    p.type("curveselect", "2");
    p.act("overwrite");
    EXPECT_NE(p.app.state.plotdata.at(1).curveID1.find("Reb:  Other"), std::string::npos)
        << p.app.state.plotdata.at(1).curveID1;

    // The scaled valve plots its own, larger forces.
    p.choose("CompressionValve", "Other");
    const core::OverlayRecord c = p.plotRecord();
    p.choose("CompressionValve", shipped().compressionItems.at(2));
    const core::OverlayRecord d = p.plotRecord();
    double scaled = 0;
    ASSERT_TRUE(model::forceAtVelocity(c.compression_velocity, c.compression_force,
                                       d.compression_velocity.back(), scaled));
    EXPECT_GT(scaled, d.compression_force.back() * 1.1);
}

TEST(ValveLibrary, TheValvingSearchFindsASavedValve) {
    LibrarySession p(ValveLibrary{copyOf("Found", 9, 1.37)});
    p.choose("CompressionValve", "Found");
    p.choose("ReboundValve", "Found");
    p.choose("HSC", "17");
    p.choose("LSC", "12");
    p.choose("HSR", "25");
    p.choose("LSR", "9");
    const find::Target target = findtest::recordTarget(p.plotRecord(), 7);
    p.app.gfx.selectFigure(1);
    model::SearchSettings settings;
    settings.geometry = find::typedGeometry(p.app.gfx);
    const model::SearchResult r =
        find::runSearch(p.app, find::setupLists(p.app.gfx), target, settings);
    for (const model::BranchResult* b : {&r.compression, &r.rebound}) {
        ASSERT_FALSE(b->matches.empty());
        EXPECT_EQ(b->matches[0].valve.text, "Found");
        EXPECT_EQ(b->matches[0].rms, 0.0);
        EXPECT_EQ(b->candidates, (shipped().compressionItems.size() + 1) * 51u * 40u);
    }
}

// --- damper files ----------------------------------------------------------------------------

TEST(ValveLibrary, ADamperFileFindsItsSavedValveByNameWhereverTheLibraryHoldsItNow) {
    testing::ScratchFolder files("valve-library-damper");
    const fs::path damper = files.path() / "saved.mat";
    const fs::path plain = files.path() / "plain.mat";
    {
        LibrarySession p(ValveLibrary{copyOf("First", 1, 1.1), copyOf("Second", 3, 1.2)});
        p.choose("CompressionValve", "Second");
        p.choose("ReboundValve", shipped().reboundItems.at(4));
        p.willSave(damper);
        p.act("save");
        // A data-set valve on both sides: the file is the twelve variables, as always.
        p.choose("CompressionValve", shipped().compressionItems.at(2));
        p.willSave(plain);
        p.act("save");
    }
    const auto vars = datafile::readAllVariables(damper);
    ASSERT_TRUE(vars.count(files::kCompressionValveName));
    EXPECT_EQ(vars.at(files::kCompressionValveName).text(), "Second");
    EXPECT_FALSE(vars.count(files::kReboundValveName));
    EXPECT_EQ(datafile::readAllVariables(plain).size(), 12u);

    // The library changed since: "Second" moved to the first saved place.
    LibrarySession p(ValveLibrary{copyOf("Second", 3, 1.2), copyOf("Third", 4)});
    p.willOpen(damper);
    p.act("load");
    EXPECT_EQ(p.services.errors, 0);
    EXPECT_EQ(p.control("CompressionValve").selectedItem(), "Second");
    EXPECT_EQ(p.control("ReboundValve").selectedItem(), shipped().reboundItems.at(4));
    const core::OverlayRecord r = p.plotRecord();
    EXPECT_NE(r.curveID1.find("Second"), std::string::npos);
    p.willOpen(plain);
    p.act("load");
    EXPECT_EQ(p.control("CompressionValve").selectedItem(), shipped().compressionItems.at(2));
}

// What load must leave as it was when it refuses a file.
struct Snapshot {
    std::vector<double> values;
    std::vector<std::string> strings;
    std::size_t overlays;
    std::vector<std::string> saved;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(LibrarySession& p) {
    Snapshot s;
    p.app.gfx.selectFigure(1);
    for (graphics::ObjectId id : p.app.gfx.figure(1).children) {
        if (!p.app.gfx.isControl(id)) continue;
        s.values.push_back(p.app.gfx.control(id).value);
        s.strings.push_back(p.app.gfx.control(id).string);
    }
    s.overlays = p.app.state.plotdata.size();
    s.saved = p.app.state.savedValves;
    return s;
}

TEST(ValveLibrary, ADamperFileNamingAValveTheLibraryNoLongerHoldsIsRefused) {
    testing::ScratchFolder files("valve-library-missing");
    const fs::path damper = files.path() / "gone.mat";
    {
        LibrarySession p(ValveLibrary{copyOf("Kept", 1, 1.1), copyOf("Gone", 3, 1.2)});
        p.choose("ReboundValve", "Gone");
        p.willSave(damper);
        p.act("save");
    }
    // Without the library, and with one that lacks the valve.
    for (const auto& library : {std::optional<ValveLibrary>(), std::optional<ValveLibrary>(
                                                                   ValveLibrary{copyOf("Kept", 1, 1.1)})}) {
        LibrarySession p(library);
        p.choose("CompressionValve", shipped().compressionItems.at(7));
        p.plot();
        const Snapshot before = snapshot(p);
        p.willOpen(damper);
        const std::string message = errorOf([&] { p.act("load"); });
        EXPECT_NE(message.find("'Gone'"), std::string::npos) << message;
        EXPECT_NE(message.find("no longer holds"), std::string::npos) << message;
        EXPECT_EQ(snapshot(p), before);
    }
    // A file that selects a saved valve's place by number alone was saved with other lists.
    auto vars = datafile::readAllVariables(damper);
    vars.erase(files::kReboundValveName);
    const fs::path unnamed = files.path() / "unnamed.mat";
    datafile::writeVariables(unnamed, datafile::NamedValues(vars.begin(), vars.end()));
    LibrarySession p(ValveLibrary{copyOf("Kept", 1, 1.1), copyOf("Other", 3, 1.2)});
    const Snapshot before = snapshot(p);
    p.willOpen(unnamed);
    const std::string message = errorOf([&] { p.act("load"); });
    EXPECT_NE(message.find("names no saved valve"), std::string::npos) << message;
    EXPECT_EQ(snapshot(p), before);
}

// --- "Save as valve" ---------------------------------------------------------------------------

TEST(ValveLibrary, SavingAValveStoresItAndAddsItToBothPopupsAtOnce) {
    LibrarySession p(ValveLibrary{copyOf("Old", 1, 1.1)});
    files::saveValve(p.app, copyOf("New", 8, 1.25));
    EXPECT_EQ(p.items("CompressionValve"), withSaved(shipped().compressionItems, {"Old", "New"}));
    EXPECT_EQ(p.items("ReboundValve"), withSaved(shipped().reboundItems, {"Old", "New"}));
    EXPECT_TRUE(files::hasSavedValve(p.app, "New"));
    const ValveLibrary stored = files::readValveLibrary(p.library());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].name, "New");
    EXPECT_EQ(stored[1].rebVel, copyOf("New", 8, 1.25).rebVel);
    EXPECT_EQ(stored[1].compForce, copyOf("New", 8, 1.25).compForce);
    // Usable at once, and there again at the next start.
    p.choose("CompressionValve", "New");
    EXPECT_FALSE(p.plotRecord().compression_force.empty());
    LibrarySession again(stored);
    EXPECT_EQ(again.items("ReboundValve"), withSaved(shipped().reboundItems, {"Old", "New"}));
}

TEST(ValveLibrary, SavingIntoAMissingLibraryCreatesIt) {
    LibrarySession p;
    ASSERT_FALSE(fs::exists(p.library()));
    files::saveValve(p.app, copyOf("First", 0, 1.05));
    EXPECT_EQ(files::readValveLibrary(p.library()).size(), 1u);
    EXPECT_EQ(p.app.state.savedValves, std::vector<std::string>{"First"});
}

// A name in use, a valve that breaks a rule of the data set, and a library file that cannot be
// read (never written over) are refused; the file, the pop-ups and the tables stay as they were.
TEST(ValveLibrary, ARefusedSaveChangesNothing) {
    auto lowForces = copyOf("Weak", 2, 0.01);
    const struct {
        const char* what;
        SavedValve valve;
        bool spoilFile;
        std::string message;
    } cases[] = {
        {"a saved valve's name", copyOf("Old", 3, 1.2), false, "already exists"},
        {"a data-set valve's name", copyOf(shipped().compressionItems.at(0), 3), false,
         "the name of a valve of the data set"},
        {"forces below 99 N", lowForces, false, "Weak"},
        {"an unreadable library", copyOf("Fine", 3, 1.2), true, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibrarySession p(ValveLibrary{copyOf("Old", 1, 1.1)});
        if (c.spoilFile) writeFileBytes(p.library(), "spoilt");
        const std::string file = readFileBytes(p.library());
        const auto compressionItems = p.items("CompressionValve");
        const auto tables = p.app.state.compforce;
        const std::string message = errorOf([&] { files::saveValve(p.app, c.valve); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("not saved"), std::string::npos) << message;
        EXPECT_EQ(readFileBytes(p.library()), file);
        EXPECT_EQ(p.items("CompressionValve"), compressionItems);
        EXPECT_EQ(p.items("ReboundValve").size(), compressionItems.size());
        EXPECT_EQ(p.app.state.compforce, tables);
        EXPECT_EQ(p.app.state.savedValves, std::vector<std::string>{"Old"});
    }
}

// --- names, bounds, the library's place -------------------------------------------------------

// A name is at most 40 characters, one line, without leading or trailing blanks. A library
// holding another name is refused whole at start-up, naming the valve by its first 40
// characters; "Save as valve" refuses such a name with a message and saves nothing.
TEST(ValveLibrary, ValveNamesAreShortOneLineAndTrimmed) {
    const std::string forty(40, 'n');
    const std::string fortyWide = [] {  // 40 characters of two bytes each
        std::string s;
        for (int i = 0; i < 40; ++i) s += "\xc3\xa9";
        return s;
    }();
    const struct {
        const char* what;
        std::string name;
        std::string shown;    // the name as the message shows it; empty: accepted
        std::string problem;
    } cases[] = {
        {"40 characters", forty, "", ""},
        {"40 two-byte characters", fortyWide, "", ""},
        {"inner blanks", "Soft  B 2", "", ""},
        {"41 characters", forty + "x", forty + "...", "is 41 characters long"},
        {"100,000 characters", std::string(100000, 'L'), std::string(40, 'L') + "...",
         "is 100000 characters long"},
        {"a line break", "Two\nlines", "Two\\x0Alines", "control character"},
        {"a NUL", std::string("Ab\0cd", 5), "Ab\\x00cd", "control character"},
        {"a leading blank", " Lead", " Lead", "begins or ends with a blank"},
        {"a trailing blank", "Trail ", "Trail ", "begins or ends with a blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            LibrarySession p(ValveLibrary{copyOf("Good", 1, 1.1), copyOf(c.name, 2, 1.2)});
            if (c.shown.empty()) {
                EXPECT_EQ(p.services.errors, 0) << p.services.lastError;
                EXPECT_EQ(p.app.state.savedValves, (std::vector<std::string>{"Good", c.name}));
            } else {
                const std::string m = p.services.takeError();
                EXPECT_NE(m.find("'" + c.shown + "'"), std::string::npos) << m;
                EXPECT_NE(m.find(c.problem), std::string::npos) << m;
                EXPECT_NE(m.find("was not loaded"), std::string::npos) << m;
                EXPECT_LT(m.size(), 1000u);
                EXPECT_TRUE(p.app.state.savedValves.empty());
                EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
            }
        }
        LibrarySession p(ValveLibrary{copyOf("Good", 1, 1.1)});
        if (c.shown.empty()) {
            files::saveValve(p.app, copyOf(c.name, 2, 1.2));
            EXPECT_EQ(files::readValveLibrary(p.library()).back().name, c.name);
            continue;
        }
        const std::string m = errorOf([&] { files::saveValve(p.app, copyOf(c.name, 2, 1.2)); });
        EXPECT_NE(m.find("'" + c.shown + "'"), std::string::npos) << m;
        EXPECT_NE(m.find(c.problem), std::string::npos) << m;
        EXPECT_NE(m.find("not saved"), std::string::npos) << m;
        EXPECT_EQ(std::strlen(m.c_str()), m.size());
        EXPECT_TRUE(readFileBytes(p.library()) == p.bytesBefore);
        EXPECT_EQ(p.app.state.savedValves, std::vector<std::string>{"Good"});
    }
}

// Too many valves, or too large a file, is refused before the valves are read or checked:
// at once, whatever the file holds.
TEST(ValveLibrary, ALibraryPastItsBoundsIsRefusedAtOnce) {
    testing::ScratchFolder other("valve-library-bounds");
    // 1001 valves without records; 1000 would be read on and refused by their records.
    ValveLibrary many;
    for (int i = 0; i < 1001; ++i) many.push_back({"V" + std::to_string(i), {}, {}, {}, {}});
    files::writeValveLibrary(other.path() / "many.mat", many);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string message;
    } cases[] = {
        {"1001 valves", [&](const fs::path& f) { fs::copy_file(other.path() / "many.mat", f); },
         "holds 1001 valves; a valve library holds at most 1000"},
        // Refused by the count in the names' header: the spoilt data behind it is never read.
        {"1001 valves, the data after the names' header spoilt",
         [&](const fs::path& f) {
             std::string bytes = readFileBytes(other.path() / "many.mat");
             std::fill(bytes.begin() + 400, bytes.end(), '\xff');
             writeFileBytes(f, bytes);
         },
         "holds 1001 valves; a valve library holds at most 1000"},
        {"a file past 64 MB",
         [](const fs::path& f) {
             writeFileBytes(f, "MATLAB 5.0 MAT-file");
             fs::resize_file(f, files::kMaxLibraryBytes + 1);  // sparse: no time to write
         },
         "a valve library is at most 64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = other.path() / "library.mat";
        fs::remove(file);
        c.make(file);
        const auto start = std::chrono::steady_clock::now();
        const std::string m = errorOf([&] { files::readValveLibrary(file); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_NE(m.find("'" + file.string() + "'"), std::string::npos) << m;
    }
    ValveLibrary thousand(many.begin(), many.begin() + 1000);
    files::writeValveLibrary(other.path() / "thousand.mat", thousand);
    EXPECT_EQ(files::readValveLibrary(other.path() / "thousand.mat").size(), 1000u);
}

// Libraries written in the older layout (nested record tables) still load, valve for valve.
TEST(ValveLibrary, ALibraryOfTheOlderLayoutStillLoads) {
    const ValveLibrary valves{copyOf("Old one", 3, 1.3), copyOf("Old two", 5, 0.9)};
    datafile::CellTable names{2, 1, {}};
    for (const auto& v : valves) names.cells.push_back(datafile::Value::text(v.name));
    datafile::NamedValues vars = {{"valvenames", datafile::Value(names)}};
    const std::pair<const char*, std::vector<std::vector<double>> SavedValve::*> tables[] = {
        {"valvecompvel", &SavedValve::compVel}, {"valvecompforce", &SavedValve::compForce},
        {"valverebvel", &SavedValve::rebVel}, {"valverebforce", &SavedValve::rebForce}};
    for (const auto& [name, field] : tables) {
        datafile::CellTable cells{2, 1, {}};
        for (const auto& v : valves) {
            datafile::StructArray records{1, (v.*field).size(), {"data"}, {}};
            for (const auto& r : v.*field) {
                records.elements.push_back({datafile::Value(datafile::NumberMatrix::row(r))});
            }
            cells.cells.push_back(datafile::Value(std::move(records)));
        }
        vars.emplace_back(name, datafile::Value(std::move(cells)));
    }
    testing::ScratchFolder other("valve-library-old-layout");
    datafile::writeVariables(other.path() / "old.mat", vars);
    LibrarySession p(readFileBytes(other.path() / "old.mat"));
    EXPECT_EQ(p.services.errors, 0) << p.services.lastError;
    EXPECT_EQ(p.app.state.savedValves, (std::vector<std::string>{"Old one", "Old two"}));
    const std::size_t n = shipped().compressionItems.size();
    EXPECT_EQ(p.app.state.compforce.at(n), valves[0].compForce);
    EXPECT_EQ(p.app.state.rebvel.at(n + 1), valves[1].rebVel);
    // Saving a valve keeps the old valves, in the new layout.
    files::saveValve(p.app, copyOf("New", 4, 1.1));
    const ValveLibrary stored = files::readValveLibrary(p.library());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].compForce, valves[0].compForce);
    EXPECT_EQ(stored[1].rebForce, valves[1].rebForce);
}

// Where older versions kept it, among the damper files, the library is moved to its own
// folder at start-up and loaded; a file of that name that is no library is left alone.
TEST(ValveLibrary, ALibraryInTheDamperFolderMovesToItsOwnFolder) {
    {
        testing::WorkingFolder scratch;
        const fs::path old = scratch.curveFolder() / files::kValveLibraryFileName;
        files::writeValveLibrary(old, {copyOf("Moved", 2, 1.2)});
        const std::string bytes = readFileBytes(old);
        testing::Session p(scratch.root());
        EXPECT_EQ(p.services.errors, 0) << p.services.lastError;
        EXPECT_EQ(p.app.state.savedValves, std::vector<std::string>{"Moved"});
        EXPECT_FALSE(fs::exists(old));
        const fs::path now = files::valveLibraryPath(p.app);
        EXPECT_EQ(now, scratch.root() / "library" / files::kValveLibraryFileName);
        EXPECT_TRUE(readFileBytes(now) == bytes);
    }
    testing::WorkingFolder scratch;
    const fs::path old = scratch.curveFolder() / files::kValveLibraryFileName;
    datafile::writeVariables(old, {{"cvalvevalue", datafile::Value::number(1)}});
    const std::string bytes = readFileBytes(old);
    testing::Session p(scratch.root());
    EXPECT_EQ(p.services.errors, 0) << p.services.lastError;
    EXPECT_TRUE(readFileBytes(old) == bytes);
    EXPECT_FALSE(fs::exists(files::valveLibraryPath(p.app)));
    EXPECT_TRUE(p.app.state.savedValves.empty());
}

// --- saving while another copy of the program saves -------------------------------------------

// Another copy of the program saved a valve since this one started: its valve stays in the
// file, and its name is refused here with a message that says so.
TEST(ValveLibrary, AValveAnotherCopySavedMeanwhileIsKept) {
    LibrarySession p(ValveLibrary{copyOf("Old", 1, 1.1)});
    // The other copy's save, as its file shows it.
    files::writeValveLibrary(p.library(), {copyOf("Old", 1, 1.1), copyOf("Theirs", 2, 1.2)});
    const std::string theirs = readFileBytes(p.library());
    const std::string m = errorOf([&] { files::saveValve(p.app, copyOf("Theirs", 3, 1.3)); });
    EXPECT_NE(m.find("already holds a valve named 'Theirs'"), std::string::npos) << m;
    EXPECT_NE(m.find("another copy of the program"), std::string::npos) << m;
    EXPECT_NE(m.find("not saved"), std::string::npos) << m;
    EXPECT_TRUE(readFileBytes(p.library()) == theirs);
    EXPECT_EQ(p.app.state.savedValves, std::vector<std::string>{"Old"});

    files::saveValve(p.app, copyOf("Mine", 4, 1.1));
    std::vector<std::string> names;
    for (const auto& v : files::readValveLibrary(p.library())) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Old", "Theirs", "Mine"}));
}

// Two copies of the program save a valve each at the same moment, many times over: every
// save that reports success is in the file, none is lost.
TEST(ValveLibrary, TwoCopiesSavingAtOnceLoseNoValve) {
    LibrarySession p;
    const int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                char go = 0;
                ::close(ready[1]);
                if (::read(ready[0], &go, 1) != 0) ::_exit(3);  // end of file: start
                try {
                    files::saveValve(p.app, copyOf("R" + std::to_string(round) + " copy " +
                                                       std::to_string(c),
                                                   static_cast<std::size_t>(c + 1), 1.1));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    ::_exit(1);
                }
                ::_exit(0);
            }
        }
        ::close(ready[0]);
        ::close(ready[1]);  // both copies start saving now
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
    std::set<std::string> stored;
    for (const auto& v : files::readValveLibrary(p.library())) stored.insert(v.name);
    EXPECT_EQ(stored.size(), 2u * rounds);
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(stored.count("R" + std::to_string(round) + " copy " + std::to_string(c)))
                << "round " << round << ", copy " << c;
        }
    }
}

// A library folder the user may not write: the save fails with a message, and the file,
// the pop-ups and the tables stay as they were. Root may write anywhere, so the save runs
// as an ordinary user in a child process.
TEST(ValveLibrary, AFailedWriteSaysSoAndChangesNothing) {
    LibrarySession p(ValveLibrary{copyOf("Old", 1, 1.1)});
    const fs::path folder = p.library().parent_path();
    // The lock file may be written, the folder not: the new library cannot be made.
    const fs::path lock = folder / files::kValveLibraryLockName;
    writeFileBytes(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(p.library().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    for (fs::path up = folder.parent_path(); up != up.root_path(); up = up.parent_path()) {
        if (up == fs::temp_directory_path().parent_path()) break;
        ::chmod(up.c_str(), 0755);
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string out;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                out = "cannot become nobody";
            }
        }
        if (out.empty()) {
            try {
                files::saveValve(p.app, copyOf("New", 3, 1.2));
                out = "saved";
            } catch (const Error& e) {
                out = std::string("message:") + e.what();
                if (p.app.state.savedValves != std::vector<std::string>{"Old"} ||
                    p.items("CompressionValve") !=
                        withSaved(shipped().compressionItems, {"Old"})) {
                    out = "the program changed: " + out;
                }
            }
        }
        if (::write(report[1], out.data(), out.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(out.rfind("message:", 0), 0u) << out;
    EXPECT_NE(out.find("The valve was not saved"), std::string::npos) << out;
    EXPECT_NE(out.find("The valve library is unchanged."), std::string::npos) << out;
    EXPECT_TRUE(readFileBytes(p.library()) == p.bytesBefore);
    ASSERT_EQ(files::readValveLibrary(p.library()).size(), 1u);
}

}  // namespace
}  // namespace kelmodex
