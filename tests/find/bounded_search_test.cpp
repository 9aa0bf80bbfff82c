// A valving search stays bounded and answerable: a target of a million rows is thinned evenly
// and gives the result of its thinned target, a search can be cancelled, and targets that
// would overflow the error sums are refused by row.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "find/findvalving.h"
#include "find/resultswindow.h"
#include "find_fixture.h"
#include "platform/error.h"

namespace kelmodex::findtest {
namespace {

using Clock = std::chrono::steady_clock;

const Damper kKnown = {"L55", "12", "27", "D35", "30", "9", true, "44", "0", "14", "1.2"};

// n samples of a curve at evenly spaced velocities from 0 to its fastest, the force
// interpolated linearly between the curve's samples (a merged walk: both are ascending).
model::TargetCurve denseCurve(const std::vector<double>& v, const std::vector<double>& f,
                              std::size_t n) {
    model::TargetCurve t;
    t.velocity.reserve(n);
    t.force.reserve(n);
    std::size_t i = 1;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = v.back() * static_cast<double>(k) / static_cast<double>(n - 1);
        while (i + 1 < v.size() && v[i] < x) ++i;
        const double s = (x - v[i - 1]) / (v[i] - v[i - 1]);
        t.velocity.push_back(x);
        t.force.push_back(f[i - 1] + (f[i] - f[i - 1]) * std::clamp(s, 0.0, 1.0));
    }
    return t;
}

// The thinning rule written out: of n samples in velocity order, positions
// floor(j (n - 1) / 1999) for j = 0 ... 1999.
model::TargetCurve thinnedByRule(const model::TargetCurve& t) {
    const std::size_t n = t.velocity.size();
    model::TargetCurve out;
    for (std::size_t j = 0; j < 2000; ++j) {
        const std::size_t at = static_cast<std::size_t>(
            std::floor(static_cast<double>(j) * static_cast<double>(n - 1) / 1999.0));
        out.velocity.push_back(t.velocity[at]);
        out.force.push_back(t.force[at]);
    }
    return out;
}

void expectSameMatches(const model::BranchResult& a, const model::BranchResult& b) {
    ASSERT_EQ(a.matches.size(), b.matches.size());
    for (std::size_t i = 0; i < a.matches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.matches[i].valve.record, b.matches[i].valve.record);
        EXPECT_EQ(a.matches[i].highSpeed.record, b.matches[i].highSpeed.record);
        EXPECT_EQ(a.matches[i].lowSpeed.record, b.matches[i].lowSpeed.record);
        EXPECT_EQ(a.matches[i].rms, b.matches[i].rms);
        EXPECT_EQ(a.matches[i].max, b.matches[i].max);
    }
    EXPECT_EQ(a.candidates, b.candidates);
    EXPECT_EQ(a.reaching, b.reaching);
}

class BoundedSearch : public ::testing::Test, public Session {
  protected:
    void SetUp() override {
        set(kKnown);
        known = plot();
    }
    // The known set-up's curve as a target of n rows per branch, rebound negative.
    find::Target dense(std::size_t n) {
        find::Target t;
        t.name = "The dense curve";
        t.compression = denseCurve(known.compression_velocity, known.compression_force, n);
        t.rebound = denseCurve(known.rebound_velocity, known.rebound_force, n);
        return t;
    }
    core::OverlayRecord known;
};

TEST_F(BoundedSearch, AMillionRowTargetGivesTheResultOfItsEvenlyThinnedTarget) {
    const find::Target full = dense(1000000);
    find::Target thin = full;
    thin.compression = thinnedByRule(full.compression);
    thin.rebound = thinnedByRule(full.rebound);
    EXPECT_EQ(thin.compression.velocity.front(), 0);
    EXPECT_EQ(thin.compression.velocity.back(), full.compression.velocity.back());

    const model::SearchSettings s = settings(kKnown);
    auto t0 = Clock::now();
    const model::SearchResult small = search(thin, s);
    const double thinSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    const model::SearchResult large = search(full, s);
    const double fullSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Unthinned, the million samples took a hundred times longer than this; the bound is a
    // generous one against that (sorting and thinning a million rows on a loaded machine or
    // under a sanitizer stays far below it).
    EXPECT_LT(fullSeconds, 20 * thinSeconds + 30) << thinSeconds;

    for (const auto& [a, b] : {std::pair{&large.compression, &small.compression},
                               std::pair{&large.rebound, &small.rebound}}) {
        EXPECT_EQ(a->samples, 2000u);
        EXPECT_EQ(a->inRange, 1000000u);
        EXPECT_EQ(b->inRange, 2000u);
        expectSameMatches(*a, *b);
    }
    EXPECT_EQ(large.compression.matches.at(0).valve.text, kKnown.compressionValve);
    EXPECT_EQ(find::thinningNote(small), "");
    EXPECT_EQ(find::thinningNote(large),
              "Target thinned for the search, keeping samples at even steps in velocity order: "
              "compression from 1000000 to 2000 samples, rebound from 1000000 to 2000 samples.");
}

