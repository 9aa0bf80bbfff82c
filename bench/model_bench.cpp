// Timing of the curve synthesis on a data set of realistic size (3001-point force grid).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/spline.h"
#include "model/synthesis.h"

namespace {

using kelmodex::model::Branch;
using kelmodex::model::BranchBase;

// A reference curve to 3000.4 N in 60 points, bleed curves of 50 points to 0.6 m/s.
struct Data {
    std::vector<double> refVel, refForce, bleedVel, refBleedForce, selBleedForce;
    Data() {
        for (int i = 0; i < 60; ++i) {
            const double f = 3000.4 * (i / 59.0) * (i / 59.0);
            refForce.push_back(f);
            refVel.push_back(std::sqrt(f / 9000) + 1e-4 * f + 2e-9 * (f - 1500) * (f - 1500));
        }
        for (int i = 0; i < 50; ++i) {
            const double v = 0.6 * i / 49.0;
            bleedVel.push_back(v);
            refBleedForce.push_back(9000 * v * v);
            selBleedForce.push_back(12000 * v * v + 50 * v);
        }
    }
};

void BM_SynthesizeBranch(benchmark::State& state) {
    const Data d;
    for (auto _ : state) {
        Branch b = kelmodex::model::synthesizeBranch(
            d.refVel, d.refForce, d.bleedVel, d.refBleedForce, d.bleedVel, d.selBleedForce, 1.03);
        benchmark::DoNotOptimize(b.velocity.data());
    }
}
BENCHMARK(BM_SynthesizeBranch)->Unit(benchmark::kMicrosecond);

// One curve of a low-speed scan: the shared part is computed once.
void BM_SynthesizeFromBase(benchmark::State& state) {
    const Data d;
    const BranchBase base =
        kelmodex::model::makeBranchBase(d.refVel, d.refForce, d.bleedVel, d.refBleedForce);
    for (auto _ : state) {
        Branch b = kelmodex::model::synthesizeFromBase(base, d.bleedVel, d.selBleedForce, 1.03);
        benchmark::DoNotOptimize(b.velocity.data());
    }
}
BENCHMARK(BM_SynthesizeFromBase)->Unit(benchmark::kMicrosecond);

// Fit and evaluation of a 10,001-point spline at 10,001 sorted points.
void BM_SplineTenThousand(benchmark::State& state) {
    std::vector<double> x, y;
    for (int i = 0; i <= 10000; ++i) {
        x.push_back(i * 0.01);
        y.push_back(std::sqrt(x.back()));
    }
    // The spline and the output are held across iterations, as a caller that fits again and
    // again holds them: the work is the fit and the evaluation, not the allocator's.
    kelmodex::model::Spline s;
    std::vector<double> out;
    for (auto _ : state) {
        s.fit(y, x);
        s.evaluate(x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SplineTenThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
