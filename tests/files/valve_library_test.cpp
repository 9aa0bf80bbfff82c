// The valve library: saved valves at the end of both valve pop-ups, working in Plot, the scans,
// damper files and the valving search; a library or a damper file that does not fit them is
// refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
        graphics::ScriptedServices services;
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
    fs::path library() const { return scratch.curveFolder() / files::kValveLibraryFileName; }
    explicit WithLibrary(const std::optional<ValveLibrary>& lib) {
        if (lib) files::writeValveLibrary(library(), *lib);
    }
    explicit WithLibrary(const std::string& bytes) { writeFileBytes(library(), bytes); }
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
        const std::string before = readFileBytes(p.library());
        EXPECT_EQ(p.services.errors, 1);
        EXPECT_NE(p.services.lastError.find(c.message), std::string::npos) << p.services.lastError;
        EXPECT_NE(p.services.lastError.find("valve library"), std::string::npos);
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
        EXPECT_EQ(p.items("ReboundValve"), shipped().reboundItems);
        EXPECT_TRUE(p.app.state.savedValves.empty());
        EXPECT_EQ(p.app.state.compvel, shipped().state.compvel);
        EXPECT_EQ(p.app.state.rebforce, shipped().state.rebforce);
        EXPECT_EQ(readFileBytes(p.library()), before);
    }
}

TEST(ValveLibrary, AFileThatIsNoLibraryIsRefused) {
    // Not a data file; then a data file without the library's variables; then names and
    // records that do not pair up.
    {
        LibrarySession p(std::string("not a library"));
        EXPECT_EQ(p.services.errors, 1);
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
    }
    testing::ScratchFolder other("valve-library-other");
    datafile::writeVariables(other.path() / "x.mat", {{"valvenames", datafile::Value::number(1)}});
    {
        LibrarySession p(readFileBytes(other.path() / "x.mat"));
        EXPECT_EQ(p.services.errors, 1);
        EXPECT_NE(p.services.lastError.find("valvecompvel"), std::string::npos)
            << p.services.lastError;
        EXPECT_EQ(p.items("CompressionValve"), shipped().compressionItems);
    }
    files::writeValveLibrary(other.path() / "y.mat", {copyOf("A", 1), copyOf("B", 2)});
    auto vars = datafile::readAllVariables(other.path() / "y.mat");
    datafile::CellTable one{1, 1, {datafile::Value::text("A")}};
    datafile::NamedValues ordered = {{"valvenames", datafile::Value(one)}};
    for (const char* t : {"valvecompvel", "valvecompforce", "valverebvel", "valverebforce"}) {
        ordered.emplace_back(t, vars.at(t));
    }
    datafile::writeVariables(other.path() / "y.mat", ordered);
    {
        LibrarySession p(readFileBytes(other.path() / "y.mat"));
        EXPECT_EQ(p.services.errors, 1);
        EXPECT_NE(p.services.lastError.find("holds 2 valves"), std::string::npos)
            << p.services.lastError;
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

}  // namespace
}  // namespace kelmodex
