// The valving search ranks the same set-ups in the same order whatever number of workers runs
// it (equal errors included), and a failure in a worker or in the progress callback reaches
// the caller as that exception: no hang, no std::terminate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "find_fixture.h"

namespace kelmodex::findtest {
namespace {

const Damper kKnown = {"L55", "12", "27", "D35", "30", "9", true, "44", "0", "14", "1.2"};

// Runs f on a thread of its own and gives its result or rethrows its exception here. A call
// still running after the bound is a hang: the test program ends at once with a message
// (a hung search cannot be abandoned cleanly).
template <class F>
auto finishesWithin(double seconds, const char* what, F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not end within %g s: the search hangs\n", what, seconds);
        std::_Exit(1);
    }
    runner.join();
    return result.get();
}

// The data set's tables with every valve row and every low-speed bleed curve a second time, as
// records after the last: each set-up has a twin with equal errors and higher records.
struct TwinTables {
    model::CurveTableData compvel, compforce, rebvel, rebforce;
    model::BleedTableData bleedvel, bleedforce;
    model::BranchQuery comp, reb;
};

void twinValves(model::CurveTableData& vel, model::CurveTableData& force,
                std::vector<model::Choice>& valves) {
    std::vector<model::Choice> twins;
    for (const model::Choice& c : valves) {
        if (c.record == 0 || c.record > vel.size()) continue;
        auto v = vel[c.record - 1];
        auto f = force[c.record - 1];
        vel.push_back(std::move(v));
        force.push_back(std::move(f));
        twins.push_back({vel.size(), c.item, c.text + " twin"});
    }
    valves.insert(valves.end(), twins.begin(), twins.end());
}

void twinBleeds(TwinTables& t, std::vector<model::Choice>& lsc, std::vector<model::Choice>& lsr) {
    const std::size_t first = t.bleedvel.size();
    for (std::vector<model::Choice>* list : {&lsc, &lsr}) {
        std::vector<model::Choice> twins;
        for (const model::Choice& c : *list) {
            if (c.record == 0 || c.record > first) continue;
            auto v = t.bleedvel[c.record - 1];
            auto f = t.bleedforce[c.record - 1];
            t.bleedvel.push_back(std::move(v));
            t.bleedforce.push_back(std::move(f));
            twins.push_back({t.bleedvel.size(), c.item, c.text + " twin"});
        }
        list->insert(list->end(), twins.begin(), twins.end());
    }
}

void keepFour(std::vector<model::Choice>& valves, const std::string& known) {
    std::vector<model::Choice> kept;
    for (std::size_t i = 0; i < valves.size(); ++i) {
        if (i % 4 == 0 && kept.size() < 3) kept.push_back(valves[i]);
    }
    for (const model::Choice& c : valves) {
        const bool in = std::any_of(kept.begin(), kept.end(),
                                    [&](const model::Choice& k) { return k.record == c.record; });
        if (c.text == known && !in) kept.push_back(c);
    }
    valves = kept;
}

class SearchWorkers : public ::testing::Test, public Session {
  protected:
    void SetUp() override {
        set(kKnown);
        target = recordTarget(plot(), 4);
        base = settings(kKnown);
        base.top = 41;  // odd: the last place falls between the two of a twin pair

        const core::State& s = app.state;
        t.compvel = s.compvel;
        t.compforce = s.compforce;
        t.rebvel = s.rebvel;
        t.rebforce = s.rebforce;
        const synthesis::BleedTables b = synthesis::readBleedTables(app);
        t.bleedvel = b.bleedvel;
        t.bleedforce = b.bleedforce;
        find::SetupLists lists = find::setupLists(app.gfx);
        // Four valves of each branch (the known set-up's among them) keep the search short;
        // their reference curves still fall on many force grids, so there are many tasks.
        keepFour(lists.compressionValves, kKnown.compressionValve);
        keepFour(lists.reboundValves, kKnown.reboundValve);
        twinValves(t.compvel, t.compforce, lists.compressionValves);
        twinValves(t.rebvel, t.rebforce, lists.reboundValves);
        twinBleeds(t, lists.lsc, lists.lsr);
        t.comp.kind = model::BranchKind::Compression;
        t.comp.velocities = &t.compvel;
        t.comp.forces = &t.compforce;
        t.comp.valves = lists.compressionValves;
        t.comp.highSpeed = lists.hsc;
        t.comp.lowSpeed = lists.lsc;
        t.comp.target = target.compression;
        t.reb.kind = model::BranchKind::Rebound;
        t.reb.velocities = &t.rebvel;
        t.reb.forces = &t.rebforce;
        t.reb.valves = lists.reboundValves;
        t.reb.highSpeed = lists.hsr;
        t.reb.lowSpeed = lists.lsr;
        t.reb.target = target.rebound;
    }
    model::SearchResult run(const model::SearchSettings& s) {
        return finishesWithin(600, "the search", [&] {
            return model::searchValving(t.comp, t.reb, t.bleedvel, t.bleedforce, s);
        });
    }
    find::Target target;
    model::SearchSettings base;
    TwinTables t;
};

void expectSame(const model::BranchResult& a, const model::BranchResult& b) {
    ASSERT_EQ(a.matches.size(), b.matches.size());
    for (std::size_t i = 0; i < a.matches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.matches[i].valve.record, b.matches[i].valve.record);
        EXPECT_EQ(a.matches[i].valve.text, b.matches[i].valve.text);
        EXPECT_EQ(a.matches[i].highSpeed.record, b.matches[i].highSpeed.record);
        EXPECT_EQ(a.matches[i].lowSpeed.record, b.matches[i].lowSpeed.record);
        EXPECT_EQ(a.matches[i].lowSpeed.text, b.matches[i].lowSpeed.text);
        EXPECT_EQ(a.matches[i].rms, b.matches[i].rms);
        EXPECT_EQ(a.matches[i].max, b.matches[i].max);
    }
    EXPECT_EQ(a.candidates, b.candidates);
    EXPECT_EQ(a.reaching, b.reaching);
    EXPECT_EQ(a.samples, b.samples);
}

// Equal errors rank by the lower valve, then high-speed, then low-speed record; returns how
// many neighbours had equal errors.
std::size_t expectTiesByRecord(const model::BranchResult& r) {
    std::size_t ties = 0;
    for (std::size_t i = 1; i < r.matches.size(); ++i) {
        const model::Match& a = r.matches[i - 1];
        const model::Match& b = r.matches[i];
        EXPECT_LE(a.rms, b.rms) << i;
        if (a.rms != b.rms) continue;
        ++ties;
        EXPECT_LT(std::tie(a.valve.record, a.highSpeed.record, a.lowSpeed.record),
                  std::tie(b.valve.record, b.highSpeed.record, b.lowSpeed.record))
            << "place " << i;
    }
    return ties;
}

TEST_F(SearchWorkers, OneAndFourWorkersRankTheSameSetupsInTheSameOrder) {
    model::SearchSettings s = base;
    s.threads = 1;
    const model::SearchResult one = run(s);
    for (const model::BranchResult* r : {&one.compression, &one.rebound}) {
        ASSERT_EQ(r->matches.size(), base.top);
        // Every set-up has its twin: the ranking is full of equal errors, and the odd last
        // place holds the first of a pair, never a twin without its original.
        EXPECT_GE(expectTiesByRecord(*r), base.top / 2);
    }
    EXPECT_EQ(one.compression.matches.at(0).rms, 0);
    EXPECT_EQ(one.compression.matches.at(0).valve.text, kKnown.compressionValve);
    EXPECT_EQ(one.compression.matches.at(1).valve.text, kKnown.compressionValve + " twin");

    for (unsigned workers : {4u, 3u, 0u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        s.threads = workers;
        const model::SearchResult many = run(s);
        expectSame(one.compression, many.compression);
        expectSame(one.rebound, many.rebound);
    }

    // With progress reports the workers run beside the reporting thread: the same again.
    s.progress = [](std::size_t, std::size_t) { return true; };
    for (unsigned workers : {4u}) {
        SCOPED_TRACE("workers with progress " + std::to_string(workers));
        s.threads = workers;
        const model::SearchResult watched = run(s);
        expectSame(one.compression, watched.compression);
        expectSame(one.rebound, watched.rebound);
    }
}

// The message of what a search threw, or "" when it threw nothing.
template <class E>
std::string thrown(const std::function<model::SearchResult()>& search) {
    try {
        finishesWithin(600, "the failing search", search);
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("another exception: ") + e.what();
    }
    return "";
}

TEST_F(SearchWorkers, AFailureInAWorkerReachesTheCaller) {
    // The reference bleed without samples: every worker fails when it resamples the bleeds
    // for its first grid, after the search has started.
    t.bleedvel[10].clear();
    t.bleedforce[10].clear();
    for (bool withProgress : {false, true}) {
        for (unsigned workers : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers" +
                         (withProgress ? ", with progress" : ""));
            model::SearchSettings s = base;
            s.threads = workers;
            std::size_t reports = 0;
            if (withProgress) {
                s.progress = [&reports](std::size_t, std::size_t) {
                    ++reports;
                    return true;
                };
            }
            const std::string message = thrown<std::invalid_argument>(
                [&] { return model::searchValving(t.comp, t.reb, t.bleedvel, t.bleedforce, s); });
            EXPECT_NE(message.find("bleed needs equally long, non-empty velocity and force"),
                      std::string::npos)
                << message;
            if (withProgress) {
                EXPECT_GE(reports, 1u);
            }
        }
    }
}

TEST_F(SearchWorkers, AnExceptionFromTheProgressCallbackReachesTheCaller) {
    model::SearchSettings plain = base;
    plain.threads = 4;
    const model::SearchResult before = run(plain);
    // Thrown at the first report (before any worker starts) and at the second (while they run).
    for (std::size_t failAt : {1u, 2u}) {
        for (unsigned workers : {1u, 4u}) {
            SCOPED_TRACE("report " + std::to_string(failAt) + ", " + std::to_string(workers) +
                         " workers");
            model::SearchSettings s = base;
            s.threads = workers;
            std::size_t reports = 0;
            s.progress = [&reports, failAt](std::size_t, std::size_t) -> bool {
                if (++reports == failAt) throw std::runtime_error("the progress window is gone");
                return true;
            };
            const std::string message = thrown<std::runtime_error>(
                [&] { return model::searchValving(t.comp, t.reb, t.bleedvel, t.bleedforce, s); });
            EXPECT_EQ(message, "the progress window is gone");
            EXPECT_EQ(reports, failAt);  // no report after the failure
        }
    }
    // Nothing left behind: the next search gives the same ranking as before.
    const model::SearchResult after = run(plain);
    expectSame(before.compression, after.compression);
    expectSame(before.rebound, after.rebound);
}

}  // namespace
}  // namespace kelmodex::findtest
