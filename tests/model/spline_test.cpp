// Not-a-knot spline checked by its properties and by hand-worked values.
#include "model/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmodex::model {
namespace {

double relativeError(double got, double want) {
    return std::fabs(got - want) / std::fmax(1.0, std::fabs(want));
}

// Uneven spacing, so that no symmetry hides a wrong coefficient.
const std::vector<double> kSites = {-1.0, -0.3, 0.4, 1.1, 1.5, 2.7, 3.0, 4.2, 6.0};

std::vector<double> sample(double (*f)(double), const std::vector<double>& xs) {
    std::vector<double> ys;
    for (double x : xs) ys.push_back(f(x));
    return ys;
}

TEST(Spline, PassesThroughEveryNode) {
    const std::vector<double> values = {3.0, -1.0, 2.5, 0.0, 7.0, -4.0, 1.0, 1.5, 9.0};
    for (std::size_t n : {2u, 3u, 4u, 5u, 9u}) {
        const std::vector<double> x(kSites.begin(), kSites.begin() + n);
        const std::vector<double> y(values.begin(), values.begin() + n);
        const Spline s(x, y);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_LT(relativeError(s(x[i]), y[i]), 1e-13) << "n=" << n << " node " << i;
        }
    }
}

TEST(Spline, ReproducesLinearAndCubicPolynomials) {
    auto line = [](double x) { return 0.75 - 2.5 * x; };
    auto cubic = [](double x) { return 2.0 - x + 0.5 * x * x - 0.25 * x * x * x; };
    // Long intervals after short ones make the slope solve exchange rows.
    const std::vector<double> clustered = {-1.0, -0.95, -0.9, 2.0, 2.05, 2.1, 6.0, 6.01, 8.0};
    for (const auto* sites : {&kSites, &clustered}) {
        const Spline sl(*sites, sample(line, *sites));
        const Spline sc(*sites, sample(cubic, *sites));
        // Inside, on the nodes and beyond both ends.
        for (double x = -3.0; x <= 9.0; x += 0.0625) {
            EXPECT_LT(relativeError(sl(x), line(x)), 1e-12) << "x=" << x;
            EXPECT_LT(relativeError(sc(x), cubic(x)), 1e-12) << "x=" << x;
        }
    }
}

TEST(Spline, TwoPointsGiveTheLineAndThreeTheParabola) {
    const Spline line({1.0, 3.0}, {2.0, 6.0});
    // The parabola through (0,1), (1,0), (3,4) is y = (x - 1)^2.
    const Spline parabola({0.0, 1.0, 3.0}, {1.0, 0.0, 4.0});
    for (double x : {-2.0, 0.0, 1.5, 2.0, 3.0, 5.0}) {
        EXPECT_NEAR(line(x), 2.0 * x, 1e-14) << "x=" << x;
        EXPECT_NEAR(parabola(x), (x - 1.0) * (x - 1.0), 1e-13) << "x=" << x;
    }
}

TEST(Spline, UnsortedSitesCarryTheirValues) {
    const Spline sorted({0.0, 1.0, 2.0, 3.0, 5.0}, {0.0, 1.0, 8.0, 2.0, -1.0});
    const Spline shuffled({3.0, 0.0, 5.0, 2.0, 1.0}, {2.0, 0.0, -1.0, 8.0, 1.0});
    for (double x = -1.0; x <= 6.0; x += 0.25) EXPECT_EQ(shuffled(x), sorted(x)) << "x=" << x;
}

