// Physics of the valve model on random stacks: a stiffer or more preloaded valve never gives
// less force at any velocity, everything is taken at the seat, and the ranges are kept.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/shimcard.h"
#include "model/valvephysics.h"
#include "tests/model/random_stack.h"

namespace kelmodex::model {
namespace {

using testing::describe;
using testing::randomDiameter;
using testing::randomThickness;
using testing::randomValve;

// A record's force at velocity v, linear between its samples, as a reader of the data set
// (the readout, a chart) takes it.
double recordForceAt(const Record& r, double v) {
    for (std::size_t i = 1; i < r.velocity.size(); ++i) {
        if (r.velocity[i] >= v) {
            const double t = (v - r.velocity[i - 1]) / (r.velocity[i] - r.velocity[i - 1]);
            return r.force[i - 1] + t * (r.force[i] - r.force[i - 1]);
        }
    }
    return NAN;
}

// The edited valve gives no less force than the base one at any velocity: at every force of
// the base record it flows no faster (the model itself, to the last bits of the bisection),
// and its record, read between its samples, lies on or above the base record at every sample
// of the base up to 1 m/s and at velocities in between.
::testing::AssertionResult neverLessForce(const ValveModel& base, const ValveModel& edited) {
    const Record b = base.referenceRecord();
    const Record e = edited.referenceRecord();
    for (std::size_t k = 1; k < b.force.size(); ++k) {
        const double v = edited.velocityAtForce(b.force[k]);
        if (v > b.velocity[k] * (1 + 1e-12)) {
            return ::testing::AssertionFailure()
                   << "at " << b.force[k] << " N the edit flows " << v << " m/s, the base "
                   << b.velocity[k] << " m/s";
        }
    }
    std::vector<double> velocities(b.velocity.begin() + 1, b.velocity.end() - 1);
    for (int i = 1; i < 400; ++i) velocities.push_back(i / 400.0);
    for (double v : velocities) {
        const double fb = recordForceAt(b, v), fe = recordForceAt(e, v);
        if (!(fe >= fb * (1 - 1e-12))) {
            return ::testing::AssertionFailure() << "the records at " << v << " m/s: " << fe
                                                 << " N, the base " << fb << " N";
        }
    }
    return ::testing::AssertionSuccess();
}

struct Stiffening {
    const char* what;
    void (*apply)(ValveSpec&, std::mt19937&);
};
const Stiffening kStiffenings[] = {
    {"a shim added",
     [](ValveSpec& v, std::mt19937& rng) {
         v.stack.shims.insert(v.stack.shims.begin() + std::uniform_int_distribution<std::ptrdiff_t>(
                                                          0, std::ssize(v.stack.shims))(rng),
                              Shim{randomThickness(rng), randomDiameter(rng, 6, 30)});
     }},
    {"a shim thicker",
     [](ValveSpec& v, std::mt19937& rng) {
         Shim& s = v.stack.shims[std::uniform_int_distribution<std::size_t>(
             0, v.stack.shims.size() - 1)(rng)];
         s.thickness = std::min(kMaxThickness, s.thickness + randomThickness(rng));
     }},
    {"a shim larger",
     [](ValveSpec& v, std::mt19937& rng) {
         Shim& s = v.stack.shims[std::uniform_int_distribution<std::size_t>(
             0, v.stack.shims.size() - 1)(rng)];
         s.diameter = std::min(kMaxDiameter, s.diameter + randomDiameter(rng, 0.5, 8));
     }},
    {"more Adj.", [](ValveSpec& v, std::mt19937& rng) {
         v.adjust += std::uniform_real_distribution<double>(0.01, 1)(rng);
     }},
};

TEST(ValvePhysics, AStifferOrMorePreloadedValveNeverGivesLessForceOnRandomStacks) {
    const unsigned seed = testing::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KELMODEX_SEED replays it)");
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 160; ++trial) {
        const ValveSpec base = randomValve(rng);
        const Stiffening& edit = kStiffenings[trial % 4];
        ValveSpec edited = base;
        edit.apply(edited, rng);
        const bool rebound = rng() % 2 == 0;
        const int click = std::uniform_int_distribution<int>(0, kHighSpeedClicks - 1)(rng);
        const ValveModel b(base, rebound, click), e(edited, rebound, click);
        EXPECT_GE(e.stackStiffness(), b.stackStiffness() * (1 - 1e-12));
        EXPECT_GE(e.crackForce(), b.crackForce() * (1 - 1e-12));
        EXPECT_TRUE(neverLessForce(b, e))
            << edit.what << ": " << describe(base) << " -> " << describe(edited)
            << (rebound ? ", rebound" : ", compression") << ", click " << click;
    }
}

