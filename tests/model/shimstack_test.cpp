// Tests of the shim stack notation and of the plate solution of its bending.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/shimcard.h"
#include "model/shimstack.h"
#include "tests/model/random_stack.h"

namespace kelmodex::model {
namespace {

constexpr double kRigidityFactor = kSteelModulus / (12 * (1 - kSteelPoisson * kSteelPoisson));

TEST(ShimNotation, CardEntriesGiveTheirShims) {
    struct Case {
        const char* entry;
        std::size_t count;
        Shim shim;
    };
    const Case cases[] = {
        {"0.20-22", 1, {0.20, 22}},    {"0.10-22x2", 2, {0.10, 22}}, {"0.20-22 (5x)", 5, {0.20, 22}},
        {" 0.15-12.5 x3 ", 3, {0.15, 12.5}}, {"7356-01", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto shims = parseShimEntry(c.entry);
        ASSERT_EQ(shims.size(), c.count);
        for (const Shim& s : shims) EXPECT_EQ(s, c.shim);
    }
    EXPECT_EQ(parseShimList("0.25-12, 0.10-22x2,7356-01").size(), 3u);
    // The card's D37: the spacer is no shim, "(5x)" five.
    EXPECT_EQ(findCardStack("D37")->valve.stack.shims.size(), 10u);
    EXPECT_EQ(stackText(findCardStack("L100")->valve.stack),
              "0.20-22x2, 0.20-20, 0.20-18, 0.20-16, 0.20-14, 0.20-12");
}

// A thickness of 1e-111 mm and a diameter of 1e+200 mm, written out as the notation takes them.
const std::string kTiny = "0." + std::string(110, '0') + "1-22";
const std::string kHuge = "0.10-1" + std::string(200, '0');

TEST(ShimNotation, RefusalsNameTheEntry) {
    struct Case {
        const char* text;
        const char* named;  // what the message must hold
        const char* says;
    };
    const Case cases[] = {
        {"0.20-22, abc", "\"abc\"", "not thickness-diameter"},
        {"0.2-x", "\"0.2-x\"", "not thickness-diameter"},
        {"0.20-22 (0x)", "\"0.20-22 (0x)\"", "at least 1"},
        {"0.20-22y", "\"0.20-22y\"", "not thickness-diameter"},
        {"0-22", "\"0-22\"", "thickness 0 mm is outside the range of 0.02 to 2 mm"},
        {"0.00-22", "\"0.00-22\"", "thickness 0 mm is outside"},
        {"0.10-0", "\"0.10-0\"", "diameter 0 mm is outside the range of 2 to 100 mm"},
        {"-0.10-22", "\"-0.10-22\"", "not thickness-diameter"},
        {"0.10-22,,0.10-20", "entry 2", "empty"},
        // The physical ranges: thickness 0.02 to 2 mm, diameter 2 to 100 mm, at most 40 shims.
        {kTiny.c_str(), "\"0.0000", "thickness 1e-111 mm is outside"},
        {"0.019-22", "\"0.019-22\"", "thickness 0.019 mm is outside"},
        {"2.01-22", "\"2.01-22\"", "thickness 2.01 mm is outside"},
        {kHuge.c_str(), "\"0.10-10000", "diameter 1e+200 mm is outside"},
        {"0.10-1.9", "\"0.10-1.9\"", "diameter 1.9 mm is outside"},
        {"0.10-100.5", "\"0.10-100.5\"", "diameter 100.5 mm is outside"},
        {"0.10-22 (41x)", "\"0.10-22 (41x)\"", "at most 40 shims"},
        {"0.10-22x20, 0.10-20x20, 0.10-18", "entry 3", "past 40 shims"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseShimList(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const StackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The limits themselves are accepted.
    EXPECT_EQ(parseShimList("0.02-2, 2-100, 0.10-22 (38x)").size(), 40u);
}

TEST(ShimStackChecks, RefuseAStackOutsideThePhysicalRangesNamingTheEntry) {
    struct Case {
        const char* what;
        ShimStack stack;
        const char* says;
    };
    const std::vector<Shim> face{{0.20, 22}, {0.20, 16}};
    const Case cases[] = {
        {"no shim", {{}, 8}, "holds no shim"},
        {"41 shims", {std::vector<Shim>(41, Shim{0.10, 22}), 8}, "holds 41 shims; it may hold at most 40"},
        {"thin shim", {{{0.20, 22}, {1e-111, 20}}, 8}, "thickness 1e-111 mm is outside the range of 0.02 to 2 mm"},
        {"NaN thickness", {{{NAN, 22}}, 8}, "thickness nan mm is outside"},
        {"huge shim", {{{0.20, 1e200}}, 8}, "diameter 1e+200 mm is outside the range of 2 to 100 mm"},
        {"clamp 0", {face, 0}, "clamp diameter 0 mm is outside the range of 2 to 100 mm"},
        {"clamp 1.9", {face, 1.9}, "clamp diameter 1.9 mm is outside"},
        {"seat 1", {face, 8, 1}, "seat diameter 1 mm is outside the range of 2 to 100 mm"},
        {"only 0.10x12 left of D21", {{{0.10, 12}}, 9},
         "does not cover the 20 mm seat: its largest shim is 12 mm across"},
        {"largest shim just inside the seat", {{{0.20, 19.9}, {0.20, 16}}, 8},
         "does not cover the 20 mm seat: its largest shim is 19.9 mm across"},
        {"clamp reaching the seat", {face, 19.99999999},
         "The 20 mm seat does not reach past the clamp of 19.99999999 mm by at least 0.5 mm: "
         "make the clamp 19.5 mm or less"},
        {"clamp at the largest shim's edge", {{{0.10, 20}}, 19.99999999, 20},
         "The largest shim, 20 mm across, does not reach past the clamp of 19.99999999 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            checkStack(c.stack);
            ADD_FAILURE() << "accepted";
        } catch (const StackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_THROW(PlateSolution{c.stack}, StackError);
    }
    // Just inside every limit.
    EXPECT_NO_THROW(checkStack({{{0.02, 20}, {2, 2}}, 19.5}));
    EXPECT_NO_THROW(checkStack({std::vector<Shim>(40, Shim{0.10, 100}), 2, 100}));
    for (const CardStack& card : cardStacks()) EXPECT_NO_THROW(checkStack(card.valve.stack)) << card.name;
}

TEST(ShimStackChecks, TheFaceShimIsTheFirstRowThatCoversTheSeat) {
    struct Case {
        const char* name;
        std::size_t shim;  // index into the stack's shims
        const char* row;   // the card's row (entry) that holds it
    };
    const Case cases[] = {
        {"D21", 2, "0.15-22"}, {"D25", 1, "0.15-22"}, {"D35", 1, "0.25-22"},
        {"D37", 1, "0.20-22 (5x)"}, {"L40", 0, "0.10-22"}, {"L48", 1, "0.20-22"},
        {"L50", 0, "0.10-22x2"}, {"L140", 0, "0.25-22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardStack& card = *findCardStack(c.name);
        const std::size_t face = faceShimIndex(card.valve.stack);
        EXPECT_EQ(face, c.shim);
        // The row: the entry whose shims include that one.
        std::size_t first = 0;
        for (const std::string& entry : card.entries) {
            const std::size_t n = parseShimEntry(entry).size();
            if (face < first + n) {
                EXPECT_EQ(entry, c.row);
                break;
            }
            first += n;
        }
    }
}

TEST(PlateStiffness, MeetsThePlateLimits) {
    const ShimStack one{{{0.20, 22}}, 9};
    // One shim: stiffness grows with the cube of its thickness.
    for (double t : {0.10, 0.15, 0.25, 0.40}) {
        const ShimStack s{{{t, 22}}, 9};
        EXPECT_NEAR(stackStiffness(s) / stackStiffness(one), std::pow(t / 0.20, 3), 1e-12);
    }
    // n equal shims sliding freely: n times one.
    for (int n : {2, 3, 5}) {
        const ShimStack s{std::vector<Shim>(n, Shim{0.20, 22}), 9};
        EXPECT_NEAR(stackStiffness(s) / stackStiffness(one), n, 1e-12 * n);
    }
    // A narrow annulus tends to the cantilever strip 3 D (2 pi a) / L^3, the gap shrinking with
    // L/a (down to the narrowest the ranges allow: 0.5 mm of span at 100 mm).
    for (const auto& [clamp, seat] : {std::pair{20.0, 22.0}, {40.0, 41.0}, {99.5, 100.0}}) {
        const double a = clamp / 2e3, L = (seat - clamp) / 2e3;
        const ShimStack s{{{0.20, seat}}, clamp, seat};
        const double D = kRigidityFactor * std::pow(0.20e-3, 3);
        const double strip = 3 * D * (2 * std::numbers::pi * a) / (L * L * L);
        EXPECT_NEAR(stackStiffness(s) / strip, 1.0, L / a) << "L/a " << L / a;
    }
}

// The plate equations integrated numerically (RK4, slope and radial moment as the state) with
// the clamp moment found by shooting; a reference for the closed form.
double numericalCompliance(const ShimStack& stack) {
    const double nu = kSteelPoisson;
    const double a = stack.clamp / 2e3;
    const double b = stack.seat / 2e3;
    std::vector<double> steps{a, b};
    for (const Shim& s : stack.shims) {
        if (s.diameter / 2e3 > a && s.diameter / 2e3 < b) steps.push_back(s.diameter / 2e3);
    }
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    const auto run = [&](double clampMoment) {
        std::array<double, 3> y{0, clampMoment, 0};  // slope, radial moment, deflection
        for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
            double D = 0;
            for (const Shim& s : stack.shims) {
                if (s.diameter / 2e3 >= steps[k + 1]) D += kRigidityFactor * std::pow(s.thickness * 1e-3, 3);
            }
            const auto f = [&](double r, const std::array<double, 3>& v) {
                const double dtheta = -v[1] / D - nu * v[0] / r;
                const double hoop = -D * (v[0] / r + nu * dtheta);
                return std::array<double, 3>{dtheta, (hoop + 1 / (2 * std::numbers::pi) - v[1]) / r, v[0]};
            };
            const int n = 2000;
            const double h = (steps[k + 1] - steps[k]) / n;
            double r = steps[k];
            for (int i = 0; i < n; ++i, r += h) {
                auto add = [](std::array<double, 3> p, const std::array<double, 3>& d, double s) {
                    for (int j = 0; j < 3; ++j) p[j] += s * d[j];
                    return p;
                };
                const auto k1 = f(r, y), k2 = f(r + h / 2, add(y, k1, h / 2)),
                           k3 = f(r + h / 2, add(y, k2, h / 2)), k4 = f(r + h, add(y, k3, h));
                for (int j = 0; j < 3; ++j) y[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
            }
        }
        return y;
    };
    const auto y0 = run(0), y1 = run(1);
    const double m = -y0[1] / (y1[1] - y0[1]);
    return std::fabs(run(m)[2]);
}

TEST(PlateStiffness, ClosedFormAgreesWithTheIntegratedPlateEquations) {
    for (const char* name : {"D21", "D37", "L40", "L64", "L140", "D21 at 22", "L64 at 15"}) {
        SCOPED_TRACE(name);
        // "D21 at 22": D21 loaded on a 22 mm seat, the edge of its face shim.
        const std::string text = name;
        const std::size_t at = text.find(" at ");
        ShimStack s = findCardStack(text.substr(0, at))->valve.stack;
        if (at != std::string::npos) s.seat = std::stod(text.substr(at + 4));
        const PlateSolution plate(s);
        EXPECT_NEAR(plate.edgeCompliance() / numericalCompliance(s), 1.0, 1e-9);
        // Clamped: no deflection and no slope at the clamp; the shape rises to the edge.
        EXPECT_EQ(plate.deflection(plate.clampRadius()), 0.0);
        EXPECT_NEAR(plate.slope(plate.clampRadius()), 0.0, 1e-12 * plate.slope(plate.edgeRadius()));
        double previous = 0;
        for (int i = 1; i <= 20; ++i) {
            const double r = plate.clampRadius() + (plate.edgeRadius() - plate.clampRadius()) * i / 20;
            EXPECT_GT(plate.deflection(r), previous);
            previous = plate.deflection(r);
        }
    }
}

TEST(PlateStiffness, IsTakenAtTheSeatAndShimBeyondItAddsNothing) {
    // The face shim 20, 22 or 40 mm across: the same plate on the 20 mm seat, to the last bit.
    const ShimStack at20{{{0.20, 20}, {0.15, 16}, {0.15, 12}}, 9};
    for (double face : {22.0, 30.0, 40.0}) {
        ShimStack wider = at20;
        wider.shims[0].diameter = face;
        EXPECT_EQ(stackStiffness(wider), stackStiffness(at20)) << face;
        // A second shim beyond the seat adds its full rigidity, no more.
        wider.shims.push_back({0.20, face});
        ShimStack doubled = at20;
        doubled.shims.push_back({0.20, 20});
        EXPECT_EQ(stackStiffness(wider), stackStiffness(doubled)) << face;
    }
    // D21 on its seat, against D21 loaded at the edge of its 22 mm face shim: the seat is
    // nearer the clamp, so stiffer, and the shape beyond the seat goes on straight.
    const ShimStack d21 = findCardStack("D21")->valve.stack;
    ShimStack edge = d21;
    edge.seat = 22;
    EXPECT_GT(stackStiffness(d21), stackStiffness(edge));
    const PlateSolution plate(d21);
    EXPECT_EQ(plate.edgeRadius(), 10e-3);
    const double w = plate.deflection(10e-3), theta = plate.slope(10e-3);
    EXPECT_NEAR(plate.deflection(11e-3), w + theta * 1e-3, 1e-15 * w);
    EXPECT_EQ(plate.slope(11e-3), theta);
    EXPECT_EQ(plate.deflection(3e-3), 0.0);
}

// Weakening edits of one shim: removed, thinner (down to 0.02 mm), smaller (down to 2 mm).
struct Weakening {
    const char* what;
    ShimStack (*apply)(ShimStack, std::size_t, std::mt19937&);
};
const Weakening kWeakenings[] = {
    {"removed", [](ShimStack s, std::size_t i, std::mt19937&) {
         s.shims.erase(s.shims.begin() + static_cast<std::ptrdiff_t>(i));
         return s;
     }},
    {"thinner", [](ShimStack s, std::size_t i, std::mt19937& rng) {
         s.shims[i].thickness = std::max(
             kMinThickness, s.shims[i].thickness * std::uniform_real_distribution<>(0.3, 1)(rng));
         return s;
     }},
    {"smaller", [](ShimStack s, std::size_t i, std::mt19937& rng) {
         s.shims[i].diameter = std::max(
             kMinDiameter, s.shims[i].diameter - std::uniform_real_distribution<>(0.5, 10)(rng));
         return s;
     }},
};

TEST(PlateStiffness, FewerThinnerOrSmallerShimsAreNeverStifferAndAnUncoveredSeatIsRefused) {
    const unsigned seed = testing::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KELMODEX_SEED replays it)");
    std::mt19937 rng(seed);
    int refused = 0, compared = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const ShimStack base = testing::randomStack(rng);
        const double k = stackStiffness(base);
        ASSERT_TRUE(std::isfinite(k) && k > 0) << stackText(base);
        const std::size_t i = std::uniform_int_distribution<std::size_t>(0, base.shims.size() - 1)(rng);
        const Weakening& w = kWeakenings[trial % 3];
        const ShimStack weaker = w.apply(base, i, rng);
        double largest = 0;
        for (const Shim& s : weaker.shims) largest = std::max(largest, s.diameter);
        if (weaker.shims.empty() || largest < weaker.seat) {
            // The seat is no longer covered: refused, naming the seat and the largest shim.
            ++refused;
            try {
                stackStiffness(weaker);
                ADD_FAILURE() << stackText(weaker) << " accepted without covering the seat";
            } catch (const StackError& e) {
                if (!weaker.shims.empty()) {
                    EXPECT_NE(std::string(e.what()).find("does not cover the 20 mm seat"),
                              std::string::npos) << e.what();
                }
            }
            continue;
        }
        ++compared;
        EXPECT_LE(stackStiffness(weaker), k * (1 + 1e-12))
            << "shim " << i + 1 << " " << w.what << ": " << stackText(base) << " clamp "
            << base.clamp << " -> " << stackText(weaker);
    }
    EXPECT_GT(refused, 50);
    EXPECT_GT(compared, 1500);
}

}  // namespace
}  // namespace kelmodex::model
