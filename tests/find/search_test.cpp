// The valving search on the shipped data set: its curves are Plot's, a curve of the program
// is found again exactly and through noise, the ranking agrees with a plain computation, and
// what cannot be searched is refused.
#include <gtest/gtest.h>

#include <tuple>

#include "find_fixture.h"
#include "platform/error.h"

namespace kelmodex::findtest {
namespace {

using model::BranchResult;
using model::Match;

// Set-ups over the valves, both clicker ends, both unit systems and other geometries.
const std::vector<Damper> kSetups = {
    {"D30", "10", "20", "L45", "5", "0", true, "46", "0", "14", "1"},
    {"L90", "0", "50", "D21", "39", "50", false, "36", "12", "16", "1.35"},
    {"D21", "39", "0", "L140", "0", "7", true, "40", "12", "12", "0.8"},
    {"L140", "23", "31", "L60", "21", "44", false, "50.5", "10", "18", "2"},
};

// The record numbers of a match.
std::tuple<std::size_t, std::size_t, std::size_t> records(const Match& m) {
    // Ordered valve, high-speed, low-speed, so comparing two tuples orders tied matches by valve
    // record first, then high-speed, then low-speed; the tie checks and the plain sort below rely
    // on this order.
    return {m.valve.record, m.highSpeed.record, m.lowSpeed.record};
}

// Compares by the pop-up texts, not by record numbers.
bool isSetup(const Match& m, const std::string& valve, const std::string& ls,
             const std::string& hs) {
    return m.valve.text == valve && m.lowSpeed.text == ls && m.highSpeed.text == hs;
}

// Rank (0-based) of the known set-up in a branch's list, or the list's size when absent.
std::size_t rankOf(const BranchResult& r, const std::string& valve, const std::string& ls,
                   const std::string& hs) {
    // The first position wins; a set-up listed twice would report the earlier one.
    for (std::size_t i = 0; i < r.matches.size(); ++i) {
        if (isSetup(r.matches[i], valve, ls, hs)) return i;
    }
    return r.matches.size();
}

class Search : public ::testing::Test, public Session {};

TEST_F(Search, EveryCandidateIsTheCurvePlotComputesToTheLastBit) {
    // The valve and clicker lists come from the main window's pop-ups, the same lists the search
    // walks.
    const find::SetupLists lists = find::setupLists(app.gfx);
    const synthesis::BleedTables bleed = synthesis::readBleedTables(app);
    for (const Damper& s : kSetups) {
        SCOPED_TRACE(s.compressionValve + "/" + s.reboundValve);
        set(s);
        const core::OverlayRecord& r = plot();
        // The target is left empty because only candidateCurve is used here, not the ranking.
        model::BranchQuery comp{model::BranchKind::Compression,
                                &app.state.compvel,
                                &app.state.compforce,
                                lists.compressionValves,
                                lists.hsc,
                                lists.lsc,
                                {}};
        model::BranchQuery reb{model::BranchKind::Rebound,
                               &app.state.rebvel,
                               &app.state.rebforce,
                               lists.reboundValves,
                               lists.hsr,
                               lists.lsr,
                               {}};
        const model::SearchGeometry g = settings(s).geometry;
        // The pop-ups' current values are passed as records, in the order valve, high-speed,
        // low-speed; EXPECT_EQ on the vectors then demands exact equality with Plot.
        const auto c =
            model::candidateCurve(comp, bleed.bleedvel, bleed.bleedforce, g,
                                  *app.state.CompressionValve, *app.state.HSC, *app.state.LSC);
        const auto b =
            model::candidateCurve(reb, bleed.bleedvel, bleed.bleedforce, g, *app.state.ReboundValve,
                                  *app.state.HSR, *app.state.LSR);
        EXPECT_EQ(c.velocity, r.compression_velocity);
        EXPECT_EQ(c.force, r.compression_force);
        EXPECT_EQ(b.velocity, r.rebound_velocity);
        EXPECT_EQ(b.force, r.rebound_force);
    }
}

TEST_F(Search, FindsAPlottedCurveFirstWithNoError) {
    for (const Damper& s : kSetups) {
        SCOPED_TRACE(s.compressionValve + " LSC" + s.lsc + " HSC" + s.hsc + " / " + s.reboundValve +
                     " LSR" + s.lsr + " HSR" + s.hsr);
        set(s);
        const find::Target target = recordTarget(plot(), 13);
        const model::SearchResult r = search(target, settings(s));
        const struct {
            const BranchResult& result;
            std::string valve, ls, hs;
        } branches[] = {{r.compression, s.compressionValve, s.lsc, s.hsc},
                        {r.rebound, s.reboundValve, s.lsr, s.hsr}};
        for (const auto& b : branches) {
            // Ten matches are kept for each branch, out of 21 × 51 × 40 = 42840 candidates counted
            // for each branch.
            ASSERT_EQ(b.result.matches.size(), 10u);
            EXPECT_EQ(b.result.candidates, 21u * 51u * 40u);
            const double best = b.result.matches[0].rms;
            // The target is sampled from the plotted curve itself, so the best fit has exactly
            // zero error.
            EXPECT_EQ(best, 0.0);
            const std::size_t rank = rankOf(b.result, b.valve, b.ls, b.hs);
            // Another set-up can give the same curve, so the known one need not be first, only
            // among the ten.
            ASSERT_LT(rank, b.result.matches.size()) << "the known set-up is not among the best";
            // Tied with the first: the same error, and the lower records come first.
            EXPECT_EQ(b.result.matches[rank].rms, best);
            EXPECT_EQ(b.result.matches[rank].max, 0.0);
            for (std::size_t i = 0; i < rank; ++i) {
                EXPECT_EQ(b.result.matches[i].rms, best);
                EXPECT_LT(records(b.result.matches[i]), records(b.result.matches[rank]));
            }
        }
    }
}

TEST_F(Search, ThroughThreePercentNoiseNothingRankedAboveTheKnownSetupFitsWorse) {
    const synthesis::BleedTables bleed = synthesis::readBleedTables(app);
    const find::SetupLists lists = find::setupLists(app.gfx);
    // Each branch of each set-up gets its own seed, 1 to 8 in turn, so the noise is the same on
    // every run.
    unsigned seed = 1;
    for (const Damper& s : kSetups) {
        SCOPED_TRACE(s.compressionValve + "/" + s.reboundValve);
        set(s);
        find::Target target = recordTarget(plot(), 7);
        addNoise(target.compression, seed++);
        addNoise(target.rebound, seed++);
        const model::SearchResult r = search(target, settings(s));
        const model::SearchGeometry g = settings(s).geometry;
        const struct {
            const BranchResult& result;
            model::BranchKind kind;
            const model::TargetCurve& target;
            std::size_t valve, hs, ls;
            std::string valveText, lsText, hsText;
        } branches[] = {{r.compression, model::BranchKind::Compression, target.compression,
                         std::size_t(*app.state.CompressionValve), std::size_t(*app.state.HSC),
                         std::size_t(*app.state.LSC), s.compressionValve, s.lsc, s.hsc},
                        {r.rebound, model::BranchKind::Rebound, target.rebound,
                         std::size_t(*app.state.ReboundValve), std::size_t(*app.state.HSR),
                         std::size_t(*app.state.LSR), s.reboundValve, s.lsr, s.hsr}};
        for (const auto& b : branches) {
            const bool comp = b.kind == model::BranchKind::Compression;
            model::BranchQuery q{b.kind,
                                 comp ? &app.state.compvel : &app.state.rebvel,
                                 comp ? &app.state.compforce : &app.state.rebforce,
                                 comp ? lists.compressionValves : lists.reboundValves,
                                 comp ? lists.hsc : lists.hsr,
                                 comp ? lists.lsc : lists.lsr,
                                 {}};
            // The known set-up's curve is scored directly against the noisy target, as the
            // reference the ranking must not fall behind.
            const PlainError known = plainError(
                model::candidateCurve(q, bleed.bleedvel, bleed.bleedforce, g, b.valve, b.hs, b.ls),
                b.target);
            ASSERT_TRUE(known.reaches);
            // A positive error confirms that the noise actually changed the target.
            EXPECT_GT(known.rms, 0);
            const std::size_t rank = rankOf(b.result, b.valveText, b.lsText, b.hsText);
            ASSERT_FALSE(b.result.matches.empty());
            // The relative allowance of 1e-12 absorbs rounding differences between the search's
            // error and plainError.
            EXPECT_LE(b.result.matches[0].rms, known.rms * (1 + 1e-12));
            for (std::size_t i = 0; i < rank; ++i) {
                EXPECT_LE(b.result.matches[i].rms, known.rms * (1 + 1e-12)) << "rank " << i + 1;
            }
            // Under noise the known set-up may fall out of the ten; its errors are compared only
            // when it is listed.
            if (rank < b.result.matches.size()) {
                EXPECT_NEAR(b.result.matches[rank].rms, known.rms, 1e-12 * known.rms);
                EXPECT_NEAR(b.result.matches[rank].max, known.max, 1e-12 * known.max);
            }
        }
    }
}

// The search's ranking over a part of the data set, against the plain error of every
// set-up of that part: the same order, the same errors, the same set-ups left out.
TEST_F(Search, RanksAsThePlainErrorOfEverySetupDoes) {
    const Damper s = kSetups[1];
    set(s);
    find::Target target = recordTarget(plot(), 29);
    addNoise(target.compression, 99);
    addNoise(target.rebound, 98);
    // A fast sample that some curves do not reach.
    target.compression.velocity.push_back(target.compression.velocity.back() * 0.9);
    target.compression.force.push_back(target.compression.force.back());

    find::SetupLists lists = find::setupLists(app.gfx);
    // Keeps the elements at 0, step, 2·step and so on; a list of 10 with step 4 keeps indices 0, 4
    // and 8.
    auto every = [](std::vector<model::Choice> v, std::size_t step) {
        std::vector<model::Choice> out;
        for (std::size_t i = 0; i < v.size(); i += step) out.push_back(v[i]);
        return out;
    };
    lists.compressionValves = every(lists.compressionValves, 4);
    lists.hsc = every(lists.hsc, 6);
    lists.lsc = every(lists.lsc, 5);
    model::SearchSettings settings = this->settings(s);
    // Large enough that no reaching set-up is cut off, which the size comparison below needs.
    settings.top = 1000;
    const synthesis::BleedTables bleed = synthesis::readBleedTables(app);
    model::BranchQuery q{model::BranchKind::Compression,
                         &app.state.compvel,
                         &app.state.compforce,
                         lists.compressionValves,
                         lists.hsc,
                         lists.lsc,
                         target.compression};
    const BranchResult r = model::searchBranch(q, bleed.bleedvel, bleed.bleedforce, settings);

    struct Plain {
        double rms, max;
        std::tuple<std::size_t, std::size_t, std::size_t> records;
    };
    std::vector<Plain> plain;
    // Counts every triple, reaching or not, to compare with the search's candidate count.
    std::size_t count = 0;
    for (const auto& v : lists.compressionValves) {
        for (const auto& h : lists.hsc) {
            for (const auto& l : lists.lsc) {
                ++count;
                const PlainError e = plainError(
                    model::candidateCurve(q, bleed.bleedvel, bleed.bleedforce, settings.geometry,
                                          v.record, h.record, l.record),
                    target.compression);
                if (e.reaches) plain.push_back({e.rms, e.max, {v.record, h.record, l.record}});
            }
        }
    }
    // The same tie rule the search uses: lower error first, then lower records.
    std::sort(plain.begin(), plain.end(), [](const Plain& a, const Plain& b) {
        return std::tie(a.rms, a.records) < std::tie(b.rms, b.records);
    });
    EXPECT_EQ(r.candidates, count);
    EXPECT_EQ(r.reaching, plain.size());
    // The extra sample must exclude some set-ups, or the reaching count would be checked only in
    // the trivial case.
    ASSERT_LT(plain.size(), count) << "the fast sample should leave some set-ups out";
    ASSERT_EQ(r.matches.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(records(r.matches[i]), plain[i].records) << "rank " << i + 1;
        EXPECT_NEAR(r.matches[i].rms, plain[i].rms, 1e-12 * plain[i].rms);
        EXPECT_NEAR(r.matches[i].max, plain[i].max, 1e-12 * plain[i].max);
    }
}

TEST_F(Search, IdenticalCurvesTieAndTheLowerRecordsComeFirst) {
    // Valve 5's data copied into the row of valve 2: their curves are the same.
    app.state.compvel[1] = app.state.compvel[4];
    app.state.compforce[1] = app.state.compforce[4];
    Damper s = kSetups[0];
    s.compressionValve = "D37";  // the fifth valve
    set(s);
    const find::Target target = recordTarget(plot(), 11);
    const model::SearchResult r = search(target, settings(s));
    ASSERT_GE(r.compression.matches.size(), 2u);
    const Match& first = r.compression.matches[0];
    const Match& second = r.compression.matches[1];
    EXPECT_EQ(first.rms, 0.0);
    EXPECT_EQ(second.rms, 0.0);
    // Both fit with zero error, and the lower record, the second valve, comes first.
    EXPECT_EQ(first.valve.text, "D25");
    EXPECT_EQ(second.valve.text, "D37");
    EXPECT_EQ(first.lowSpeed.text, s.lsc);
    EXPECT_EQ(first.highSpeed.text, s.hsc);
}

TEST_F(Search, AVelocityRangeComparesOnlyTheSamplesInside) {
    const Damper s = kSetups[2];
    set(s);
    find::Target target = recordTarget(plot(), 5);
    // Forces far off above 0.5 m/s do not matter for a range that ends below.
    for (std::size_t i = 0; i < target.compression.velocity.size(); ++i) {
        // Adds 5000 N only to the samples above 0.5 m/s, all of which lie outside the range below.
        if (target.compression.velocity[i] > 0.5) target.compression.force[i] += 5000;
    }
    model::SearchSettings st = settings(s);
    st.from = 0.05;
    st.to = 0.5;
    const model::SearchResult r = search(target, st);
    EXPECT_EQ(r.compression.matches[0].rms, 0.0);
    // The known set-up is first, or another set-up ties with it at zero error ahead of it.
    EXPECT_TRUE(isSetup(r.compression.matches[0], s.compressionValve, s.lsc, s.hsc) ||
                r.compression.matches[1].rms == 0.0);
    std::size_t inside = 0;
    // Both range ends count as inside, so samples must equal the count of velocities from 0.05 to
    // 0.5 inclusive.
    for (double v : target.compression.velocity) inside += v >= 0.05 && v <= 0.5;
    EXPECT_EQ(r.compression.samples, inside);
}

TEST_F(Search, RefusesWhatCannotBeSearchedWithAMessageThatSaysWhy) {
    const Damper s = kSetups[0];
    set(s);
    const find::Target good = recordTarget(plot(), 17);
    struct Case {
        std::string name;
        std::function<void(find::Target&, model::SearchSettings&)> change;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"range beyond every sample", [](auto&, auto& st) { st.from = 50, st.to = 60; },
         "no sample in the velocity range"},
        {"range end below its start", [](auto&, auto& st) { st.from = 0.5, st.to = 0.2; },
         "is empty"},
        {"negative start", [](auto&, auto& st) { st.from = -1; }, "0 m/s or more"},
        {"no rebound samples", [](auto& t, auto&) { t.rebound = {}; },
         "rebound target has no sample"},
        {"a sample faster than every curve",
         [](auto& t, auto&) {
             // A velocity of 1e4 is beyond every candidate's curve, so no compression set-up
             // reaches the target.
             t.compression.velocity.push_back(1e4);
             t.compression.force.push_back(1);
         },
         "No compression set-up"},
        {"a force that is not a number", [](auto& t, auto&) { t.rebound.force[3] = NAN; },
         "not a finite number"},
        {"piston no larger than a shaft", [](auto&, auto& st) { st.geometry.piston = 12; },
         "must be larger than both shafts"},
        {"a piston of 1e201 mm", [](auto&, auto& st) { st.geometry.piston = 1e201; },
         "The piston diameter 1e+201 mm gives no curve"},
        {"a piston of 999999999 mm", [](auto&, auto& st) { st.geometry.piston = 999999999; },
         "The piston diameter 999999999 mm gives no curve"},
        {"a motion ratio of 1e-320", [](auto&, auto& st) { st.geometry.motionratio = 1e-320; },
         "The motion ratio 1e-320 gives a curve that is not a finite number"},
        {"a motion ratio of 0", [](auto&, auto& st) { st.geometry.motionratio = 0; },
         "not a positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unchanged copy of the good target and fresh settings.
        find::Target t = good;
        model::SearchSettings st = settings(s);
        c.change(t, st);
        try {
            search(t, st);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

TEST(SearchForce, ForceAtVelocityInterpolatesFromTheFirstSampleReachingIt) {
    const std::vector<double> v = {0, 1, 2, 2, 4}, f = {0, 10, 20, 25, 45};
    double out = -1;
    ASSERT_TRUE(model::forceAtVelocity(v, f, 0, out));
    EXPECT_EQ(out, 0);
    // Linear between (1, 10) and (2, 20): 10 + 0.5 × 10 = 15.
    ASSERT_TRUE(model::forceAtVelocity(v, f, 1.5, out));
    EXPECT_EQ(out, 15);
    ASSERT_TRUE(model::forceAtVelocity(v, f, 2, out));  // the first of two equal velocities
    EXPECT_EQ(out, 20);
    // The first sample reaching 3 is (4, 45), so the left end is its neighbour (2, 25), the second
    // of the equal pair: 25 + 0.5 × 20 = 35, not the 32.5 that (2, 20) would give.
    ASSERT_TRUE(model::forceAtVelocity(v, f, 3, out));
    EXPECT_EQ(out, 35);
    EXPECT_FALSE(model::forceAtVelocity(v, f, 4.5, out));              // beyond the curve's end
    EXPECT_FALSE(model::forceAtVelocity({1, 2}, {10, 20}, 0.5, out));  // before its start
}

}  // namespace
}  // namespace kelmodex::findtest
