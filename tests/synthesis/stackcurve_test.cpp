// Tests of the shim stack designer's curves against what Plot draws at the same set-up.
#include <gtest/gtest.h>

#include "model/shimcard.h"
#include "platform/error.h"
#include "synthesis/stackcurve.h"
#include "tests/support/session.h"

namespace kelmodex::synthesis {
namespace {

// The set-ups differ in every input the designer shares with Plot: valve, clicks, geometry,
// motion ratio and units.
struct DamperSetUp {
    // The valve's name, chosen in both the compression and rebound popups.
    const char* valve;
    // The click item chosen in both HSC and HSR.
    const char* hs;
    // The click item chosen in both LSC and LSR.
    const char* ls;
    // The text typed into the piston box.
    const char* piston;
    // The text typed into the motionratio box.
    const char* motionratio;
    // When true, the US units radio is clicked before the Plot.
    bool us;
};

// Each set-up is plotted once in a fresh session, so the curve sits in slot 1; an unedited stack,
// passed as both the base and the edit, must then give Plot's curve exactly, for both directions.
TEST(StackCurves, AnUnchangedStackIsPlotsCurveOfItsValve) {
    const DamperSetUp setups[] = {
        {"D21", "30", "20", "40", "1", false},
        {"L90", "0", "39", "46", "0.7", true},
        {"L140", "50", "0", "36", "1.3", false},
    };
    for (const DamperSetUp& u : setups) {
        SCOPED_TRACE(u.valve);
        testing::Session s;
        s.choose("CompressionValve", u.valve);
        s.choose("ReboundValve", u.valve);
        s.choose("HSC", u.hs);
        s.choose("HSR", u.hs);
        s.choose("LSC", u.ls);
        s.choose("LSR", u.ls);
        s.type("piston", u.piston);
        s.type("motionratio", u.motionratio);
        if (u.us) s.clickRadio("USUnits", "us");
        s.plot();
        const core::OverlayRecord& plotted = s.app.state.plotdata.at(0);
        const model::CardStack& card = *model::findCardStack(u.valve);
        // The base is the card's own name and valve, and that same valve is passed as the edited
        // stack, so nothing has been changed.
        const StackBase base{card.name, card.valve};
        for (bool rebound : {false, true}) {
            const StackCurves c = stackCurves(s.app, base, card.valve, rebound);
            // The designer is compared with the converted fields (units, motion ratio and scale
            // applied), not with the raw cmpvelocity and cmpforce.
            const auto& v = rebound ? plotted.rebound_velocity : plotted.compression_velocity;
            const auto& f = rebound ? plotted.rebound_force : plotted.compression_force;
            EXPECT_EQ(c.baseVelocity, v);
            EXPECT_EQ(c.baseForce, f);
            EXPECT_EQ(c.editedVelocity, v);
            EXPECT_EQ(c.editedForce, f);
        }
    }
}

TEST(StackCurves, RefusesABaseTheDataSetDoesNotHold) {
    testing::Session s;
    // "X99" names no card stack, although its valve is borrowed from D21, so stackCurves must
    // throw rather than return curves.
    const StackBase base{"X99", model::findCardStack("D21")->valve};
    EXPECT_THROW(stackCurves(s.app, base, base.valve, false), kelmodex::Error);
}

}  // namespace
}  // namespace kelmodex::synthesis
