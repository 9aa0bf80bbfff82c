// Tests of the valve physics' response to stack edits and of the anchoring on measured records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/shimcard.h"
#include "model/stackanchor.h"
#include "model/valvephysics.h"

namespace kelmodex::model {
namespace {

// A named change to a valve spec; apply edits the spec in place, so each test applies it to its
// own copy and keeps the card's spec untouched.
struct Edit {
    const char* what;
    std::function<void(ValveSpec&)> apply;
};

// Edits that stiffen a stack without widening its face.
const std::vector<Edit>& stiffeningEdits() {
    // Built once on first call and returned by reference, so every test walks the same three edits
    // in the same order.
    static const std::vector<Edit> edits = {
        {"thicker face shim",
         [](ValveSpec& v) {
             // Only the first 22 mm shim is thickened, by 0.05; the break keeps later 22 mm shims
             // unchanged, and a stack without one is left as it was by this edit.
             for (Shim& s : v.stack.shims) {
                 if (s.diameter == 22) {
                     s.thickness += 0.05;
                     break;
                 }
             }
         }},
        {"added 0.10-18", [](ValveSpec& v) { v.stack.shims.push_back({0.10, 18}); }},
        {"clamp 1 mm larger", [](ValveSpec& v) { v.stack.clamp += 1; }},
    };
    return edits;
}

// Every combination of five cards, three edits, both directions and three clicks must raise the
// stack stiffness strictly and never raise the velocity needed for any reference force.
TEST(StackEdits, StiffenTheStackAndRaiseTheForceAtEveryVelocity) {
    for (const char* name : {"D21", "D37", "L40", "L90", "L140"}) {
        // The pointer is used unchecked, so each name here must be present in the card table.
        const ValveSpec& base = findCardStack(name)->valve;
        for (const Edit& edit : stiffeningEdits()) {
            ValveSpec edited = base;
            edit.apply(edited);
            for (bool rebound : {false, true}) {
                for (int click : {0, 30, 50}) {
                    SCOPED_TRACE(std::string(name) + ", " + edit.what + (rebound ? ", rebound" : "") +
                                 ", click " + std::to_string(click));
                    const ValveModel b(base, rebound, click), e(edited, rebound, click);
                    EXPECT_GT(e.stackStiffness(), b.stackStiffness());
                    // Velocity at equal force no higher is force at equal velocity no lower.
                    const Record r = b.referenceRecord();
                    for (std::size_t k = 1; k < r.force.size(); ++k) {
                        // The 1e-12 relative slack lets an equal velocity pass when rounding lifts
                        // it by a few ulps.
                        EXPECT_LE(e.velocityAtForce(r.force[k]), r.velocity[k] * (1 + 1e-12))
                            << "at " << r.force[k] << " N";
                    }
                }
            }
        }
    }
}

// Checked for every card in both directions at click 25; a negative adjust must instead be refused
// at construction with StackError.
TEST(StackEdits, MoreAdjustRaisesTheCrackForce) {
    for (const CardStack& card : cardStacks()) {
        ValveSpec more = card.valve;
        more.adjust += 0.1;
        for (bool rebound : {false, true}) {
            SCOPED_TRACE(card.name);
            EXPECT_GT(ValveModel(more, rebound, 25).crackForce(),
                      ValveModel(card.valve, rebound, 25).crackForce());
        }
    }
    ValveSpec bad = cardStacks()[0].valve;
    bad.adjust = -0.1;
    EXPECT_THROW(ValveModel(bad, false, 0), StackError);
}

// A measured record that is not the model's: velocities moved by a smooth factor from 0.8 to
// 1.25 over the record, as a dynamometer would differ from the model.
Record measuredLike(const Record& model) {
    // The factor is 0.8 + 0.45 s^2 with s running from 0 at the first sample to 1 at the last: the
    // first velocity is scaled by 0.8, the middle one by 0.9125 and the last by 1.25. Since the
    // factor grows with k, velocities that rise and are non-negative keep rising.
    Record m = model;
    for (std::size_t k = 0; k < m.velocity.size(); ++k) {
        const double s = static_cast<double>(k) / (m.velocity.size() - 1);
        m.velocity[k] *= 0.8 + 0.45 * s * s;
    }
    return m;
}

bool followsTheRules(const Record& r) {
    // The negated comparisons also reject NaN, which a plain <= test would let through.
    if (r.velocity.size() != r.force.size() || r.velocity.front() < 0) return false;
    for (std::size_t k = 1; k < r.velocity.size(); ++k) {
        if (!(r.velocity[k] > r.velocity[k - 1]) || !(r.force[k] > r.force[k - 1])) return false;
    }
    return true;
}

// With the base and the edited spec equal, anchoring must return the base record bit for bit, both
// for the model's own record and for the distorted one.
TEST(StackAnchoring, AnUnchangedStackGivesTheBaseRecordBackToTheLastBit) {
    for (const char* name : {"D21", "L50", "L140"}) {
        const ValveSpec& valve = findCardStack(name)->valve;
        for (bool rebound : {false, true}) {
            SCOPED_TRACE(std::string(name) + (rebound ? " rebound" : " compression"));
            const Record model = referenceRecord(valve, rebound, 30);
            for (const Record& base : {model, measuredLike(model)}) {
                const Record a = anchoredRecord(base.velocity, base.force, valve, valve, rebound, 30);
                EXPECT_EQ(a.velocity, base.velocity);
                EXPECT_EQ(a.force, base.force);
            }
        }
    }
}

// Besides the three stiffening edits, a softer stack (second shim removed, adjust zero) and one
// with the degressive flag toggled are tried.
TEST(StackAnchoring, OnModelDataItIsTheModelAndOnMeasuredDataItKeepsTheRules) {
    for (const char* name : {"D25", "L64", "L120"}) {
        const ValveSpec& base = findCardStack(name)->valve;
        std::vector<ValveSpec> edits;
        for (const Edit& e : stiffeningEdits()) {
            edits.push_back(base);
            e.apply(edits.back());
        }
        ValveSpec softer = base;
        // Erasing begin() + 1 needs each of these cards to have at least two shims.
        softer.stack.shims.erase(softer.stack.shims.begin() + 1);
        softer.adjust = 0;
        edits.push_back(softer);
        ValveSpec linear = base;
        linear.degressive = !linear.degressive;
        edits.push_back(linear);
        for (bool rebound : {false, true}) {
            for (int click : {0, 50}) {
                const Record model = referenceRecord(base, rebound, click);
                const Record measured = measuredLike(model);
                for (std::size_t i = 0; i < edits.size(); ++i) {
                    SCOPED_TRACE(std::string(name) + " edit " + std::to_string(i) +
                                 (rebound ? " rebound" : " compression") + " click " +
                                 std::to_string(click));
                    const ValveModel edited(edits[i], rebound, click);
                    const Record a = anchoredRecord(model.velocity, model.force, base, edits[i],
                                                    rebound, click);
                    for (std::size_t k = 1; k < a.force.size(); ++k) {
                        // On model data each anchored velocity must agree with the edited model to
                        // within a relative 1e-9.
                        EXPECT_NEAR(a.velocity[k] / edited.velocityAtForce(a.force[k]), 1.0, 1e-9);
                    }
                    const Record m = anchoredRecord(measured.velocity, measured.force, base,
                                                    edits[i], rebound, click);
                    EXPECT_TRUE(followsTheRules(m));
                    // This also holds for the stiffening edits: the anchored record must still
                    // reach the measured top velocity.
                    EXPECT_GE(m.velocity.back(), measured.velocity.back());
                }
            }
        }
    }
}

// Exact rules: base equal to edited returns the measurement, measured equal to base returns the
// edited value, otherwise measured times edited over base, for example 0.5 * (0.375 / 0.25) =
// 0.75.
TEST(StackAnchoring, TheTwoExactCasesAndTheRatioBetweenThem) {
    struct Case {
        const char* what;
        double measured, base, edited, expected;
    };
    // 0.01 * (0.35 / 0.01) is not 0.35 in doubles: the exact cases must not go through the ratio.
    const Case cases[] = {
        {"unchanged stack keeps the measurement", 0.7, 0.01, 0.01, 0.7},
        {"model data takes the edited model's own", 0.01, 0.01, 0.35, 0.35},
        {"both equal", 0.25, 0.25, 0.25, 0.25},
        {"otherwise the ratio", 0.5, 0.25, 0.375, 0.5 * (0.375 / 0.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(anchoredVelocity(c.measured, c.base, c.edited), c.expected);
    }
    // The ratio form alone would miss the model's own value here.
    const volatile double m = 0.01, e = 0.35;
    ASSERT_NE(m * (e / m), 0.35);
}

// Uses the overload that takes built models instead of specs.
TEST(StackAnchoring, OnTheModelsOwnRecordAnEditGivesTheEditedModelToTheLastBit) {
    for (const char* name : {"D21", "L64", "L140"}) {
        const ValveSpec& base = findCardStack(name)->valve;
        for (const Edit& edit : stiffeningEdits()) {
            ValveSpec edited = base;
            edit.apply(edited);
            for (bool rebound : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", " + edit.what + (rebound ? ", rebound" : ""));
                const ValveModel b(base, rebound, 30), e(edited, rebound, 30);
                // The record as the data set holds it: the base model's velocity at each force.
                Record model = b.referenceRecord();
                // Overwriting each velocity with the base model's own value makes every sample
                // meet the measured-equals-base case exactly.
                for (std::size_t k = 1; k < model.force.size(); ++k) {
                    model.velocity[k] = b.velocityAtForce(model.force[k]);
                }
                const Record a = anchoredRecord(model.velocity, model.force, b, e);
                for (std::size_t k = 1; k < a.force.size(); ++k) {
                    EXPECT_EQ(a.velocity[k], e.velocityAtForce(a.force[k])) << "at " << a.force[k] << " N";
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelmodex::model
