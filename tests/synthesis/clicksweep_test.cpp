// The click sweep against Plot: each row's forces are those Curve numbers reads off the curve
// the Plot button stores with that click, bit for bit; the clicks listed are those the data set
// serves; speeds the curves do not reach are refused by name.
#include <gtest/gtest.h>

#include <random>

#include "core/setup.h"
#include "model/curvenumbers.h"
#include "model/resamplememo.h"
#include "platform/error.h"
#include "synthesis/clicksweep.h"
#include "synthesis/computecurve.h"
#include "synthesis/view.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using model::ScanAdjuster;
using testing::Session;

// The scan name is used both as trace text and as the tag of the adjuster's pop-up control.
const char* tagOf(ScanAdjuster a) { return model::scanName(a); }

// Returns the text of an Error thrown by f, or "" when f returns normally; exceptions of other
// types pass through. An empty result makes any search for a non-empty message fail.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Forces at the speeds of the branch Plot stored last, as Curve numbers reads them.
std::vector<double> plottedForces(Session& s, ScanAdjuster a, const std::vector<double>& speeds) {
    const auto& st = s.app.state;
    // The record at counter - 2 is taken as the one Plot stored last; e.g. counter 3 reads index
    // 1.
    const core::OverlayRecord& r = st.plotdata[static_cast<std::size_t>(st.counter) - 2];
    const bool rebound = model::scansRebound(a);
    // Built from the velocity and force arrays of the branch the adjuster acts on, so forceAt
    // reads them exactly as the Curve numbers reader does.
    const model::BranchSamples b{rebound ? r.rebound_velocity : r.compression_velocity,
                                 rebound ? r.rebound_force : r.compression_force, "curve",
                                 rebound ? "rebound" : "compression", ""};
    std::vector<double> out;
    for (double x : speeds) out.push_back(model::forceAt(b, x));
    return out;
}

struct Case {
    // si picks the unit system; piston and motionRatio are typed into their fields as text.
    bool si;
    ScanAdjuster adjuster;
    const char* piston;
    const char* motionRatio;
};

TEST(ClickSweep, EveryRowIsWhatPlotDrawsWithThatClickInBothUnitSystems) {
    // A fresh random seed on each run, traced so a failing valve choice can be reproduced.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Every adjuster appears once in each unit system.
    const Case cases[] = {
        {true, ScanAdjuster::LSC, "46", "1"},     {true, ScanAdjuster::HSC, "40", "1.6"},
        {true, ScanAdjuster::LSR, "50.8", "0.6"}, {true, ScanAdjuster::HSR, "46", "1"},
        {false, ScanAdjuster::LSC, "40", "2.25"}, {false, ScanAdjuster::HSC, "46", "1"},
        {false, ScanAdjuster::LSR, "46", "1"},    {false, ScanAdjuster::HSR, "36", "0.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.si ? "SI " : "US ") + tagOf(c.adjuster) + " piston " +
                     c.piston + " MR " + c.motionRatio);
        Session s;
        const model::ItemLists& lists = s.app.state.popups;
        // Picks one item uniformly from the whole list, which must be non-empty.
        auto pick = [&rng](const std::vector<std::string>& items) {
            return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
        };
        s.choose("CompressionValve", pick(lists.compressionValves));
        s.choose("ReboundValve", pick(lists.reboundValves));
        s.type("piston", c.piston);
        s.type("motionratio", c.motionRatio);
        // The program starts in US units.
        if (c.si) s.clickRadio("SIUnits", "si");
        // The set-up is read again after the typing and the radio click, so units and fields
        // reflect them.
        s.app.setup = core::readSetup(s.app.gfx);
        ASSERT_EQ(s.app.setup.units, c.si ? model::Units::SI : model::Units::US);
        const std::vector<double> speeds = model::defaultVelocities(c.si);

        // Saved so the test can show that the sweep adds no stored record.
        const double counter = s.app.state.counter;
        const synthesis::ClickSweep sweep =
            synthesis::clickSweep(s.app, s.app.setup, c.adjuster, speeds);
        EXPECT_EQ(s.app.state.counter, counter) << "the sweep stores nothing";

        // The shipped data set serves every click of every list, in pop-up order.
        const std::vector<std::string>& items = synthesis::adjusterItems(lists, c.adjuster);
        ASSERT_EQ(sweep.rows.size(), items.size());
        // Row i shows item i and carries item value i + 1, since pop-up positions count from 1.
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(sweep.rows[i].text, items[i]);
            EXPECT_EQ(sweep.rows[i].item, static_cast<double>(i + 1));
        }
        const graphics::Control& popup = s.control(tagOf(c.adjuster));
        ASSERT_TRUE(sweep.own.has_value());
        // The row marked as the set-up's own holds the pop-up's current value.
        EXPECT_EQ(sweep.rows[*sweep.own].item, popup.value);

        // An interior row between the second and the next-to-last, so the list needs at least
        // three rows.
        const std::size_t middle = std::uniform_int_distribution<std::size_t>(
            1, sweep.rows.size() - 2)(rng);
        for (std::size_t row : {std::size_t{0}, middle, sweep.rows.size() - 1}) {
            SCOPED_TRACE("click " + sweep.rows[row].text);
            // Choosing the click and pressing Plot stores a new record, which plottedForces then
            // reads.
            s.choose(tagOf(c.adjuster), sweep.rows[row].text);
            s.plot();
            const std::vector<double> plotted = plottedForces(s, c.adjuster, speeds);
            ASSERT_EQ(sweep.rows[row].force.size(), plotted.size());
            for (std::size_t k = 0; k < plotted.size(); ++k) {
                // Exact double equality: the sweep must match what Plot stored, bit for bit.
                EXPECT_EQ(sweep.rows[row].force[k], plotted[k]) << "speed " << speeds[k];
                EXPECT_GT(plotted[k], 0);
            }
        }
    }
}

