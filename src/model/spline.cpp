// Not-a-knot cubic spline: slopes from one tridiagonal solve, then piecewise Hermite cubics.
#include "model/spline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelmodex::model {
namespace {

std::string shortest(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Puts the sites in ascending order, carrying their values along.
void sortSites(std::vector<double>& sites, std::vector<double>& values) {
    if (std::is_sorted(sites.begin(), sites.end())) return;
    std::vector<std::size_t> order(sites.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sites[a] < sites[b]; });
    std::vector<double> sortedSites(sites.size()), sortedValues(sites.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sortedSites[i] = sites[order[i]];
        sortedValues[i] = values[order[i]];
    }
    sites.swap(sortedSites);
    values.swap(sortedValues);
}

}  // namespace

Spline::Spline(std::vector<double> sites, std::vector<double> values) {
    if (sites.size() != values.size()) {
        throw std::invalid_argument("Spline needs as many values as sites, got " +
                                    std::to_string(sites.size()) + " sites and " +
                                    std::to_string(values.size()) + " values");
    }
    if (sites.size() < 2) {
        throw std::invalid_argument("Spline needs at least 2 data sites, got " +
                                    std::to_string(sites.size()));
    }
    for (double x : sites) {
        if (std::isnan(x)) throw std::invalid_argument("Spline data site is not a number (NaN)");
    }
    sortSites(sites, values);
    for (std::size_t i = 0; i + 1 < sites.size(); ++i) {
        if (sites[i] == sites[i + 1]) {
            throw std::invalid_argument("Spline data sites must be distinct, but the value " +
                                        shortest(sites[i]) + " occurs more than once");
        }
    }

    const std::size_t n = sites.size();
    const std::vector<double>& x = sites;
    const std::vector<double>& y = values;
    if (n == 2) {
        coefs_ = {0.0, 0.0, (y[1] - y[0]) / (x[1] - x[0]), y[0]};
        breaks_ = std::move(sites);
        return;
    }
    if (n == 3) {
        // Not-a-knot on three points: the one parabola through them, as a single piece.
        const double h0 = x[1] - x[0];
        const double del0 = (y[1] - y[0]) / h0;
        const double del1 = (y[2] - y[1]) / (x[2] - x[1]);
        const double c2 = (del1 - del0) / (x[2] - x[0]);
        coefs_ = {0.0, c2, del0 - c2 * h0, y[0]};
        breaks_ = {x[0], x[2]};
        return;
    }

    // Work space, one quadruple per site (the last one is dropped at the end), so that a fit
    // touches little memory beyond its result: h = x[j+1] - x[j], the divided difference del,
    // the slope s (its final place) and the pivot of the elimination.
    coefs_.assign(4 * n, 0.0);
    auto h = [&](std::size_t j) -> double& { return coefs_[4 * j]; };
    auto del = [&](std::size_t j) -> double& { return coefs_[4 * j + 1]; };
    auto s = [&](std::size_t j) -> double& { return coefs_[4 * j + 2]; };
    auto pivot = [&](std::size_t j) -> double& { return coefs_[4 * j + 3]; };
    for (std::size_t j = 0; j + 1 < n; ++j) {
        h(j) = x[j + 1] - x[j];
        del(j) = (y[j + 1] - y[j]) / h(j);
    }

    // Slopes: interior rows ask for continuous second derivatives; the end rows ask for a
    // continuous third derivative at the second and the last-but-one site (not-a-knot). Row i
    // has sub-diagonal h[i], diagonal 2 (h[i-1] + h[i]) and super-diagonal h[i-1]; the first row
    // is (h[1], x31), the last (xn, h[n-3]). Solved by elimination with partial pivoting, as a
    // general tridiagonal solver does it: the end rows are not diagonally dominant, and a row
    // exchange does happen when an interval is longer than the two before it.
    const double x31 = x[2] - x[0];
    const double xn = x[n - 1] - x[n - 3];
    std::vector<double> band(2 * n, 0.0);  // super-diagonal, and the fill-in that exchanges add
    auto du = [&](std::size_t i) -> double& { return band[2 * i]; };
    auto du2 = [&](std::size_t i) -> double& { return band[2 * i + 1]; };
    du(0) = x31;
    for (std::size_t i = 1; i + 1 < n; ++i) du(i) = h(i - 1);
    pivot(0) = h(1);
    s(0) = ((h(0) + 2.0 * x31) * h(1) * del(0) + h(0) * h(0) * del(1)) / x31;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t r = i + 1;  // the row eliminated against row i
        double lower;
        if (r + 1 < n) {
            lower = h(r);
            pivot(r) = 2.0 * (h(r - 1) + h(r));
            s(r) = 3.0 * (h(r) * del(r - 1) + h(r - 1) * del(r));
        } else {
            lower = xn;
            pivot(r) = h(n - 3);
            s(r) =
                (h(n - 2) * h(n - 2) * del(n - 3) + (2.0 * xn + h(n - 2)) * h(n - 3) * del(n - 2)) /
                xn;
        }
        if (std::fabs(pivot(i)) >= std::fabs(lower)) {
            const double fact = lower / pivot(i);
            pivot(r) -= fact * du(i);
            s(r) -= fact * s(i);
        } else {
            const double fact = pivot(i) / lower;
            pivot(i) = lower;
            const double temp = pivot(r);
            pivot(r) = du(i) - fact * temp;
            if (r + 1 < n) {
                du2(i) = du(r);
                du(r) = -fact * du2(i);
            }
            du(i) = temp;
            std::swap(s(i), s(r));
            s(r) -= fact * s(i);
        }
    }
    s(n - 1) /= pivot(n - 1);
    s(n - 2) = (s(n - 2) - du(n - 2) * s(n - 1)) / pivot(n - 2);
    for (std::size_t i = n - 2; i-- > 0;) {
        s(i) = (s(i) - du(i) * s(i + 1) - du2(i) * s(i + 2)) / pivot(i);
    }

    // Hermite pieces to power form; piece j reads s[j+1] before piece j+1 is overwritten.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const double hj = h(j);
        const double left = (del(j) - s(j)) / hj;       // (delta - s_j) / h
        const double right = (s(j + 1) - del(j)) / hj;  // (s_{j+1} - delta) / h
        const double slope = s(j);
        coefs_[4 * j] = (right - left) / hj;
        coefs_[4 * j + 1] = 2.0 * left - right;
        coefs_[4 * j + 2] = slope;
        coefs_[4 * j + 3] = y[j];
    }
    coefs_.resize(4 * (n - 1));
    breaks_ = std::move(sites);
}

