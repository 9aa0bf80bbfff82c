// Resampling onto the force grid: grids, curve, bleed straightening and correction.
#include "model/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/spline.h"

namespace kelmodex::model {
namespace {

// 0, inc, inc + inc, ...: the straight line the data set was tuned with (repeated addition).
std::vector<double> accumulated(std::size_t count, double inc) {
    std::vector<double> out;
    double value = 0.0;
    for (std::size_t i = 0; i < count; ++i, value += inc) out.push_back(value);
    return out;
}

// A bleed curve whose force is exactly 1600 v^2: the spline reproduces the quadratic, so the
// resampled velocity at force f is sqrt(f / 1600) up to the inverse spline's small error.
const std::vector<double> kBleedVel = {0.0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5};
std::vector<double> quadraticForces(const std::vector<double>& v, double k) {
    std::vector<double> f;
    for (double x : v) f.push_back(k * x * x);
    return f;
}

TEST(ForceGrid, CountsWholeNewtonsUpToTheLargestForce) {
    const struct {
        double largest;
        std::size_t size;
    } cases[] = {{300.7, 301}, {300.0, 301}, {98.5, 99}, {0.4, 1}, {-1.0, 0}};
    for (const auto& c : cases) {
        const std::vector<double> grid = forceGrid(c.largest);
        ASSERT_EQ(grid.size(), c.size) << c.largest;
        for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(grid[i], double(i));
    }
    EXPECT_THROW(forceGrid(NAN), std::invalid_argument);
}

TEST(VelocityGrid, HasFPlusOnePointsFromZeroToX) {
    const struct {
        double x, f;
    } cases[] = {
        {0.5, 300}, {0.5, 301}, {1.0 / 3.0, 99}, {2.7, 3000}, {0.1, 1},
        {0.7, 7},   {0.5, 49},  {0.1, 300},      {0.45, 3000}};  // the last three: F * (X / F) != X
    for (const auto& c : cases) {
        const std::vector<double> v = velocityGrid(c.x, c.f);
        const auto n = static_cast<std::size_t>(c.f);
        ASSERT_EQ(v.size(), n + 1) << c.x << " in " << c.f;
        EXPECT_EQ(v.front(), 0.0);
        EXPECT_EQ(v.back(), c.x);
        const double h = c.x / c.f;
        for (std::size_t i = 0; i <= n; ++i) {
            EXPECT_NEAR(v[i], i * h, 4e-16 * c.x) << i;
            if (i > 0) {
                EXPECT_GT(v[i], v[i - 1]);
            }
        }
    }
    EXPECT_EQ(velocityGrid(0.5, 0), std::vector<double>{0.0});
}

TEST(Curve, ResamplesOntoBothGrids) {
    // Velocity a cubic in force: the inverse spline reproduces it on the force grid.
    auto velocityAt = [](double f) {
        return (f / 600) * (1.5 - f / 600) + 1e-9 * f * (f - 300) * (f - 150);
    };
    const std::vector<double> forces = {0, 35, 80, 140, 210, 260, 300};
    std::vector<double> velocities;
    for (double f : forces) velocities.push_back(velocityAt(f));
    ASSERT_EQ(velocities.back(), 0.5);
    const std::vector<double> ystep = forceGrid(300);

    const CurveResult r = curve(velocities, forces, ystep);
    ASSERT_EQ(r.step.size(), 301u);
    EXPECT_EQ(r.step.back(), 0.5);
    EXPECT_NEAR(r.step[1], 0.5 / 300, 1e-18);
    ASSERT_EQ(r.xspline.size(), 301u);
    for (std::size_t i = 0; i < ystep.size(); ++i) {
        EXPECT_NEAR(r.xspline[i], velocityAt(ystep[i]), 1e-13) << i;
    }
    ASSERT_EQ(r.yspline.size(), 301u);
    EXPECT_NEAR(r.yspline.front(), 0.0, 1e-12);
    EXPECT_NEAR(r.yspline.back(), 300.0, 1e-9);
    EXPECT_EQ(curveVelocities(velocities, forces, ystep), r.xspline);
}

TEST(Bleed, StraightensTheFirstHundredGridPointsByAddition) {
    const std::vector<double> forces = quadraticForces(kBleedVel, 1600);
    const std::vector<double> ystep = forceGrid(300);
    const BleedResult r = bleed(kBleedVel, forces, ystep);
    ASSERT_EQ(r.xspline.size(), 301u);
    ASSERT_EQ(r.yspline.size(), 301u);
    const std::vector<double> step = velocityGrid(0.5, 300);
    for (std::size_t i = 0; i < step.size(); ++i) {
        EXPECT_NEAR(r.yspline[i], 1600 * step[i] * step[i], 1e-10) << i;
    }

    const Spline inverse(r.yspline, step);
    const double v = inverse(99.0);  // the interpolated velocity at 99 N
    EXPECT_NEAR(v, std::sqrt(99.0 / 1600), 1e-9);
    const std::vector<double> line = accumulated(100, v / 100);
    EXPECT_EQ(r.xspline[0], 0.0);
    EXPECT_EQ(r.xspline[50], line[50]);  // element 51: 50 additions of V/100
    bool additionDiffers = false;
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(r.xspline[i], line[i]) << i;
        additionDiffers = additionDiffers || line[i] != double(i) * v / 100;
    }
    ASSERT_TRUE(additionDiffers) << "fixture cannot tell addition from multiplication";
    for (std::size_t i = 100; i < ystep.size(); ++i) {
        EXPECT_EQ(r.xspline[i], inverse(ystep[i])) << i;
        EXPECT_NEAR(r.xspline[i], std::sqrt(ystep[i] / 1600), 1e-9) << i;
    }
    EXPECT_EQ(bleedVelocities(kBleedVel, forces, ystep), r.xspline);
}

TEST(Bleed, NeedsAGridUpTo99Newtons) {
    const std::vector<double> forces = quadraticForces(kBleedVel, 1600);
    try {
        bleed(kBleedVel, forces, forceGrid(98.5));
        FAIL() << "a grid of 99 points was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("99 N"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("98 N"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bleed(kBleedVel, forces, forceGrid(99)).xspline.size(), 100u);
}

// A rippled vector whose smallest value past element 99 sits at a chosen element (1-based),
// with a still smaller value at element 50 that the search must ignore.
std::vector<double> dipAt(std::size_t n, std::size_t smallest) {
    std::vector<double> v(n);
    for (std::size_t i = 1; i <= n; ++i) v[i - 1] = 0.3 + 1e-3 * std::sin(double(i));
    v[smallest - 1] = 0.0;
    v[49] = -1.0;
    return v;
}

TEST(Correction, StraightensUpToTheElementAfterTheSmallest) {
    const struct {
        std::size_t n, smallest, index;  // 1-based
    } cases[] = {{300, 150, 151}, {300, 100, 101}, {120, 119, 120}};
    for (const auto& c : cases) {
        const std::vector<double> in = dipAt(c.n, c.smallest);
        const std::vector<double> out = correction(in);
        const double v = in[c.index - 1];
        const std::vector<double> line = accumulated(c.index, v / double(c.index));
        for (std::size_t i = 0; i < c.index; ++i)
            EXPECT_EQ(out[i], line[i]) << c.smallest << ":" << i;
        EXPECT_NEAR(out[c.index - 1], (c.index - 1.0) / c.index * v, 1e-15);
        for (std::size_t i = c.index; i < c.n; ++i)
            EXPECT_EQ(out[i], in[i]) << c.smallest << ":" << i;
    }
}

TEST(Correction, TiesCountTheFirstSmallest) {
    std::vector<double> in(200, 1.0);
    in[129] = 0.5;
    in[159] = 0.5;
    const std::vector<double> out = correction(in);
    EXPECT_EQ(out[130], accumulated(131, 1.0 / 131)[130]);
    EXPECT_EQ(out[131], 1.0);
}

// No element follows a smallest last element: the vector is treated as continued by a copy of
// its last value, so all of it is straightened with step V / (n + 1), V the last value.
TEST(Correction, SmallestAtTheEndStraightensEverything) {
    std::vector<double> in(150);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 2.0 - 0.01 * double(i);
    const double v = in.back();
    const std::vector<double> out = correction(in);
    ASSERT_EQ(out.size(), 150u);
    EXPECT_EQ(out, accumulated(150, v / 151));

    const std::vector<double> hundred(100, 0.25);  // a single candidate: element 100 itself
    EXPECT_EQ(correction(hundred), accumulated(100, 0.25 / 101));
}

TEST(Correction, NeedsAHundredElements) {
    EXPECT_THROW(correction(std::vector<double>(99, 1.0)), std::invalid_argument);
    EXPECT_THROW(correction({}), std::invalid_argument);
}

}  // namespace
}  // namespace kelmodex::model
