// Reading and analysing a raw dynamometer run: a 300,000-sample file of eight speeds from
// 6.35 mm/s to 0.508 m/s (a settling cycle and three whole cycles each), read from disk and cut
// into speeds, cycles, forces and energies. Budget: 50 ms median.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "files/dynorun.h"
#include "model/dynosim.h"

namespace {

namespace fs = std::filesystem;

// Fixture that writes one simulated run file on the first SetUp and reuses it for every
// repetition; the destructor deletes it.
class DynoRunFile : public benchmark::Fixture {
  public:
    void SetUp(benchmark::State&) override {
        if (!file_.empty()) return;
        kelmodex::model::DynoSimulation sim;
        // Geometric speed steps: 0.00635·80^(i/7) gives 0.00635 m/s at i=0 and 0.508 m/s at i=7.
        for (int i = 0; i < 8; ++i) sim.speeds.push_back(0.00635 * std::pow(80.0, i / 7.0));
        sim.stroke = 0.05;
        sim.gas = 200;
        sim.friction = 20;
        sim.lag = 0.001;
        sim.noise = 3;
        // Linear to 0.05 m/s (200 N there), then 1200 N per m/s; negative speeds take 1.6 times
        // the force, e.g. v=-0.1 gives -416 N.
        sim.law = [](double v) {
            const double s = std::abs(v), f = s < 0.05 ? 4000 * s : 200 + 1200 * (s - 0.05);
            return v >= 0 ? f : -1.6 * f;
        };
        // A coarse 10 Hz pass only measures the run's duration, so the second pass can pick the
        // rate that yields about 300,000 samples.
        sim.sampleRate = 10;
        const double duration = kelmodex::model::simulateDynoRun(sim).run.time.back();
        sim.sampleRate = 300000 / duration;
        const kelmodex::model::RawRun run = kelmodex::model::simulateDynoRun(sim).run;
        // The process id in the name keeps parallel benchmark processes from sharing a file.
        file_ = fs::temp_directory_path() / ("kelmodex-dynorun-bench-" + std::to_string(::getpid()) + ".csv");
        std::ofstream(file_, std::ios::binary) << kelmodex::model::formatDynoRun(run, false, ',');
        samples_ = run.time.size();
    }
    ~DynoRunFile() override {
        std::error_code ec;
        if (!file_.empty()) fs::remove(file_, ec);
    }

  protected:
    fs::path file_;
    std::size_t samples_ = 0;
};

BENCHMARK_DEFINE_F(DynoRunFile, BM_DynoRunAnalysis)(benchmark::State& state) {
    std::size_t speeds = 0;
    for (auto _ : state) {
        // Reading from disk inside the loop puts the parse in the timed work.
        const kelmodex::model::RawRun run = kelmodex::files::readDynoRun(file_);
        const kelmodex::model::DynoAnalysis a = kelmodex::model::analyseDynoRun(run);
        speeds = a.speeds.size();
        benchmark::DoNotOptimize(a.gas);
    }
    state.counters["samples"] = static_cast<double>(samples_);
    state.counters["speeds"] = static_cast<double>(speeds);
}
// Nine repetitions reported as aggregates give the median that the 50 ms budget is checked
// against.
BENCHMARK_REGISTER_F(DynoRunFile, BM_DynoRunAnalysis)
    ->Name("BM_DynoRunAnalysis")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