TEST(ClickSweep, ListsOnlyTheClicksWhoseRecordsTheDataSetHolds) {
    Session s;
    const core::State& st = s.app.state;
    // Click "5" on all four adjusters, so the own clicks fall inside the cut-down data below.
    for (const char* tag : {"LSC", "LSR", "HSC", "HSR"}) s.choose(tag, "5");
    const synthesis::CheckedDamper d = synthesis::checkedDamper(core::readSetup(s.app.gfx));
    // A data set with the first 20 bleed records and 30 high-speed records of every valve.
    synthesis::BleedTables bleed = synthesis::readBleedTables(s.app);
    // High-speed tables come from the program state, bleed tables from readBleedTables.
    model::ValvingData data{st.compvel, st.compforce, st.rebvel, st.rebforce,
                            std::move(bleed.bleedvel), std::move(bleed.bleedforce)};
    data.bleedvel.resize(20);
    data.bleedforce.resize(20);
    for (auto* t : {&data.compvel, &data.compforce, &data.rebvel, &data.rebforce}) {
        // std::min leaves valves that hold fewer than 30 records as they are.
        for (auto& valve : *t) valve.resize(std::min<std::size_t>(valve.size(), 30));
    }
    // One memo is shared by every sweep below.
    model::ResampleMemo memo;
    const std::vector<double> speeds = {0.05};
    const struct {
        ScanAdjuster adjuster;
        std::size_t rows;
    } cases[] = {{ScanAdjuster::LSC, 20}, {ScanAdjuster::LSR, 20}, {ScanAdjuster::HSC, 30},
                 {ScanAdjuster::HSR, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(tagOf(c.adjuster));
        const std::vector<std::string>& items = synthesis::adjusterItems(st.popups, c.adjuster);
        const synthesis::ClickSweep sweep =
            synthesis::clickSweep(d, model::Units::SI, data, items, c.adjuster, speeds, memo);
        ASSERT_EQ(sweep.rows.size(), c.rows);
        for (const synthesis::SweepRow& r : sweep.rows) {
            // A row's record is its item text plus one, e.g. text "5" is record 6, and none goes
            // past the data held.
            EXPECT_LE(r.record, static_cast<double>(c.rows));
            EXPECT_EQ(r.record, std::stod(r.text) + 1);
        }
    }
    // Where the set-up's own low-speed click is beyond the data, no high-speed click can be
    // drawn: Plot's own refusal says why.
    s.choose("LSC", "25");
    // LSC 25 lies beyond the 20 bleed records kept.
    const synthesis::CheckedDamper far = synthesis::checkedDamper(core::readSetup(s.app.gfx));
    const std::string why = errorOf([&] {
        synthesis::clickSweep(far, model::Units::SI, data, st.popups.hsc, ScanAdjuster::HSC,
                              speeds, memo);
    });
    EXPECT_NE(why.find("The low-speed setting 25 of pop-up LSC has no bleed curve"),
              std::string::npos)
        << why;
    // The low-speed sweep of that set-up lists the clicks that are served, its own unmarked.
    const synthesis::ClickSweep low = synthesis::clickSweep(far, model::Units::SI, data,
                                                            st.popups.lsc, ScanAdjuster::LSC,
                                                            speeds, memo);
    EXPECT_EQ(low.rows.size(), 20u);
    // Click 25 is not among the 20 served rows, so no row is marked as the set-up's own.
    EXPECT_FALSE(low.own.has_value());
}

TEST(ClickSweep, RefusesSpeedsItCannotReadAndNamesTheClickThatEndsFirst) {
    Session s;
    // SI units, so the messages below quote speeds in m/s.
    s.clickRadio("SIUnits", "si");
    const core::Setup setup = core::readSetup(s.app.gfx);
    ASSERT_EQ(setup.units, model::Units::SI);
    const struct {
        std::vector<double> speeds;
        const char* says;
    } cases[] = {
        {{}, "needs at least one speed point"},
        {{0.05, -0.01}, "-0.01 is not a number of 0 m/s or more"},
        {{std::numeric_limits<double>::quiet_NaN()}, "is not a number of 0 m/s or more"},
        {{0.05, 1e6}, "The speed 1000000 m/s lies beyond the compression curve with LSC "},
    };
    for (const auto& c : cases) {
        // Each call must throw an Error whose text contains the expected fragment.
        const std::string why = errorOf(
            [&] { synthesis::clickSweep(s.app, setup, ScanAdjuster::LSC, c.speeds); });
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    const std::string beyond = errorOf(
        [&] { synthesis::clickSweep(s.app, setup, ScanAdjuster::HSR, {1e6}); });
    // The rebound branch and the HSR pop-up are named, along with the speed where that curve ends.
    EXPECT_NE(beyond.find("lies beyond the rebound curve with HSR "), std::string::npos)
        << beyond;
    EXPECT_NE(beyond.find(", which ends at "), std::string::npos) << beyond;
    // Speed 0 is the first sample's force.
    const synthesis::ClickSweep zero =
        synthesis::clickSweep(s.app, setup, ScanAdjuster::HSC, {0.0});
    // A speed of zero is accepted rather than refused.
    EXPECT_FALSE(zero.rows.empty());
}

}  // namespace
}  // namespace kelmodex
