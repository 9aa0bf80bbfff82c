// The Plot computation that the search shares: limits and geometries it refuses before storing
// or drawing anything, the force bound of the data, and the remembered bleed data and
// resamplings, which must answer exactly as reading and computing afresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include "find_fixture.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::findtest {
namespace {

namespace fs = std::filesystem;

// What a refused Plot must leave as it was.
struct PlotState {
    double counter;
    std::size_t records, chartLines, idTexts;
    std::optional<double> LSC, HSR;
    std::string mrstr, cvalve;
    bool operator==(const PlotState&) const = default;
};

class PlotRefusal : public ::testing::Test, public Session {
  protected:
    PlotState state() {
        const core::State& s = app.state;
        return {s.counter,
                s.plotdata.size(),
                app.gfx.axes(s.plothandle).lines.size(),
                app.gfx.axes(s.IDhandle).texts.size(),
                s.LSC,
                s.HSR,
                s.mrstr,
                s.cvalve};
    }
    std::string refusal() {
        try {
            plot();
        } catch (const Error& e) {
            return e.what();
        }
        ADD_FAILURE() << "the Plot was not refused";
        return {};
    }
};

TEST_F(PlotRefusal, LimitsAndGeometriesThatCannotBeShownStopThePlotBeforeAnythingChanges) {
    struct Case {
        std::string tag, text, expect;
    };
    const std::vector<Case> cases = {
        {"xmax", "ten", "vmax"},
        {"ymin", "", "fmin"},
        {"xmin", "10", "vmin"},  // equal to vmax (10 at start-up)
        {"ymax", "-600", "fmin"},
        {"xmax", "Inf", "vmax"},
        {"piston", "1e201", "The piston diameter 1e+201 mm gives no curve"},
        {"motionratio", "1e-320", "not a finite number"},
        {"internalshaft", "1e200", "The piston diameter 1e+201 mm gives no curve"},
        {"piston", "999999999", "The piston diameter 999999999 mm gives no curve"},
    };
    Damper s{"L45", "3", "40", "L90", "33", "2"};
    s.si = false;
    set(s);
    plot();  // one curve on the chart already
    control("LSC").value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " = '" + c.text + "'");
        const std::string old = control(c.tag).string;
        if (c.tag == "internalshaft") control("piston").string = "1e201";
        control(c.tag).string = c.text;
        const PlotState before = state();
        const std::string message = refusal();
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
        EXPECT_EQ(state(), before);
        control(c.tag).string = old;
        control("piston").string = "40";
    }
}

TEST_F(PlotRefusal, AForceBeyondAMeganewtonIsRefusedBeforeTheGridIsMade) {
    // The start-up set-up's compression curve, given a force no damper has.
    auto& curve = app.state.compforce[0][30];
    curve.back() = 2e7;
    EXPECT_NE(refusal().find("1000000 N"), std::string::npos);
    curve.back() = 1e20;  // would overflow the conversion to a count
    EXPECT_NE(refusal().find("1000000 N"), std::string::npos);
    EXPECT_EQ(app.state.counter, 1);
    EXPECT_TRUE(app.state.plotdata.empty());
}

TEST_F(PlotRefusal, ARememberedResamplingGivesThePlotOfAFreshStart) {
    const Damper a{"D25", "6", "18", "L80", "14", "45"};
    const Damper b{"L120", "39", "50", "D21", "0", "0"};
    set(a);
    const core::OverlayRecord first = plot();
    set(b);
    plot();
    set(a);
    const core::OverlayRecord again = plot();  // from what the first Plot remembered
    synthesis::clearPlotMemory(app);
    const core::OverlayRecord fresh = plot();
    for (const core::OverlayRecord* r : {&again, &fresh}) {
        EXPECT_EQ(r->cmpvelocity, first.cmpvelocity);
        EXPECT_EQ(r->rebvelocity, first.rebvelocity);
        EXPECT_EQ(r->compression_force, first.compression_force);
        EXPECT_EQ(r->rebound_velocity, first.rebound_velocity);
    }
}

// A copy of the data folder whose bleed data file a test may change.
struct DataCopy {
    DataCopy() {
        dir = fs::temp_directory_path() / ("kelmodex-find-data-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(KELMODEX_SOURCE_DATA, dir, fs::copy_options::recursive);
    }
    ~DataCopy() { fs::remove_all(dir); }
    fs::path bleedFile() const { return datafile::locateDataFile(dir / "kelmo_bleed_2007_v1"); }
    fs::path dir;
};

TEST(PlotBleedFile, AChangedOrMissingBleedFileIsReadAgainAtTheNextPlot) {
    DataCopy data;
    Session s;
    s.app.workingDirectoryOverride = data.dir;
    const core::OverlayRecord before = s.plot();

    // Low-speed records 20 and 21 exchanged: the start-up set-up (item 20, record 21) now
    // takes the bleed of item 19.
    auto vars = datafile::readAllVariables(data.bleedFile());
    for (const char* name : {"bleedvel", "bleedforce"}) {
        auto& elements = vars.at(name).structs().elements;
        std::swap(elements[19], elements[20]);
    }
    datafile::writeVariables(data.bleedFile(), {{"bleedvel", vars.at("bleedvel")},
                                                {"bleedforce", vars.at("bleedforce")}});
    const core::OverlayRecord changed = s.plot();
    EXPECT_NE(changed.cmpvelocity, before.cmpvelocity);
    synthesis::clearPlotMemory(s.app);
    const core::OverlayRecord fresh = s.plot();  // read and computed afresh
    EXPECT_EQ(changed.cmpvelocity, fresh.cmpvelocity);
    EXPECT_EQ(changed.rebvelocity, fresh.rebvelocity);

    fs::remove(data.bleedFile());
    const double counter = s.app.state.counter;
    EXPECT_THROW(s.plot(), Error);
    EXPECT_EQ(s.app.state.counter, counter);
}

}  // namespace
}  // namespace kelmodex::findtest