TEST_F(BoundedSearch, ThinningTakesTheSamplesInTheRangeInVelocityOrder) {
    // 5001 compression samples inside the range, given fastest first among samples outside
    // it: the thinning counts only those inside, ordered by velocity.
    const find::Target full = dense(10001);
    model::SearchSettings s = settings(kKnown);
    s.from = full.compression.velocity[2500];
    s.to = full.compression.velocity[7500];
    find::Target reversed = full;
    std::reverse(reversed.compression.velocity.begin(), reversed.compression.velocity.end());
    std::reverse(reversed.compression.force.begin(), reversed.compression.force.end());
    model::TargetCurve middle;
    middle.velocity.assign(full.compression.velocity.begin() + 2500,
                           full.compression.velocity.begin() + 7501);
    middle.force.assign(full.compression.force.begin() + 2500,
                        full.compression.force.begin() + 7501);
    find::Target byRule = full;
    byRule.compression = thinnedByRule(middle);

    const model::SearchResult a = search(reversed, s);
    const model::SearchResult b = search(byRule, s);
    EXPECT_EQ(a.compression.inRange, 5001u);
    EXPECT_EQ(a.compression.samples, 2000u);
    EXPECT_EQ(b.compression.inRange, 2000u);
    expectSameMatches(a.compression, b.compression);
    expectSameMatches(a.rebound, b.rebound);
}

TEST_F(BoundedSearch, ACancelledSearchStopsBeforeItsNextSetupAndThrows) {
    const find::Target target = dense(500);
    model::SearchSettings s = settings(kKnown);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    s.progress = [&](std::size_t done, std::size_t total) {
        calls.emplace_back(done, total);
        return false;  // Cancel pressed at once
    };
    try {
        search(target, s);
        FAIL() << "the search was not cancelled";
    } catch (const model::SearchCancelled& e) {
        EXPECT_GT(e.total, 100u);
        EXPECT_LT(e.searched, e.total / 2);
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 0u);

    // Cancel pressed while the workers run: they stop before their next set-up. One worker on
    // the full target takes far longer than the first report's 50 ms.
    const find::Target slow = dense(2000);
    s.threads = 1;
    calls.clear();
    // Cancel at the first report that shows work done, however slow the machine is.
    s.progress = [&](std::size_t done, std::size_t total) {
        calls.emplace_back(done, total);
        return done == 0;
    };
    try {
        search(slow, s);
        ADD_FAILURE() << "the search was not cancelled";
    } catch (const model::SearchCancelled& e) {
        EXPECT_GT(e.searched, 0u);
        EXPECT_LT(e.searched, e.total);
    }
    ASSERT_GE(calls.size(), 2u);
    EXPECT_GT(calls.back().first, 0u);
    s.threads = 0;

    // Without a cancel, progress runs from 0 and the result is that of a search without it.
    std::size_t total = 0, last = 0;
    bool rising = true;
    s.progress = [&](std::size_t done, std::size_t all) {
        rising = rising && done >= last && done <= all && (total == 0 || all == total);
        last = done;
        total = all;
        return true;
    };
    const model::SearchResult watched = search(target, s);
    EXPECT_TRUE(rising);
    EXPECT_GT(total, 0u);
    s.progress = nullptr;
    const model::SearchResult plain = search(target, s);
    expectSameMatches(watched.compression, plain.compression);
    expectSameMatches(watched.rebound, plain.rebound);
}