TEST(ValvePhysics, FewerHighSpeedClicksNeverGiveLessForceOnRandomStacks) {
    const unsigned seed = testing::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KELMODEX_SEED replays it)");
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 60; ++trial) {
        const ValveSpec valve = randomValve(rng);
        const bool rebound = rng() % 2 == 0;
        const int click = std::uniform_int_distribution<int>(1, kHighSpeedClicks - 1)(rng);
        const int fewer = std::uniform_int_distribution<int>(0, click - 1)(rng);
        EXPECT_TRUE(neverLessForce(ValveModel(valve, rebound, click),
                                   ValveModel(valve, rebound, fewer)))
            << describe(valve) << (rebound ? ", rebound" : ", compression") << ", click "
            << click << " -> " << fewer;
    }
}

TEST(ValvePhysics, D21WithShimsRemovedOneByOneGetsSofterUntilItNoLongerCoversTheSeat) {
    ValveSpec v = findCardStack("D21")->valve;
    // From the clamp side up: 0.10-12, -14, -16, -18, -20 go first, then 0.15-22, which leaves
    // 0.25-12 and 0.10-12, no longer covering the seat.
    double stiffness = ValveModel(v, false, 30).stackStiffness();
    double crack = ValveModel(v, false, 30).crackForce();
    while (v.stack.shims.size() > 3) {
        v.stack.shims.pop_back();
        SCOPED_TRACE(stackText(v.stack));
        const ValveModel m(v, false, 30);
        EXPECT_LT(m.stackStiffness(), stiffness);
        EXPECT_LT(m.crackForce(), crack);
        stiffness = m.stackStiffness();
        crack = m.crackForce();
    }
    ASSERT_EQ(stackText(v.stack), "0.25-12, 0.10-12, 0.15-22");
    v.stack.shims.pop_back();
    for (bool degressive : {true, false}) {
        v.degressive = degressive;
        try {
            ValveModel(v, false, 30);
            ADD_FAILURE() << "a stack of 12 mm shims accepted on the 20 mm seat";
        } catch (const StackError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          "does not cover the 20 mm seat: its largest shim is 12 mm across"),
                      std::string::npos)
                << e.what();
        }
    }
    // The 22 mm shim alone removed: the 0.10-20 just covers the seat and carries the ring load
    // alone, far softer; made 19.5 mm it no longer covers the seat.
    const ValveSpec d21 = findCardStack("D21")->valve;
    ValveSpec no22 = d21;
    no22.stack.shims.erase(no22.stack.shims.begin() + 2);
    EXPECT_LT(ValveModel(no22, true, 0).stackStiffness(),
              0.7 * ValveModel(d21, true, 0).stackStiffness());
    for (Shim& s : no22.stack.shims) {
        if (s.diameter == 20) s.diameter = 19.5;
    }
    EXPECT_THROW(ValveModel(no22, true, 0), StackError);
}

TEST(ValvePhysics, RefusesAnAdjustAndAClickOutsideTheirRanges) {
    struct Case {
        double adjust;
        int click;
        const char* says;
    };
    const Case cases[] = {
        {-0.1, 0, "\"Adj.\" -0.1 mm is outside the range of 0 to 5 mm"},
        {5.01, 0, "\"Adj.\" 5.01 mm is outside"},
        {1e300, 0, "\"Adj.\" 1e+300 mm is outside"},
        {NAN, 0, "\"Adj.\" nan mm is outside"},
        {0.3, 51, "click 51 is outside the range of 0 to 50"},
        {0.3, -1, "click -1 is outside"},
    };
    for (const Case& c : cases) {
        ValveSpec v = findCardStack("L64")->valve;
        v.adjust = c.adjust;
        SCOPED_TRACE(c.says);
        try {
            ValveModel(v, false, c.click);
            ADD_FAILURE() << "accepted";
        } catch (const StackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The limits give finite, rising records.
    for (double adjust : {0.0, 5.0}) {
        ValveSpec v = findCardStack("L140")->valve;
        v.adjust = adjust;
        for (int click : {0, 50}) {
            const Record r = referenceRecord(v, true, click);
            for (std::size_t k = 1; k < r.force.size(); ++k) {
                EXPECT_TRUE(std::isfinite(r.force[k]) && r.force[k] > r.force[k - 1]);
                EXPECT_TRUE(std::isfinite(r.velocity[k]) && r.velocity[k] > r.velocity[k - 1]);
            }
        }
    }
}

}  // namespace
}  // namespace kelmodex::model
