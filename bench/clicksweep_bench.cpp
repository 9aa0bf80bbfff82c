// The click sweep of one branch: both adjusters over every click the shipped data set serves
// (40 low-speed and 51 high-speed curves) at the four default speed points, from a memory of
// resampled curves that starts empty each time, so that nothing is carried over from the
// iteration before. The table follows the main window live, so the whole sweep has one frame.
#include <benchmark/benchmark.h>

#include "app/headless.h"
#include "core/setup.h"
#include "model/curvenumbers.h"
#include "model/resamplememo.h"
#include "synthesis/clicksweep.h"
#include "synthesis/view.h"

namespace {

using namespace kelmodex;

void BM_ClickSweepFullRange(benchmark::State& state) {
    graphics::ScriptedServices services;
    core::App app;
    app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
    const core::Setup setup = core::readSetup(app.gfx);
    const synthesis::CheckedDamper d = synthesis::checkedDamper(setup);
    synthesis::BleedTables bleed = synthesis::readBleedTables(app);
    const core::State& s = app.state;
    const model::ValvingData data{s.compvel, s.compforce, s.rebvel, s.rebforce,
                                  std::move(bleed.bleedvel), std::move(bleed.bleedforce)};
    const bool rebound = state.range(0) != 0;
    const auto low = rebound ? model::ScanAdjuster::LSR : model::ScanAdjuster::LSC;
    const auto high = rebound ? model::ScanAdjuster::HSR : model::ScanAdjuster::HSC;
    const std::vector<double> speeds = model::defaultVelocities(model::isSI(setup.units));
    std::size_t curves = 0;
    for (auto _ : state) {
        model::ResampleMemo memo;
        const auto a = synthesis::clickSweep(d, setup.units, data,
                                             synthesis::adjusterItems(s.popups, low), low,
                                             speeds, memo);
        const auto b = synthesis::clickSweep(d, setup.units, data,
                                             synthesis::adjusterItems(s.popups, high), high,
                                             speeds, memo);
        curves = a.rows.size() + b.rows.size();
        benchmark::DoNotOptimize(a.rows.data());
        benchmark::DoNotOptimize(b.rows.data());
    }
    state.counters["curves"] = double(curves);
}
BENCHMARK(BM_ClickSweepFullRange)->Arg(0)->Arg(1)->ArgName("rebound")->Unit(benchmark::kMillisecond);

}  // namespace