// Piece containing x: interior breaks belong to the piece on their right; the end pieces
// reach out to infinity.
std::size_t Spline::pieceOf(double x) const {
    const std::size_t pieces = breaks_.size() - 1;
    auto first = breaks_.begin() + 1;
    auto last = breaks_.begin() + static_cast<std::ptrdiff_t>(pieces);
    return static_cast<std::size_t>(std::upper_bound(first, last, x) - first);
}

// From the piece of the previous point: a few linear steps forward (sorted, dense points),
// otherwise a binary search.
std::size_t Spline::advance(std::size_t hint, double x) const {
    const std::size_t pieces = breaks_.size() - 1;
    if (x < breaks_[hint]) return pieceOf(x);
    for (int steps = 0; steps < 4; ++steps) {
        if (hint + 1 >= pieces || x < breaks_[hint + 1]) return hint;
        ++hint;
    }
    return pieceOf(x);
}

double Spline::evaluate(std::size_t piece, double x) const {
    const double t = x - breaks_[piece];
    const double* c = &coefs_[4 * piece];
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}

double Spline::operator()(double x) const {
    return evaluate(pieceOf(x), x);
}

std::vector<double> Spline::operator()(const std::vector<double>& xs) const {
    std::vector<double> out(xs.size());
    std::size_t piece = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        piece = std::isnan(x) ? piece : advance(piece, x);
        out[i] = evaluate(piece, x);
    }
    return out;
}

}  // namespace kelmodex::model
