// The typed core against the windows: a set-up read from the main window, or built from a
// damper file's values without any window, computes the very curve that the Plot button
// stores, and each handler refuses only over the boxes it uses.
#include <gtest/gtest.h>

#include <random>

#include "core/setup.h"
#include "model/valveseat.h"
#include "platform/datafile/matfile.h"
#include "files/damperfile.h"
#include "model/resamplememo.h"
#include "platform/error.h"
#include "synthesis/computecurve.h"
#include "tests/support/folders.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

void expectSameRecord(const core::OverlayRecord& a, const core::OverlayRecord& b) {
    EXPECT_EQ(a.cmpvelocity, b.cmpvelocity);
    EXPECT_EQ(a.cmpforce, b.cmpforce);
    EXPECT_EQ(a.rebvelocity, b.rebvelocity);
    EXPECT_EQ(a.rebforce, b.rebforce);
    EXPECT_EQ(a.compscale, b.compscale);
    EXPECT_EQ(a.rebscale, b.rebscale);
    EXPECT_EQ(a.gasforce, b.gasforce);
    EXPECT_EQ(a.motionratio, b.motionratio);
    EXPECT_EQ(a.compression_velocity, b.compression_velocity);
    EXPECT_EQ(a.compression_force, b.compression_force);
    EXPECT_EQ(a.rebound_velocity, b.rebound_velocity);
    EXPECT_EQ(a.rebound_force, b.rebound_force);
    EXPECT_EQ(a.curveID1, b.curveID1);
    EXPECT_EQ(a.curveID2, b.curveID2);
}

TEST(TypedCore, RandomSetUpsComputeWhatPlotStoresWithOrWithoutTheWindow) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Session s;
    const model::ItemLists& lists = s.app.state.popups;
    auto pick = [&rng](const std::vector<std::string>& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
    };
    const std::vector<std::string> pistons = {"36", "40", "46", "50.8"};
    const std::vector<std::string> shafts = {"0", "10", "12", "14"};
    const std::vector<std::string> ratios = {"0.6", "1", "1.6", "2.25"};
    model::ResampleMemo memo;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        s.choose("CompressionValve", pick(lists.compressionValves));
        s.choose("ReboundValve", pick(lists.reboundValves));
        s.choose("LSC", pick(lists.lsc));
        s.choose("HSC", pick(lists.hsc));
        s.choose("LSR", pick(lists.lsr));
        s.choose("HSR", pick(lists.hsr));
        s.type("piston", pick(pistons));
        s.type("internalshaft", pick(shafts));
        s.type("externalshaft", pick(shafts));
        s.type("motionratio", pick(ratios));
        const bool si = trial % 2 == 0;
        s.tick("SIUnits", si);
        s.tick("USUnits", !si);
        const double slot = s.app.state.counter;
        if (slot > 14) s.act("clear");

        // Read from the window.
        const core::Setup read = core::readSetup(s.app.gfx);
        EXPECT_EQ(read.units, si ? model::Units::SI : model::Units::US);
        // Built from what Save writes, through the lists, without the window.
        files::DamperSetup d;
        const auto number = [](const datafile::Value& v) { return v.numbers().data.at(0); };
        const auto text = [](const datafile::Value& v) { return v.text(); };
        for (const auto& [name, value] : files::readDamperControls(s.app.gfx)) {
            if (name == "cvalvevalue") d.cvalvevalue = number(value);
            if (name == "cbleedvalue") d.cbleedvalue = number(value);
            if (name == "chighvalue") d.chighvalue = number(value);
            if (name == "rvalvevalue") d.rvalvevalue = number(value);
            if (name == "rbleedvalue") d.rbleedvalue = number(value);
            if (name == "rhighvalue") d.rhighvalue = number(value);
            if (name == "mrstr") d.mrstr = text(value);
            if (name == "internalstr") d.internalstr = text(value);
            if (name == "externalstr") d.externalstr = text(value);
            if (name == "pistonstr") d.pistonstr = text(value);
        }
        const core::Setup built =
            files::setupOf(d, lists, si ? model::Units::SI : model::Units::US);
        EXPECT_EQ(files::damperVariables(built), files::readDamperControls(s.app.gfx));

        const double next = s.app.state.counter;
        s.plot();
        ASSERT_EQ(s.app.state.counter, next + 1);
        const core::OverlayRecord& stored = s.app.state.plotdata.at(next - 1);
        expectSameRecord(synthesis::computeCurve(read, s.app.state, memo, next), stored);
        expectSameRecord(synthesis::computeCurve(built, s.app.state, memo, next), stored);
    }
}

TEST(TypedCore, EachActionRefusesOnlyOverTheBoxesItUses) {
    // A piston, shafts and motion ratio that Plot refuses stop neither Clear, nor the unit
    // switch, nor Rescale: those use the limit boxes only.
    Session s;
    s.plot();
    s.type("piston", "abc");
    s.type("motionratio", "-1");
    s.type("internalshaft", "");
    EXPECT_THROW(s.plot(), Error);
    EXPECT_NO_THROW(s.act("rescale"));
    EXPECT_NO_THROW(s.clickRadio("SIUnits", "si"));
    EXPECT_NO_THROW(s.clickRadio("USUnits", "us"));
    EXPECT_NO_THROW(s.act("clear"));
    // And a limit box that holds no number stops what draws the chart, not the set-up's checks
    // of a damper file load or Save.
    s.type("xmax", "wide");
    s.type("piston", "40");
    s.type("motionratio", "1");
    s.type("internalshaft", "12");
    try {
        s.plot();
        ADD_FAILURE() << "Plot drew with a limit box that holds no number";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("vmax"), std::string::npos) << e.what();
    }
}

TEST(TypedCore, LoadIsOneActionThatSetsTheWindowAndTheSeatDisplays) {
    // Load puts the file into the main window and shows the seats of its valves as one action:
    // the windows that follow the chart follow it once, not once per nested step.
    Session s;
    testing::ScratchFolder folder("typedcore-load");
    const model::ItemLists& lists = s.app.state.popups;
    s.choose("CompressionValve", lists.compressionValves.at(3));
    s.choose("ReboundValve", lists.reboundValves.at(5));
    s.choose("LSC", lists.lsc.at(7));
    s.type("piston", "46");
    const core::Setup saved = core::readSetup(s.app.gfx);
    const std::filesystem::path file = folder.path() / "corner.mat";
    datafile::writeVariables(file, files::damperVariables(saved));

    s.choose("CompressionValve", lists.compressionValves.at(0));
    s.choose("ReboundValve", lists.reboundValves.at(0));
    s.type("piston", "40");
    int follows = 0;
    const auto follow = s.app.afterAction;
    s.app.afterAction = [&follows, follow](core::App& a) {
        ++follows;
        if (follow) follow(a);
    };
    s.services.nextOpen = {false, file.filename().string(), folder.path().string() + "/"};
    s.act("load");
    EXPECT_EQ(follows, 1);
    EXPECT_EQ(files::damperVariables(core::readSetup(s.app.gfx)), files::damperVariables(saved));
    EXPECT_EQ(s.control("valveseatcompression").string, model::valveSeatPart(4));
    EXPECT_EQ(s.control("valveseatrebound").string, model::valveSeatPart(6));
}

}  // namespace
}  // namespace kelmodex
