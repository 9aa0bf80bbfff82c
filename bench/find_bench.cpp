// Timing of the valving search over the whole shipped data set, and of one Plot computation
// (everything "view" does but storing and drawing) at the start-up set-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <thread>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "find/search.h"
#include "find/targets.h"
#include "synthesis/plotmemory.h"
#include "synthesis/view.h"

namespace {

using kelmodex::core::App;

struct Session {
    Session() {
        kelmodex::app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
        app.gfx.selectFigure(1);
    }
    void choose(const std::string& tag, double item) {
        kelmodex::find::controlIn(app.gfx, 1, tag)->value = item;
    }
    kelmodex::graphics::ScriptedServices services;
    App app;
};

// Forgets the resampled curves of earlier Plots, keeping the bleed data file as read.
void forgetResampling(Session& s) {
    kelmodex::synthesis::plotMemoryOf(s.app).resampling().clear();
}

// A measured-looking target: 40 samples of each branch of a plotted set-up (valve L55, LSC 12,
// HSC 27 / valve D35, LSR 30, HSR 9, SI units) with +-3 % deterministic noise on every force.
kelmodex::find::Target measuredTarget(Session& s) {
    s.choose("CompressionValve", 10);
    s.choose("LSC", 13);
    s.choose("HSC", 28);
    s.choose("ReboundValve", 4);
    s.choose("LSR", 31);
    s.choose("HSR", 10);
    s.choose("SIUnits", 1);
    s.choose("USUnits", 0);
    kelmodex::core::kelmodex_processor(s.app, "view");
    const kelmodex::core::OverlayRecord& r = s.app.state.plotdata.at(0);
    kelmodex::find::Target t;
    std::uint32_t x = 12345;
    auto take = [&x](const std::vector<double>& v, const std::vector<double>& f,
                     kelmodex::model::TargetCurve& out) {
        const std::size_t step = v.size() / 40;
        for (std::size_t i = 0; i < 40; ++i) {
            x = x * 1664525u + 1013904223u;
            const double d = (static_cast<double>(x >> 8) / double(1u << 24)) * 2 - 1;
            out.velocity.push_back(v[i * step]);
            out.force.push_back(f[i * step] * (1 + 0.03 * d));
        }
    };
    take(r.compression_velocity, r.compression_force, t.compression);
    take(r.rebound_velocity, r.rebound_force, t.rebound);
    return t;
}

void BM_FindValvingFullSearch(benchmark::State& state) {
    Session s;
    const kelmodex::find::Target target = measuredTarget(s);
    const kelmodex::find::SetupLists lists = kelmodex::find::setupLists(s.app.gfx);
    kelmodex::model::SearchSettings settings;
    settings.geometry.si = true;
    std::size_t candidates = 0;
    for (auto _ : state) {
        const auto r = kelmodex::find::runSearch(s.app, lists, target, settings);
        candidates = r.compression.candidates + r.rebound.candidates;
        benchmark::DoNotOptimize(r.compression.matches.data());
    }
    state.counters["candidates"] = double(candidates);
    state.counters["threads"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_FindValvingFullSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlotComputationStartupSetup(benchmark::State& state) {
    Session s;
    std::size_t points = 0;
    for (auto _ : state) {
        const kelmodex::core::OverlayRecord r = kelmodex::synthesis::computeOverlay(s.app);
        points = r.cmpforce.size() + r.rebforce.size();
        benchmark::DoNotOptimize(r.compression_velocity.data());
    }
    state.counters["grid_points"] = double(points);
}
BENCHMARK(BM_PlotComputationStartupSetup)->Unit(benchmark::kMicrosecond);

// The same with nothing remembered: the bleed data file read and every resampling computed.
void BM_PlotComputationStartupSetupCold(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        kelmodex::synthesis::clearPlotMemory(s.app);
        const kelmodex::core::OverlayRecord r = kelmodex::synthesis::computeOverlay(s.app);
        benchmark::DoNotOptimize(r.compression_velocity.data());
    }
}
BENCHMARK(BM_PlotComputationStartupSetupCold)->Unit(benchmark::kMicrosecond);

// One Plot computation of a set-up the run has not computed before, as a user who tries
// valving meets it: every iteration takes the next valve, high-speed and low-speed records of
// both branches, cycling through the data set with steps that share no factor with the list
// lengths. Only the bleed data file's reading is remembered.
void BM_PlotComputationNewSetup(benchmark::State& state) {
    Session s;
    auto items = [&s](const char* tag) {
        return kelmodex::find::controlIn(s.app.gfx, 1, tag)->items.size();
    };
    struct Cycle {
        const char* tag;
        std::size_t count, step, at;
    };
    Cycle cycles[] = {{"CompressionValve", items("CompressionValve"), 1, 0},
                      {"HSC", items("HSC"), 7, 3},
                      {"LSC", items("LSC"), 5, 1},
                      {"ReboundValve", items("ReboundValve"), 1, 2},
                      {"HSR", items("HSR"), 11, 5},
                      {"LSR", items("LSR"), 3, 4}};
    kelmodex::synthesis::computeOverlay(s.app);  // the bleed data file, read once
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Cycle& c : cycles) {
            c.at = (c.at + c.step) % c.count;
            s.choose(c.tag, double(c.at + 1));
        }
        forgetResampling(s);
        state.ResumeTiming();
        const kelmodex::core::OverlayRecord r = kelmodex::synthesis::computeOverlay(s.app);
        points += r.cmpforce.size() + r.rebforce.size();
        benchmark::DoNotOptimize(r.compression_velocity.data());
    }
    state.counters["grid_points"] =
        benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlotComputationNewSetup)->Unit(benchmark::kMicrosecond);

}  // namespace
