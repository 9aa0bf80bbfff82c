// Timing of the curve readout that the "Curve numbers" window recomputes after every action:
// 14 overlays (28 branches) over the default range, on the shipped data set.
#include <benchmark/benchmark.h>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "model/curvenumbers.h"
#include "plot/curvetable.h"

namespace {

void BM_CurveNumbersFourteenCurves(benchmark::State& state) {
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
    kelmodex::plot::TableSettings settings;
    settings.si = false;
    settings.end = kelmodex::model::defaultRangeEnd(false);
    settings.velocities = kelmodex::model::defaultVelocities(false);
    settings.corner = kelmodex::model::Corner{700, 150};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto table = kelmodex::plot::readTable(kelmodex::plot::chartBranches(app.state, app.state, false),
                                                     settings, app.state.hiddenCurves);
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    if (rows != 28) state.SkipWithError("expected 28 branches");
    state.counters["branches"] = static_cast<double>(rows);
}
BENCHMARK(BM_CurveNumbersFourteenCurves)->Unit(benchmark::kMillisecond);

}  // namespace