TEST(Spline, RejectsRepeatedAndTooFewSites) {
    try {
        Spline({0.0, 0.25, 1.0, 0.25}, {1.0, 2.0, 3.0, 4.0});
        FAIL() << "repeated site accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("0.25"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Spline({1.0}, {1.0}), std::invalid_argument);
    EXPECT_THROW(Spline({}, {}), std::invalid_argument);
    EXPECT_THROW(Spline({0.0, 1.0, 2.0}, {1.0, 2.0}), std::invalid_argument);
    EXPECT_THROW(Spline({0.0, NAN, 2.0}, {1.0, 2.0, 3.0}), std::invalid_argument);
}

// Worked by hand: sites 0..4, values 0 0 1 0 0. By symmetry the slope at 2 is 0, and with
// not-a-knot at 1 the left half is one cubic p with p(0)=0, p(1)=0, p(2)=1, p'(2)=0:
// p(x) = x (x - 1) (2 - 0.75 x). So p(0.5) = -0.40625, p(1.5) = 0.65625, p(-1) = 5.5, and the
// right half mirrors it: s(3.5) = -0.40625, s(5) = 5.5.
TEST(Spline, MatchesHandWorkedNotAKnotValues) {
    const Spline s({0.0, 1.0, 2.0, 3.0, 4.0}, {0.0, 0.0, 1.0, 0.0, 0.0});
    const struct {
        double x, want;
    } cases[] = {{0.5, -0.40625}, {1.5, 0.65625}, {2.5, 0.65625},
                 {3.5, -0.40625}, {-1.0, 5.5},    {5.0, 5.5}};
    for (const auto& c : cases) EXPECT_NEAR(s(c.x), c.want, 1e-14) << "x=" << c.x;

    // Four points: not-a-knot at both inner sites makes it the one cubic through them,
    // here y = x^3 - 2x at 0, 1, 2, 4 (y = 0, -1, 4, 56), so s(3) = 21.
    const Spline four({0.0, 1.0, 2.0, 4.0}, {0.0, -1.0, 4.0, 56.0});
    EXPECT_NEAR(four(3.0), 21.0, 1e-12);
    EXPECT_NEAR(four(-1.0), 1.0, 1e-12);
}

TEST(Spline, ExtrapolationFollowsTheEndPieces) {
    const std::vector<double> y = {1.0, 0.2, -0.7, 1.9, 0.4, 2.2, 3.1, -0.5, 0.8};
    const Spline s(kSites, y);
    // Four samples of one end piece define its cubic (a 4-point spline is that cubic).
    const double lo = kSites[0], lo2 = kSites[1];
    const double hi = kSites[7], hi2 = kSites[8];
    const Spline first({lo, lo + (lo2 - lo) / 3, lo + 2 * (lo2 - lo) / 3, lo2},
                       {s(lo), s(lo + (lo2 - lo) / 3), s(lo + 2 * (lo2 - lo) / 3), s(lo2)});
    const Spline last({hi, hi + (hi2 - hi) / 3, hi + 2 * (hi2 - hi) / 3, hi2},
                      {s(hi), s(hi + (hi2 - hi) / 3), s(hi + 2 * (hi2 - hi) / 3), s(hi2)});
    for (double d : {0.1, 1.0, 3.0}) {
        EXPECT_LT(relativeError(s(lo - d), first(lo - d)), 1e-10) << "below by " << d;
        EXPECT_LT(relativeError(s(hi2 + d), last(hi2 + d)), 1e-10) << "above by " << d;
    }
}

// The vector form walks the pieces with a moving index; it must agree bit for bit with
// point-by-point evaluation, whatever the order of the points and on the breaks themselves.
TEST(Spline, VectorEvaluationEqualsPointEvaluation) {
    std::vector<double> x, y;
    for (int i = 0; i <= 2000; ++i) {
        x.push_back(i * 0.37 + 0.01 * std::sin(i));
        y.push_back(std::sqrt(x.back()) + 0.1 * std::cos(0.3 * i));
    }
    const Spline s(x, y);
    std::vector<double> sorted, unsorted;
    for (int i = -20; i <= 10020; ++i) sorted.push_back(i * 0.075);
    for (double site : x) sorted.push_back(site);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 3000; ++i) unsorted.push_back(std::fmod(i * 97.31, 760.0) - 5.0);
    unsorted.insert(unsorted.end(), x.rbegin(), x.rend());
    for (const auto* points : {&sorted, &unsorted}) {
        const std::vector<double> many = s(*points);
        ASSERT_EQ(many.size(), points->size());
        for (std::size_t i = 0; i < many.size(); ++i) {
            ASSERT_EQ(many[i], s((*points)[i])) << "x=" << (*points)[i];
        }
    }
}


// Long fits are solved in ranges side by side; they must give the bits of the plain solve,
// which four equally long fits in lockstep perform. Extrapolating far out magnifies any
// difference in the cubic coefficients, so the comparison reaches well beyond the sites.
TEST(Spline, LongFitsKeepThePlainSolversBits) {
    struct Case {
        const char* name;
        double (*site)(int);
        double (*value)(double);
    };
    const Case cases[] = {
        {"square root sites (the inverse of a curve)", [](int i) { return std::sqrt(i * 0.01); },
         [](double x) { return x * x; }},
        {"even sites, wavy values", [](int i) { return i * 0.5; },
         [](double x) { return std::sin(x) + 0.001 * x * x; }},
        // Intervals that double and halve in turn, and one long jump, where an interval
        // outgrows the two before it and the solve must exchange rows.
        {"alternating intervals and a jump",
         [](int i) { return 1.5 * i + 0.5 * (i % 2) + 100.0 * (i >= 1500); },
         [](double x) { return std::cos(0.01 * x); }},
    };
    for (const Case& c : cases) {
        for (int n : {2048, 2500, 10001}) {
            std::vector<double> x, y;
            for (int i = 0; i < n; ++i) {
                x.push_back(c.site(i));
                y.push_back(c.value(x.back()));
            }
            std::vector<std::vector<double>> sites(4, x), values(4, y);
            Spline::Batch batch;
            Spline::fitMany(sites, values, batch);
            ASSERT_TRUE(batch.fitted[0]);
            const Spline single(x, y);
            Spline refitted;
            refitted.fit(x, y);
            for (int i = -50; i <= 3 * n; i += 7) {
                const double at = x.front() + (x.back() - x.front()) * i / n;
                ASSERT_EQ(single(at), batch.fits[0](at)) << c.name << ", n=" << n << ", x=" << at;
                ASSERT_EQ(refitted(at), batch.fits[0](at)) << c.name << ", n=" << n;
            }
        }
    }
}

}  // namespace
}  // namespace kelmodex::model
