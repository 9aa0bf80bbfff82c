// Random shim stacks for the physics properties: covering the 20 mm seat, inside every range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/shimstack.h"
#include "model/valvephysics.h"

namespace kelmodex::model::testing {

// Thicknesses and diameters as the card writes them, and a few odd ones.
inline double randomThickness(std::mt19937& rng) {
    static const double t[] = {0.05, 0.08, 0.10, 0.12, 0.15, 0.20, 0.25, 0.30, 0.35, 0.5};
    return t[std::uniform_int_distribution<int>(0, 9)(rng)];
}

inline double randomDiameter(std::mt19937& rng, double lo, double hi) {
    return std::round(std::uniform_real_distribution<double>(lo, hi)(rng) * 2) / 2;
}

// 1 to 9 shims, the first covering the seat (up to 26 mm), the rest 10 to 26 mm, a clamp of
// 6 to 12 mm.
inline ShimStack randomStack(std::mt19937& rng) {
    ShimStack s;
    s.clamp = randomDiameter(rng, 6, 12);
    s.shims.push_back({randomThickness(rng), randomDiameter(rng, kSeatDiameter, 26)});
    const int more = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < more; ++i) {
        s.shims.push_back({randomThickness(rng), randomDiameter(rng, 10, 26)});
    }
    std::shuffle(s.shims.begin(), s.shims.end(), rng);
    return s;
}

inline ValveSpec randomValve(std::mt19937& rng) {
    ValveSpec v;
    v.stack = randomStack(rng);
    v.adjust = std::round(std::uniform_real_distribution<double>(0, 1.5)(rng) * 20) / 20;
    v.degressive = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
    return v;
}

inline std::string describe(const ValveSpec& v) {
    return stackText(v.stack) + ", clamp " + std::to_string(v.stack.clamp) + ", Adj. " +
           std::to_string(v.adjust) + (v.degressive ? ", degressive" : ", linear");
}

// The seed of a property test: a fresh one each run, or KELMODEX_SEED to replay one; the tests
// print it on failure.
inline unsigned testSeed() {
    if (const char* s = std::getenv("KELMODEX_SEED")) return static_cast<unsigned>(std::stoul(s));
    return std::random_device{}();
}

}  // namespace kelmodex::model::testing
