// Timing of the shim stack designer's work: one edit from the changed stack to the redrawn
// dashed curve's data, and the anchored records of a valve at every high-speed click.
#include <benchmark/benchmark.h>

#include "app/headless.h"
#include "model/shimcard.h"
#include "model/stackanchor.h"
#include "synthesis/stackcurve.h"

namespace {

using kelmodex::core::App;
namespace model = kelmodex::model;

struct Session {
    Session() { kelmodex::app::startHeadless(app, services, KELMODEX_SOURCE_DATA); }
    kelmodex::graphics::ScriptedServices services;
    App app;
};

// One keystroke: the face shim a little thicker each time, the anchored record, both
// branches' synthesis at the main window's start-up set-up and the display conversion.
void BM_StackEditToCurve(benchmark::State& state) {
    Session s;
    const model::CardStack& d21 = *model::findCardStack("D21");
    const kelmodex::synthesis::StackBase base{d21.name, d21.valve};
    model::ValveSpec edited = d21.valve;
    int step = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        edited.stack.shims[2].thickness = 0.15 + 0.001 * (++step % 50);
        const auto c = kelmodex::synthesis::stackCurves(s.app, base, edited, false);
        points = c.editedVelocity.size();
        benchmark::DoNotOptimize(c.editedForce.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_StackEditToCurve)->Unit(benchmark::kMillisecond);

// "Save as valve…": the anchored records of an edited L100 at all 51 high-speed clicks, both
// branches (a saved valve serves both valve pop-ups).
void BM_StackAllRecords(benchmark::State& state) {
    Session s;
    const model::CardStack& l100 = *model::findCardStack("L100");
    model::ValveSpec edited = l100.valve;
    edited.stack.shims.push_back({0.15, 18});
    const auto& st = s.app.state;
    for (auto _ : state) {
        for (bool rebound : {false, true}) {
            const auto& vel = (rebound ? st.rebvel : st.compvel)[16];
            const auto& force = (rebound ? st.rebforce : st.compforce)[16];
            for (int click = 0; click < model::kHighSpeedClicks; ++click) {
                const auto r = model::anchoredRecord(vel[click], force[click], l100.valve, edited,
                                                     rebound, click);
                benchmark::DoNotOptimize(r.velocity.data());
            }
        }
    }
}
BENCHMARK(BM_StackAllRecords)->Unit(benchmark::kMillisecond);

}  // namespace
