// The bleed data file that every Plot reads: its globals pass Load's checks before anything
// changes, and the App's memory of it never serves a file rewritten since.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/handlers.h"
#include "app/kelmodex_interface_v22.h"
#include "core/kelmodex_processor.h"
#include "files/bleedfile.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/graphics/services.h"
#include "synthesis/plotmemory.h"
#include "synthesis/view.h"
#include "tests/support/checked_services.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

// A copy of the data folder whose bleed data file a test rewrites.
struct DataCopy {
    DataCopy() {
        dir = fs::temp_directory_path() /
              ("kelmodex-plotmemory-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::remove_all(dir);
        fs::copy(KELMODEX_SOURCE_DATA, dir, fs::copy_options::recursive);
        // A bleed file written long ago, as the program's own is: settled, so remembered.
        fs::last_write_time(bleedFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ~DataCopy() { fs::remove_all(dir); }
    fs::path bleedFile() const { return files::bleedFilePath(dir); }
    // The shipped bleed tables and one more variable.
    void addToBleedFile(const std::string& name, const datafile::Value& value) const {
        const auto vars = datafile::readAllVariables(bleedFile());
        datafile::writeVariables(bleedFile(), {{"bleedvel", vars.at("bleedvel")},
                                               {"bleedforce", vars.at("bleedforce")},
                                               {name, value}});
    }
    fs::path dir;
    static inline int made = 0;
};

struct Session {
    explicit Session(const fs::path& dir) {
        app.services = &services;
        app.workingDirectoryOverride = dir;
        app::installHandlers(app);
        app::kelmodex_interface_v22(app);
        app.gfx.selectFigure(1);
    }
    void plot() {
        app.gfx.selectFigure(1);
        core::kelmodex_processor(app, "view");
    }
    std::size_t chartLines() { return app.gfx.axes(app.state.plothandle).lines.size(); }
    testing::CheckedServices services;
    core::App app;
};

TEST(PlotBleedFile, ACounterTheFileCannotHoldIsRefusedBeforeAnythingChanges) {
    // 0 and 0.5 once indexed the slot before the first; 20 stored a curve in slot 20.
    for (const double counter : {0.0, 0.5, 20.0, -3.0}) {
        SCOPED_TRACE(counter);
        DataCopy data;
        data.addToBleedFile("counter", datafile::Value::number(counter));
        Session s(data.dir);
        const std::string mrstr = s.app.state.mrstr;
        const std::size_t lines = s.chartLines();
        try {
            s.plot();
            ADD_FAILURE() << "the Plot was not refused";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("'counter'"), std::string::npos) << message;
            EXPECT_NE(message.find("kelmo_bleed_2007_v1"), std::string::npos) << message;
            EXPECT_NE(message.find("from 1 to 15"), std::string::npos) << message;
        }
        EXPECT_EQ(s.app.state.counter, 1);
        EXPECT_EQ(s.app.state.counter2, 1);
        EXPECT_TRUE(s.app.state.plotdata.empty());
        EXPECT_TRUE(s.app.state.bleedvel.empty());  // the file's tables were not taken either
        EXPECT_EQ(s.app.state.mrstr, mrstr);
        EXPECT_EQ(s.chartLines(), lines);
    }
}

TEST(PlotBleedFile, TheSlotCheckedIsTheOneTheFileSets) {
    struct Case {
        double stateCounter, fileCounter;
        bool stored;  // else the overlay limit warning
    };
    // A state already at the limit plots when the file sets slot 3; a file that sets 15
    // opens the warning although the state's counter is 1.
    for (const Case& c : {Case{1, 3, true}, Case{15, 3, true}, Case{1, 15, false}}) {
        SCOPED_TRACE(c.stateCounter);
        SCOPED_TRACE(c.fileCounter);
        DataCopy data;
        data.addToBleedFile("counter", datafile::Value::number(c.fileCounter));
        Session s(data.dir);
        s.app.state.counter = c.stateCounter;
        const int figures = static_cast<int>(s.app.gfx.allFigures().size());
        ASSERT_NO_THROW(s.plot());
        if (c.stored) {
            EXPECT_EQ(s.app.state.counter, c.fileCounter + 1);
            ASSERT_EQ(s.app.state.plotdata.size(), static_cast<std::size_t>(c.fileCounter));
            const core::OverlayRecord& r = s.app.state.plotdata.back();
            EXPECT_FALSE(r.isEmpty());
            EXPECT_EQ(r.curveID1.substr(0, 3), std::to_string(int(c.fileCounter)) + "  ");
        } else {
            EXPECT_EQ(s.app.state.counter, c.stateCounter);
            EXPECT_TRUE(s.app.state.plotdata.empty());
            EXPECT_GT(static_cast<int>(s.app.gfx.allFigures().size()), figures);
        }
    }
}

TEST(PlotBleedFile, OtherValuesAreCheckedByLoadsRules) {
    struct Case {
        std::string name;
        datafile::Value value;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"sitous_vel", datafile::Value::number(0), "unit factor"},
        {"LSC", datafile::Value::number(2.5), "whole number"},
        {"bleedvel", datafile::Value::number(7), "bleedvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataCopy data;
        if (c.name == "bleedvel") {
            const auto vars = datafile::readAllVariables(data.bleedFile());
            datafile::writeVariables(data.bleedFile(),
                                     {{"bleedvel", c.value}, {"bleedforce", vars.at("bleedforce")}});
        } else {
            data.addToBleedFile(c.name, c.value);
        }
        Session s(data.dir);
        try {
            s.plot();
            ADD_FAILURE() << "the Plot was not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
        EXPECT_EQ(s.app.state.counter, 1);
        EXPECT_TRUE(s.app.state.plotdata.empty());
    }
}

TEST(PlotBleedFile, AGoodFileIsTakenWholeAndPlotsAsTheShippedOne) {
    DataCopy data;
    Session shipped(data.dir);
    shipped.plot();
    data.addToBleedFile("cvalve", datafile::Value::text("from the bleed file"));
    Session s(data.dir);
    s.plot();
    // The file's variable replaces the global after the controls were read, as the Plot's
    // steps order it; the curve is the shipped one.
    EXPECT_EQ(s.app.state.cvalve, "from the bleed file");
    EXPECT_EQ(s.app.state.plotdata.at(0).cmpvelocity, shipped.app.state.plotdata.at(0).cmpvelocity);
    EXPECT_EQ(s.app.state.bleedvel, shipped.app.state.bleedvel);
}

// Sets a file's modification time, to the nanosecond.
void setModified(const fs::path& file, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

timespec modifiedOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtim;
}

// The value of the variable x of a file read through the cache.
double xOf(files::BleedFileCache& cache, const fs::path& file) {
    return cache.read(file)->variables.at("x").numbers().data.at(0);
}

TEST(BleedFileCache, ARewriteOfTheSameSizeIsNeverServedStale) {
    DataCopy data;
    const fs::path file = data.dir / "bleed_probe.mat";
    datafile::writeVariables(file, {{"x", datafile::Value::number(1)}});
    files::BleedFileCache cache;
    EXPECT_EQ(xOf(cache, file), 1);

    // Rewritten in place within the same clock tick: same inode, size and time.
    const timespec first = modifiedOf(file);
    const auto size = fs::file_size(file);
    datafile::writeVariables(file, {{"x", datafile::Value::number(2)}});
    ASSERT_EQ(fs::file_size(file), size);
    setModified(file, first);
    EXPECT_EQ(xOf(cache, file), 2);

    // Settled (ten seconds old): read once, then remembered.
    timespec old = first;
    old.tv_sec -= 10;
    setModified(file, old);
    const auto reads = cache.diskReads();
    EXPECT_EQ(xOf(cache, file), 2);
    EXPECT_EQ(xOf(cache, file), 2);
    EXPECT_EQ(cache.diskReads(), reads + 1);

    // Replaced by another file of the same size and the same old time: a new inode.
    const fs::path other = data.dir / "bleed_probe_new.mat";
    datafile::writeVariables(other, {{"x", datafile::Value::number(3)}});
    ASSERT_EQ(fs::file_size(other), size);
    fs::rename(other, file);
    setModified(file, old);
    EXPECT_EQ(xOf(cache, file), 3);

    // Rewritten in place a moment later: a new time.
    old.tv_nsec = (old.tv_nsec + 1) % 1000000000;
    datafile::writeVariables(file, {{"x", datafile::Value::number(4)}});
    setModified(file, old);
    EXPECT_EQ(xOf(cache, file), 4);
}

TEST(PlotMemory, EachAppRemembersItsOwnBleedFile) {
    // Two programs side by side on two data folders, one of whose bleed files is changed.
    DataCopy a, b;
    Session first(a.dir), second(b.dir);
    first.plot();
    second.plot();
    auto vars = datafile::readAllVariables(b.bleedFile());
    for (const char* name : {"bleedvel", "bleedforce"}) {
        auto& elements = vars.at(name).structs().elements;
        std::swap(elements[19], elements[20]);  // the start-up set-up's low-speed record
    }
    datafile::writeVariables(b.bleedFile(), {{"bleedvel", vars.at("bleedvel")},
                                             {"bleedforce", vars.at("bleedforce")}});
    first.plot();
    second.plot();
    EXPECT_EQ(first.app.state.plotdata.at(1).cmpvelocity,
              first.app.state.plotdata.at(0).cmpvelocity);
    EXPECT_NE(second.app.state.plotdata.at(1).cmpvelocity,
              second.app.state.plotdata.at(0).cmpvelocity);
    ASSERT_TRUE(first.app.plotMemory && second.app.plotMemory);
    EXPECT_NE(first.app.plotMemory, second.app.plotMemory);
    EXPECT_EQ(first.app.plotMemory->bleedFile().diskReads(), 1u);
}

}  // namespace
}  // namespace kelmodex
