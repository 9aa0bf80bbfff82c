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
        {"0-22", "\"0-22\"", "thickness must be positive"},
        {"0.00-22", "\"0.00-22\"", "thickness must be positive"},
        {"0.10-0", "\"0.10-0\"", "diameter must be positive"},
        {"-0.10-22", "\"-0.10-22\"", "not thickness-diameter"},
        {"0.10-22,,0.10-20", "entry 2", "empty"},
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
    try {
        checkStack({{{0.2, 16}, {0.2, 12}}, 16});
        ADD_FAILURE() << "accepted a stack inside its clamp";
    } catch (const StackError& e) {
        EXPECT_NE(std::string(e.what()).find("16 mm across, does not reach past the clamp of 16 mm"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(checkStack({{}, 8}), StackError);
    EXPECT_THROW(checkStack({{{0.2, 22}}, 0}), StackError);
    EXPECT_THROW(checkStack({{{-0.2, 22}}, 8}), StackError);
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
    // A narrow annulus tends to the cantilever strip 3 D (2 pi a) / L^3, the gap shrinking with L/a.
    const double a = 10e-3;
    for (double share : {1e-1, 1e-2, 1e-3}) {
        const double L = a * share;
        const ShimStack s{{{0.20, 2e3 * (a + L)}}, 2e3 * a};
        const double D = kRigidityFactor * std::pow(0.20e-3, 3);
        const double strip = 3 * D * (2 * std::numbers::pi * a) / (L * L * L);
        EXPECT_NEAR(stackStiffness(s) / strip, 1.0, share) << "L/a " << share;
    }
}

// The plate equations integrated numerically (RK4, slope and radial moment as the state) with
// the clamp moment found by shooting; a reference for the closed form.
double numericalCompliance(const ShimStack& stack) {
    const double nu = kSteelPoisson;
    const double a = stack.clamp / 2e3;
    double b = 0;
    for (const Shim& s : stack.shims) b = std::max(b, s.diameter / 2e3);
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
    for (const char* name : {"D21", "D37", "L40", "L64", "L140"}) {
        SCOPED_TRACE(name);
        const ShimStack& s = findCardStack(name)->valve.stack;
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

}  // namespace
}  // namespace kelmodex::model