TEST_F(BoundedSearch, ForcesThatWouldOverflowTheErrorSumsAreRefusedByRow) {
    // Forces at the bound still rank with finite errors.
    find::Target edge = dense(50);
    edge.compression.force[10] = model::kLargestTargetForce;
    edge.rebound.force[10] = -model::kLargestTargetForce;
    const model::SearchResult r = search(edge, settings(kKnown));
    for (const auto* b : {&r.compression, &r.rebound}) {
        ASSERT_FALSE(b->matches.empty());
        for (const model::Match& m : b->matches) EXPECT_TRUE(std::isfinite(m.rms));
    }

    // Beyond it: the import names row and column; the search itself names the sample.
    core::NumberMatrix m{3, 3, {0, 0.1, 0.2, 0, 100, 1e308, 0, -100, -200}};
    std::string message;
    try {
        find::importTarget(m);
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("1e+308 in row 3, column 2"), std::string::npos) << message;
    EXPECT_NE(message.find("the error sums would overflow"), std::string::npos) << message;

    find::Target beyond = dense(50);
    beyond.rebound.force[7] = -1e200;
    message.clear();
    try {
        search(beyond, settings(kKnown));
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("Sample 8 of the rebound target has a force of -1e+200"),
              std::string::npos)
        << message;
}

// The program: a cancelled search shows no window and no message; a thinned one says so.
class BoundedProgram : public BoundedSearch {
  protected:
    int resultsWindow() {
        for (int n : app.gfx.allFigures()) {
            if (app.gfx.figure(n).tag == find::kResultsTag && app.gfx.isOpen(n)) return n;
        }
        return 0;
    }
    void importDense(std::size_t rows) {
        const find::Target t = dense(rows);
        core::NumberMatrix m{rows, 3, {}};
        m.data = t.compression.velocity;
        m.data.insert(m.data.end(), t.compression.force.begin(), t.compression.force.end());
        // The rebound force at the compression velocities.
        for (double v : t.compression.velocity) {
            double f = 0;
            model::forceAtVelocity(known.rebound_velocity, known.rebound_force, v, f);
            m.data.push_back(f);
        }
        app.state.import = std::move(m);
        control("xmin").string = "0";
        control("xmax").string = "1000";
    }
};

TEST_F(BoundedProgram, CancelShowsNoResultsAndNoMessage) {
    importDense(300);
    services.cancelAfterUpdates = 0;
    const int errors = services.errors;
    find::findValvingForImport(app);
    EXPECT_EQ(services.progressStarted, 1);
    EXPECT_EQ(services.lastProgressLabel,
              "Searching the valving data set for the imported curve\u2026");
    EXPECT_EQ(services.progressUpdates.size(), 1u);
    EXPECT_EQ(resultsWindow(), 0);
    EXPECT_EQ(services.errors, errors);
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");

    // The next search, not cancelled, shows its results.
    services.cancelAfterUpdates = static_cast<std::size_t>(-1);
    find::findValvingForImport(app);
    EXPECT_NE(resultsWindow(), 0);
    EXPECT_EQ(services.progressStarted, 2);
}

TEST_F(BoundedProgram, TheResultsWindowSaysWhenTheTargetWasThinned) {
    importDense(300);
    find::findValvingForImport(app);
    ASSERT_NE(resultsWindow(), 0);
    EXPECT_EQ(find::controlIn(app.gfx, resultsWindow(), "thinning"), nullptr);

    importDense(4000);
    find::findValvingForImport(app);
    ASSERT_NE(resultsWindow(), 0);
    const graphics::Control* note = find::controlIn(app.gfx, resultsWindow(), "thinning");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->string,
              "Target thinned for the search, keeping samples at even steps in velocity order: "
              "compression from 4000 to 2000 samples, rebound from 4000 to 2000 samples.");
    // The note sits inside the window, above every row.
    const graphics::Rect window = app.gfx.figure(resultsWindow()).position;
    EXPECT_GT(note->position.bottom, 0);
    EXPECT_LE(note->position.bottom + note->position.height, window.height);
    const graphics::Control* firstRow =
        find::controlIn(app.gfx, resultsWindow(), "compressionRow1");
    ASSERT_NE(firstRow, nullptr);
    EXPECT_GT(note->position.bottom, firstRow->position.bottom + firstRow->position.height);
}

}  // namespace
}  // namespace kelmodex::findtest
