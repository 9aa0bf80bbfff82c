// Find valving for any entry of the list of measured curves: a raw run's curve that the
// globals do not hold is matched in its own branches, and a curve that cannot be searched is
// refused by name.
#include <gtest/gtest.h>

#include "find/findvalving.h"
#include "find/resultswindow.h"
#include "find_fixture.h"
#include "platform/error.h"
#include "plot/measuredlist.h"

namespace kelmodex::findtest {
namespace {

const Damper kKnown = {"L55", "12", "27", "D35", "30", "9", false, "44", "0", "14", "1.2"};

class MeasuredFind : public ::testing::Test, public Session {
  protected:
    int resultsWindow() {
        for (int n : app.gfx.allFigures()) {
            if (app.gfx.figure(n).tag == find::kResultsTag && app.gfx.isOpen(n)) return n;
        }
        return 0;
    }
    std::string row(const std::string& tag) {
        graphics::Control* c = find::controlIn(app.gfx, resultsWindow(), tag);
        return c ? c->string : std::string();
    }
};

TEST_F(MeasuredFind, AnyEntryIsMatchedInItsOwnBranches) {
    set(kKnown);
    const core::OverlayRecord known = plot();
    core::MeasuredCurve run;
    run.kind = core::MeasuredKind::DynoRun;
    run.label = "Run 7";
    run.units = model::Units::US;  // the chart's, as the record's samples stand
    for (std::size_t i = 0; i < known.compression_velocity.size(); i += 23) {
        run.compressionVelocity.push_back(known.compression_velocity[i]);
        run.compressionForce.push_back(known.compression_force[i]);
    }
    for (std::size_t i = 0; i < known.rebound_velocity.size(); i += 31) {
        run.reboundVelocity.push_back(known.rebound_velocity[i]);
        run.reboundForce.push_back(known.rebound_force[i]);
    }
    // Another curve is the globals' (a Roehrig export far from the known set-up).
    app.state.Cvel = app.state.Rvel = {0, 1, 2};
    app.state.Cforce = {0, 900, 1800};
    app.state.Rforce = {0, -900, -1800};
    const int id = plot::addMeasuredCurve(app, run);
    control("xmin").string = "0";
    control("xmax").string = "1000";

    find::findValvingForMeasured(app, id);
    ASSERT_GT(resultsWindow(), 0);
    EXPECT_EQ(row("compressionRow1").rfind(" 1  L55", 0), 0u) << row("compressionRow1");
    EXPECT_EQ(row("reboundRow1").rfind(" 1  D35", 0), 0u) << row("reboundRow1");
}

TEST_F(MeasuredFind, ACurveThatCannotBeSearchedIsRefusedByName) {
    core::MeasuredCurve c;
    c.kind = core::MeasuredKind::DynoRun;
    c.label = "Broken run";
    struct Case {
        const char* name;
        core::Row cv, cf;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, "holds no points"},
        {"not finite", {0, 1}, {0, std::nan("")}, "not a finite number at point 2"},
        {"too large", {0, 1}, {0, 1e300}, "too large to compare"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.compressionVelocity = k.cv;
        c.compressionForce = k.cf;
        try {
            find::measuredTarget(c);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("\"Broken run\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(find::findValvingForMeasured(app, 12345), Error);
}

}  // namespace
}  // namespace kelmodex::findtest
