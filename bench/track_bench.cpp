// Timing of the damper velocity histogram of one channel of a long data logger export: a
// 20-minute, four-channel, 1 kHz export (about 55 MB, every cell quoted, metadata lines above
// the header), written once into a temporary folder. One iteration reads the Time column and
// one channel, picks the time window and bins the velocities, as the histogram command does.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/tracklog.h"
#include "model/trackdata.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 1000;  // Hz
constexpr int kSeconds = 20 * 60;

// Damper positions in mm: a slow ride-height wave, a few body and wheel frequencies and a
// cheap pseudo-random roughness, so the velocities spread over the histogram's bins.
void writeExport(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "\"Format\",\"Data logger CSV export\"\n"
           "\"Venue\",\"Benchmark circuit\"\n"
           "\"Vehicle\",\"Benchmark car\"\n"
           "\"Driver\",\"Benchmark\"\n"
           "\"Sample Rate\",\"1000\",\"Hz\"\n"
           "\"Time\",\"Damper Pos FL\",\"Damper Pos FR\",\"Damper Pos RL\",\"Damper Pos RR\"\n"
           "\"s\",\"mm\",\"mm\",\"mm\",\"mm\"\n";
    std::string chunk;
    chunk.reserve(1 << 20);
    char line[160];
    std::uint32_t noise = 2463534242u;
    auto next = [&noise] {  // xorshift32, in [-0.5, 0.5)
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<double>(noise) / 4294967296.0 - 0.5;
    };
    const double w = 2 * std::numbers::pi;
    for (int i = 0; i < kRate * kSeconds; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double p[4];
        for (int c = 0; c < 4; ++c)
            p[c] = 30 + 8 * std::sin(w * 0.05 * t + c) + 2.5 * std::sin(w * 2.7 * t + 0.7 * c) +
                   0.6 * std::sin(w * 15.3 * t + 1.3 * c) + 0.08 * next();
        const int n =
            std::snprintf(line, sizeof line, "\"%.3f\",\"%.3f\",\"%.3f\",\"%.3f\",\"%.3f\"\n", t,
                          p[0], p[1], p[2], p[3]);
        chunk.append(line, static_cast<std::size_t>(n));
        if (chunk.size() > (1u << 20) - 256) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// The export in a temporary folder, removed at exit.
struct ExportFile {
    fs::path folder, file;
    ExportFile() {
        folder = fs::temp_directory_path() / ("kelmodex_track_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        file = folder / "long_export.csv";
        writeExport(file);
    }
    ~ExportFile() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const ExportFile& exportFile() {
    static const ExportFile f;
    return f;
}

void BM_TrackHistogram(benchmark::State& state) {
    const fs::path& file = exportFile().file;
    const auto settings = kelmodex::model::defaultHistogramSettings(kelmodex::model::Units::SI);
    std::size_t samples = 0;
    for (auto _ : state) {
        const kelmodex::core::TrackLog log = kelmodex::core::readTrackLog(file, {"Damper Pos FL"});
        const kelmodex::core::WindowedVelocity v = kelmodex::core::windowedVelocity(
            log, 0, std::nullopt, std::nullopt, false, kelmodex::model::Units::SI);
        const kelmodex::model::TrackHistogram h =
            kelmodex::model::trackHistogram(v.velocity, v.time, settings);
        samples = h.samples;
        benchmark::DoNotOptimize(h.percent.data());
    }
    if (samples != static_cast<std::size_t>(kRate) * kSeconds)
        state.SkipWithError("the histogram did not count every sample");
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_TrackHistogram)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace
