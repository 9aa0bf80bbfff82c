// Timing of what the "Ride" window recomputes when the chart changes: for 14 different curves,
// the low-speed damping, the modes, the responses at 200 frequencies and the kerb strike (2 s
// sampled every millisecond), on a typical corner.
#include <benchmark/benchmark.h>

#include "app/headless.h"
#include "core/car.h"
#include "core/kelmodex_processor.h"
#include "model/ride.h"
#include "model/units.h"

namespace {

namespace model = kelmodex::model;

// A chart curve (US units) as the ride model takes it: m/s and N at the wheel.
model::CurveBranch toSi(const std::vector<double>& v, const std::vector<double>& f) {
    model::CurveBranch b{v, f};
    for (double& x : b.velocity) x /= model::kUsVelocityFactor;
    for (double& x : b.force) x *= model::kUsForceDivisor;
    return b;
}

void BM_RideFourteenCurves(benchmark::State& state) {
    kelmodex::graphics::ScriptedServices services;
    kelmodex::core::App app;
    kelmodex::app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
    // Fourteen different curves: valves and adjusters spread over their lists.
    for (int i = 0; i < 14; ++i) {
        app.gfx.selectFigure(1);
        app.gfx.findControl("CompressionValve")->value = 1 + (i * 3) % 21;
        app.gfx.findControl("ReboundValve")->value = 1 + (i * 5) % 21;
        app.gfx.findControl("LSC")->value = 1 + (i * 7) % 40;
        app.gfx.findControl("HSC")->value = 1 + (i * 11) % 51;
        kelmodex::core::kelmodex_processor(app, "view");
    }
    std::vector<std::pair<model::CurveBranch, model::CurveBranch>> curves;
    for (const auto& r : app.state.plotdata) {
        if (r.compression_velocity.empty()) continue;
        curves.emplace_back(toSi(r.compression_velocity, r.compression_force),
                            toSi(r.rebound_velocity, r.rebound_force));
    }
    if (curves.size() != 14) {
        state.SkipWithError("expected 14 curves");
        return;
    }
    const model::QuarterCar corner = kelmodex::core::CarCorner{}.ride;
    const std::vector<double> hz = model::rideSweepFrequencies();
    const model::Kerb kerb;
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const auto& [c, r] : curves) {
            const model::RideNumbers n = model::rideNumbers(corner, c, r, hz, kerb);
            samples += n.kerb.time.size();
            benchmark::DoNotOptimize(n.responses.data());
        }
    }
    state.counters["kerb samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_RideFourteenCurves)->Unit(benchmark::kMillisecond);

}  // namespace
