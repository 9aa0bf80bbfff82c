// Not-a-knot cubic spline: slopes from one tridiagonal solve, then piecewise Hermite cubics.
#include "model/spline.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>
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

// The slopes and power-form coefficients of G splines of n >= 4 ascending, distinct sites
// each, computed side by side: every spline sees exactly the operations of a fit of its own,
// while the processor overlaps the G elimination chains. C[g] holds 4 n doubles (h, del,
// slope, pivot per site while solving; the coefficients of piece j afterwards), B[g] 2 n.
// Two passes over the data: the differences are taken as the elimination reaches them, and
// each piece is converted as soon as the back substitution has its two slopes.
template <std::size_t G>
void fitInterleaved(const double* const* X, const double* const* Y, std::size_t n, double* const* C,
                    double* const* B) {
    auto h = [&](std::size_t g, std::size_t j) -> double& { return C[g][4 * j]; };
    auto del = [&](std::size_t g, std::size_t j) -> double& { return C[g][4 * j + 1]; };
    auto s = [&](std::size_t g, std::size_t j) -> double& { return C[g][4 * j + 2]; };
    auto pivot = [&](std::size_t g, std::size_t j) -> double& { return C[g][4 * j + 3]; };
    // The super-diagonal, and the fill-in that exchanges add (zero where none happens).
    auto du = [&](std::size_t g, std::size_t i) -> double& { return B[g][2 * i]; };
    auto du2 = [&](std::size_t g, std::size_t i) -> double& { return B[g][2 * i + 1]; };
    auto differences = [&](std::size_t g, std::size_t j) {
        h(g, j) = X[g][j + 1] - X[g][j];
        del(g, j) = (Y[g][j + 1] - Y[g][j]) / h(g, j);
    };

    // Slopes: interior rows ask for continuous second derivatives; the end rows ask for a
    // continuous third derivative at the second and the last-but-one site (not-a-knot). Row i
    // has sub-diagonal h[i], diagonal 2 (h[i-1] + h[i]) and super-diagonal h[i-1]; the first row
    // is (h[1], x31), the last (xn, h[n-3]). Solved by elimination with partial pivoting, as a
    // general tridiagonal solver does it: the end rows are not diagonally dominant, and a row
    // exchange does happen when an interval is longer than the two before it.
    double x31[G], xn[G];
    for (std::size_t g = 0; g < G; ++g) {
        differences(g, 0);
        differences(g, 1);
        x31[g] = X[g][2] - X[g][0];
        xn[g] = X[g][n - 1] - X[g][n - 3];
        du(g, 0) = x31[g];
        du2(g, 0) = 0.0;
        pivot(g, 0) = h(g, 1);
        s(g, 0) = ((h(g, 0) + 2.0 * x31[g]) * h(g, 1) * del(g, 0) + h(g, 0) * h(g, 0) * del(g, 1)) /
                  x31[g];
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t r = i + 1;  // the row eliminated against row i
        for (std::size_t g = 0; g < G; ++g) {
            if (r >= 2 && r + 1 < n) differences(g, r);
            du(g, r) = r + 1 < n ? h(g, r - 1) : 0.0;
            du2(g, r) = 0.0;
            double lower;
            if (r + 1 < n) {
                lower = h(g, r);
                pivot(g, r) = 2.0 * (h(g, r - 1) + h(g, r));
                s(g, r) = 3.0 * (h(g, r) * del(g, r - 1) + h(g, r - 1) * del(g, r));
            } else {
                lower = xn[g];
                pivot(g, r) = h(g, n - 3);
                s(g, r) = (h(g, n - 2) * h(g, n - 2) * del(g, n - 3) +
                           (2.0 * xn[g] + h(g, n - 2)) * h(g, n - 3) * del(g, n - 2)) /
                          xn[g];
            }
            if (std::fabs(pivot(g, i)) >= std::fabs(lower)) {
                const double fact = lower / pivot(g, i);
                pivot(g, r) -= fact * du(g, i);
                s(g, r) -= fact * s(g, i);
            } else {
                const double fact = pivot(g, i) / lower;
                pivot(g, i) = lower;
                const double temp = pivot(g, r);
                pivot(g, r) = du(g, i) - fact * temp;
                if (r + 1 < n) {
                    du2(g, i) = du(g, r);
                    du(g, r) = -fact * du2(g, i);
                }
                du(g, i) = temp;
                std::swap(s(g, i), s(g, r));
                s(g, r) -= fact * s(g, i);
            }
        }
    }

    // Hermite piece j to power form, once s[j] and s[j+1] are known; the slope s[j] keeps its
    // place, which the substitution of the rows above still reads.
    auto piece = [&](std::size_t g, std::size_t j) {
        const double hj = h(g, j);
        const double left = (del(g, j) - s(g, j)) / hj;       // (delta - s_j) / h
        const double right = (s(g, j + 1) - del(g, j)) / hj;  // (s_{j+1} - delta) / h
        const double slope = s(g, j);
        C[g][4 * j] = (right - left) / hj;
        C[g][4 * j + 1] = 2.0 * left - right;
        C[g][4 * j + 2] = slope;
        C[g][4 * j + 3] = Y[g][j];
    };
    for (std::size_t g = 0; g < G; ++g) {
        s(g, n - 1) /= pivot(g, n - 1);
        s(g, n - 2) = (s(g, n - 2) - du(g, n - 2) * s(g, n - 1)) / pivot(g, n - 2);
        piece(g, n - 2);
    }
    for (std::size_t i = n - 2; i-- > 0;) {
        for (std::size_t g = 0; g < G; ++g) {
            s(g, i) = (s(g, i) - du(g, i) * s(g, i + 1) - du2(g, i) * s(g, i + 2)) / pivot(g, i);
            piece(g, i);
        }
    }
}

// The same fit where no row exchange happens, which holds whenever no interval is longer than
// the two before it (smooth data, every resampled curve): then the super-diagonal is the
// interval before and no fill-in appears, so nothing but C is needed and the elimination
// keeps its state in registers. Every value is computed by the same operations as in
// fitInterleaved, so the bits are the same. Returns false, with C half written, as soon as a
// lane would need an exchange.
template <std::size_t G>
struct NoExchangeFit {
    const double* const* X;
    const double* const* Y;
    std::size_t n;
    double* const* C;
    // C[g][4 j .. 4 j + 3] = h, del, slope, pivot while solving.
    double x31[G], xn[G], pivot[G], slope[G], upper[G], next[G];

    [[gnu::always_inline]] void start() {
#pragma GCC unroll 4
        for (std::size_t g = 0; g < G; ++g) {
            double* c = C[g];
            const double* x = X[g];
            const double* y = Y[g];
            c[0] = x[1] - x[0];
            c[1] = (y[1] - y[0]) / c[0];
            c[4] = x[2] - x[1];
            c[5] = (y[2] - y[1]) / c[4];
            x31[g] = x[2] - x[0];
            xn[g] = x[n - 1] - x[n - 3];
            upper[g] = x31[g];
            pivot[g] = c[4];
            slope[g] = ((c[0] + 2.0 * x31[g]) * c[4] * c[1] + c[0] * c[0] * c[5]) / x31[g];
            c[2] = slope[g];
        }
    }
    // Eliminates row r (1 .. n - 1); false where a lane would need an exchange.
    [[gnu::always_inline]] bool forward(std::size_t r) {
        const std::size_t i = r - 1;
#pragma GCC unroll 4
        for (std::size_t g = 0; g < G; ++g) {
            double* c = C[g];
            double lower, diagonal, rhs;
            if (r + 1 < n) {
                if (r >= 2) {
                    c[4 * r] = X[g][r + 1] - X[g][r];
                    c[4 * r + 1] = (Y[g][r + 1] - Y[g][r]) / c[4 * r];
                }
                const double hb = c[4 * (r - 1)], h = c[4 * r];
                lower = h;
                diagonal = 2.0 * (hb + h);
                rhs = 3.0 * (h * c[4 * (r - 1) + 1] + hb * c[4 * r + 1]);
            } else {
                const double hl = c[4 * (n - 2)], hb = c[4 * (n - 3)];
                lower = xn[g];
                diagonal = hb;
                rhs = (hl * hl * c[4 * (n - 3) + 1] + (2.0 * xn[g] + hl) * hb * c[4 * (n - 2) + 1]) /
                      xn[g];
            }
            if (!(std::fabs(pivot[g]) >= std::fabs(lower))) return false;
            c[4 * i + 3] = pivot[g];
            const double fact = lower / pivot[g];
            pivot[g] = diagonal - fact * upper[g];
            slope[g] = rhs - fact * slope[g];
            c[4 * r + 2] = slope[g];
            upper[g] = r + 1 < n ? c[4 * (r - 1)] : 0.0;
        }
        return true;
    }
    [[gnu::always_inline]] void backStart() {
        for (std::size_t g = 0; g < G; ++g) {
            next[g] = slope[g] / pivot[g];
            C[g][4 * (n - 1) + 2] = next[g];
        }
    }
    // Back substitution of row j (n - 2 down to 0), the piece converted as soon as its two
    // slopes are known; the two divisions by the interval go to the divider side by side.
    [[gnu::always_inline]] void back(std::size_t j) {
        typedef double Pair __attribute__((vector_size(16)));
#pragma GCC unroll 4
        for (std::size_t g = 0; g < G; ++g) {
            double* c = C[g];
            // Row j's super-diagonal: the interval before it (x31 in the first row).
            const double up = j == 0 ? x31[g] : c[4 * (j - 1)];
            // (The fill-in term of fitInterleaved is zero here: subtracting it changes no bits.)
            const double sj = (c[4 * j + 2] - up * next[g]) / c[4 * j + 3];
            const double h = c[4 * j], del = c[4 * j + 1];
            const Pair sides = Pair{del - sj, next[g] - del} / Pair{h, h};
            const double left = sides[0], right = sides[1];
            c[4 * j] = (right - left) / h;
            c[4 * j + 1] = 2.0 * left - right;
            c[4 * j + 2] = sj;
            c[4 * j + 3] = Y[g][j];
            next[g] = sj;
        }
    }
};

// The same fit where no row exchange happens, which holds whenever no interval is longer than
// the two before it (smooth data, every resampled curve): then the super-diagonal is the
// interval before and no fill-in appears, so nothing but C is needed and the elimination
// keeps its state in registers. Every value is computed by the same operations as in
// fitInterleaved, so the bits are the same. Returns false, with C half written, as soon as a
// lane would need an exchange.
template <std::size_t G>
bool fitWithoutExchange(const double* const* X, const double* const* Y, std::size_t n,
                        double* const* C) {
    NoExchangeFit<G> f{X, Y, n, C, {}, {}, {}, {}, {}, {}};
    f.start();
    for (std::size_t r = 1; r < n; ++r) {
        if (!f.forward(r)) return false;
    }
    f.backStart();
    for (std::size_t j = n - 1; j-- > 0;) f.back(j);
    return true;
}

// Two such fits of G lanes each, with their own numbers of sites, in one loop: the processor
// overlaps the elimination chains of all 2 G lanes. Each lane sees exactly the operations of
// fitWithoutExchange; false as soon as one lane of either would need an exchange.
template <std::size_t G>
bool fitWithoutExchangeTwo(NoExchangeFit<G>& a, NoExchangeFit<G>& b) {
    a.start();
    b.start();
    const std::size_t top = std::max(a.n, b.n);
    for (std::size_t r = 1; r < top; ++r) {
        if (r < a.n && !a.forward(r)) return false;
        if (r < b.n && !b.forward(r)) return false;
    }
    a.backStart();
    b.backStart();
    std::size_t ja = a.n - 1, jb = b.n - 1;
    while (ja > 0 || jb > 0) {
        if (ja > 0) a.back(--ja);
        if (jb > 0) b.back(--jb);
    }
    return true;
}

// One long fit, cut into kSegments row ranges that are solved side by side, so that the
// processor overlaps their division chains instead of waiting on one. Elimination and back
// substitution forget where they started: a row's pivot and slope depend on the rows some
// dozens before it only below the last bit, and two runs of the same rows from different
// starting values come to the very same bits and stay there. So every range but the first
// starts kWarmUp rows early from a guess, and is kept only when, at the row where its range
// begins, it holds exactly the bits of the range before it; from there on it performs exactly
// the operations of fitWithoutExchange<1>, so the bits are that fit's. Returns false where a
// row exchange is needed or a range did not meet the one before it: the caller then fits
// from the start the plain way, which writes every value again.
class SegmentedFit {
  public:
    static constexpr std::size_t kSegments = 4;
    static constexpr std::size_t kWarmUp = 96;
    // Long enough that the warm-up rows are few, and that each range reads the rows beyond it
    // long before the next range rewrites them.
    static constexpr std::size_t kMinSites = 2048;

    SegmentedFit(const double* x, const double* y, std::size_t n, double* c)
        : x_(x), y_(y), n_(n), c_(c) {}

    bool run() {
        // Forward ranges: range k eliminates rows first[k] .. first[k + 1] - 1.
        std::size_t first[kSegments + 1];
        for (std::size_t k = 0; k <= kSegments; ++k) first[k] = 1 + (n_ - 1) * k / kSegments;
        Forward f[kSegments];
        startFirst(f[0]);
        f[0].row = 1;
        f[0].keepFrom = 1;
        for (std::size_t k = 1; k < kSegments; ++k) startGuess(f[k], first[k] - kWarmUp);
        for (std::size_t k = 0; k < kSegments; ++k) {
            f[k].keepFrom = first[k];
            f[k].end = first[k + 1];
        }
        f[0].keepFrom = 1;
        // The range k holds at row first[k] - 1 (its last warm-up row) what range k - 1 must
        // end with; kept to be compared once every range is done.
        double metPivot[kSegments] = {}, metSlope[kSegments] = {};
        bool more = true;
        while (more) {
            more = false;
            for (std::size_t k = 0; k < kSegments; ++k) {
                Forward& s = f[k];
                if (s.row >= s.end) continue;
                if (!eliminate(s, s.row >= s.keepFrom)) return false;
                if (s.row + 1 == s.keepFrom) {
                    metPivot[k] = s.pivot;
                    metSlope[k] = s.slope;
                }
                ++s.row;
                more |= s.row < s.end;
            }
        }
        for (std::size_t k = 1; k < kSegments; ++k) {
            if (!same(metPivot[k], f[k - 1].pivot) || !same(metSlope[k], f[k - 1].slope)) {
                return false;
            }
        }
        const Forward& last = f[kSegments - 1];

        // Back substitution ranges: range k substitutes rows top[k] - 1 down to top[k + 1],
        // range 0 the highest rows.
        std::size_t top[kSegments + 1];
        for (std::size_t k = 0; k <= kSegments; ++k) top[k] = (n_ - 1) * (kSegments - k) / kSegments;
        const double sLast = last.slope / last.pivot;
        c_[4 * (n_ - 1) + 2] = sLast;
        Back b[kSegments];
        b[0].row = top[0];  // the next row substituted is n - 2
        b[0].next = sLast;
        b[0].keepBelow = top[0];
        for (std::size_t k = 1; k < kSegments; ++k) {
            // Starts kWarmUp rows above its range with a guess of the slope there.
            b[k].row = top[k] + kWarmUp;
            b[k].next = 0.0;
            b[k].keepBelow = top[k];
        }
        for (std::size_t k = 0; k < kSegments; ++k) b[k].end = top[k + 1];
        double metNext[kSegments] = {};
        more = true;
        while (more) {
            more = false;
            for (std::size_t k = 0; k < kSegments; ++k) {
                Back& s = b[k];
                if (s.row <= s.end) continue;
                const std::size_t j = --s.row;
                substitute(s, j, j < s.keepBelow);
                // s.next is the slope of row j: at row top[k] it is what range k - 1 ends on.
                if (j == s.keepBelow) metNext[k] = s.next;
                more |= s.row > s.end;
            }
        }
        for (std::size_t k = 1; k < kSegments; ++k) {
            if (!same(metNext[k], c_[4 * top[k] + 2])) return false;
        }
        return true;
    }

  private:
    struct Forward {
        double pivot = 0, slope = 0, upper = 0;
        std::size_t row = 0, keepFrom = 0, end = 0;
    };
    struct Back {
        double next = 0;
        std::size_t row = 0, keepBelow = 0, end = 0;
    };

    static bool same(double a, double b) {
        std::uint64_t ua, ub;
        std::memcpy(&ua, &a, sizeof a);
        std::memcpy(&ub, &b, sizeof b);
        return ua == ub;
    }

    double xn() const { return x_[n_ - 1] - x_[n_ - 3]; }
    double x31() const { return x_[2] - x_[0]; }

    // As NoExchangeFit<1>::start.
    void startFirst(Forward& s) {
        double* c = c_;
        c[0] = x_[1] - x_[0];
        c[1] = (y_[1] - y_[0]) / c[0];
        c[4] = x_[2] - x_[1];
        c[5] = (y_[2] - y_[1]) / c[4];
        s.upper = x31();
        s.pivot = c[4];
        s.slope = ((c[0] + 2.0 * x31()) * c[4] * c[1] + c[0] * c[0] * c[5]) / x31();
        c[2] = s.slope;
    }
    // Before row r (3 <= r): the differences of row r - 1, the very bits that the range below
    // writes there too, and a guess of the elimination's state.
    void startGuess(Forward& s, std::size_t r) {
        s.row = r;
        double* c = c_ + 4 * (r - 1);
        c[0] = x_[r] - x_[r - 1];
        c[1] = (y_[r] - y_[r - 1]) / c[0];
        // The pivot a row of equal intervals settles on, (2 + sqrt 3) h; the slope guess is
        // forgotten as fast.
        s.pivot = (2.0 + std::sqrt(3.0)) * c[0];
        s.slope = 0.0;
        s.upper = c_[4 * (r - 2)] = x_[r - 1] - x_[r - 2];
    }
    // As NoExchangeFit<1>::forward(r); stores only where `keep`.
    [[gnu::always_inline]] bool eliminate(Forward& s, bool keep) {
        const std::size_t r = s.row, i = r - 1;
        double* c = c_;
        double lower, diagonal, rhs;
        if (r + 1 < n_) {
            if (r >= 2) {
                c[4 * r] = x_[r + 1] - x_[r];
                c[4 * r + 1] = (y_[r + 1] - y_[r]) / c[4 * r];
            }
            const double hb = c[4 * (r - 1)], h = c[4 * r];
            lower = h;
            diagonal = 2.0 * (hb + h);
            rhs = 3.0 * (h * c[4 * (r - 1) + 1] + hb * c[4 * r + 1]);
        } else {
            const double hl = c[4 * (n_ - 2)], hb = c[4 * (n_ - 3)];
            lower = xn();
            diagonal = hb;
            rhs = (hl * hl * c[4 * (n_ - 3) + 1] + (2.0 * xn() + hl) * hb * c[4 * (n_ - 2) + 1]) /
                  xn();
        }
        if (!(std::fabs(s.pivot) >= std::fabs(lower))) return false;
        if (keep) c[4 * i + 3] = s.pivot;
        const double fact = lower / s.pivot;
        s.pivot = diagonal - fact * s.upper;
        s.slope = rhs - fact * s.slope;
        if (keep) c[4 * r + 2] = s.slope;
        s.upper = r + 1 < n_ ? c[4 * (r - 1)] : 0.0;
        return true;
    }
    // As NoExchangeFit<1>::back(j); converts the piece only where `keep`.
    [[gnu::always_inline]] void substitute(Back& s, std::size_t j, bool keep) {
        typedef double Pair __attribute__((vector_size(16)));
        double* c = c_ + 4 * j;
        // The interval below, from the sites: the range below may have converted its row.
        const double up = j == 0 ? x31() : x_[j] - x_[j - 1];
        const double sj = (c[2] - up * s.next) / c[3];
        if (keep) {
            const double h = c[0], del = c[1];
            const Pair sides = Pair{del - sj, s.next - del} / Pair{h, h};
            const double left = sides[0], right = sides[1];
            c[0] = (right - left) / h;
            c[1] = 2.0 * left - right;
            c[2] = sj;
            c[3] = y_[j];
        }
        s.next = sj;
    }

    const double* x_;
    const double* y_;
    std::size_t n_;
    double* c_;
};

// The fit of one spline of n >= 4 ascending, distinct sites into c (4 n doubles); band is
// scratch of 2 n doubles, needed only where a row exchange happens.
void fitOne(const double* x, const double* y, std::size_t n, double* c, std::vector<double>& band) {
    if (n >= SegmentedFit::kMinSites && SegmentedFit(x, y, n, c).run()) return;
    const double* xs[1] = {x};
    const double* ys[1] = {y};
    double* cs[1] = {c};
    if (fitWithoutExchange<1>(xs, ys, n, cs)) return;
    band.resize(2 * n);
    double* bs[1] = {band.data()};
    fitInterleaved<1>(xs, ys, n, cs, bs);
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
    // Strictly ascending sites (the usual case) are sorted, distinct and numbers: one pass.
    bool ascending = true;
    for (std::size_t i = 0; i + 1 < sites.size(); ++i) ascending &= sites[i] < sites[i + 1];
    if (!ascending) {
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

    coefs_.resize(4 * n);
    std::vector<double> band;
    fitOne(x.data(), y.data(), n, coefs_.data(), band);
    coefs_.resize(4 * (n - 1));
    breaks_ = std::move(sites);
}

void Spline::fit(const std::vector<double>& sites, const std::vector<double>& values) {
    const std::size_t n = sites.size();
    bool plain = n >= 4 && values.size() == n;
    for (std::size_t i = 0; plain && i + 1 < n; ++i) plain = sites[i] < sites[i + 1];
    if (!plain) {
        *this = Spline(sites, values);  // the checks, messages and short cases
        return;
    }
    breaks_.assign(sites.begin(), sites.end());
    coefs_.resize(4 * n);
    std::vector<double> band;
    fitOne(breaks_.data(), values.data(), n, coefs_.data(), band);
    coefs_.resize(4 * (n - 1));
}

void Spline::fitMany(std::vector<std::vector<double>>& sites,
                     const std::vector<std::vector<double>>& values, Batch& batch) {
    const std::size_t count = sites.size();
    batch.fits.resize(count);
    batch.fitted.assign(count, 0);
    // Sites already ascending and distinct, at least four, fit in lockstep; anything else takes
    // the constructor's road, checks and messages included.
    std::map<std::size_t, std::vector<std::size_t>> bySize;
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<double>& x = sites[k];
        bool plain = x.size() >= 4 && k < values.size() && values[k].size() == x.size();
        for (std::size_t i = 0; plain && i + 1 < x.size(); ++i) plain = x[i] < x[i + 1];
        if (plain) {
            bySize[x.size()].push_back(k);
            continue;
        }
        try {
            batch.fits[k] = Spline(sites[k], k < values.size() ? values[k] : std::vector<double>{});
            batch.fitted[k] = 1;
        } catch (const std::invalid_argument&) {
            batch.fits[k] = Spline();
        }
    }
    constexpr std::size_t kLanes = 4;
    std::vector<std::array<std::size_t, 2>> pairs;
    // Named copies, not structured bindings: clang 14 cannot capture those in a lambda.
    for (const auto& group : bySize) {
        const std::size_t n = group.first;
        const auto& members = group.second;
        batch.scratch.resize(kLanes * 2 * n);
        std::size_t done = 0;
        auto run = [&](auto lanes) {
            constexpr std::size_t G = decltype(lanes)::value;
            const double* xs[G];
            const double* ys[G];
            double* cs[G];
            double* bs[G];
            for (std::size_t g = 0; g < G; ++g) {
                const std::size_t k = members[done + g];
                Spline& fit = batch.fits[k];
                fit.coefs_.resize(4 * n);
                xs[g] = sites[k].data();
                ys[g] = values[k].data();
                cs[g] = fit.coefs_.data();
                bs[g] = batch.scratch.data() + g * 2 * n;
            }
            if (!fitWithoutExchange<G>(xs, ys, n, cs)) {
                // Each lane as a fit of its own would take it, so that the bits agree.
                for (std::size_t g = 0; g < G; ++g) {
                    if (!fitWithoutExchange<1>(xs + g, ys + g, n, cs + g)) {
                        fitInterleaved<1>(xs + g, ys + g, n, cs + g, bs + g);
                    }
                }
            }
            for (std::size_t g = 0; g < G; ++g) {
                const std::size_t k = members[done + g];
                Spline& fit = batch.fits[k];
                fit.coefs_.resize(4 * (n - 1));
                fit.breaks_.swap(sites[k]);
                batch.fitted[k] = 1;
            }
            done += G;
        };
        while (members.size() - done >= kLanes) run(std::integral_constant<std::size_t, kLanes>{});
        // A pair (a reference bleed and a selected one on the same grid) is kept for a pair of
        // another size to overlap with.
        if (members.size() - done >= 2) {
            pairs.push_back({members[done], members[done + 1]});
            done += 2;
        }
        while (members.size() - done >= 1) run(std::integral_constant<std::size_t, 1>{});
    }

    // Pairs of different sizes, two at a time in one loop (the two branches of a Plot).
    auto single = [&](const std::array<std::size_t, 2>& pair) {
        // As a fit of its own would take each lane, so that the bits agree.
        for (std::size_t k : pair) {
            const std::size_t n = sites[k].size();
            batch.fits[k].coefs_.resize(4 * n);
            batch.scratch.resize(2 * n);
            const double* xs[1] = {sites[k].data()};
            const double* ys[1] = {values[k].data()};
            double* cs[1] = {batch.fits[k].coefs_.data()};
            double* bs[1] = {batch.scratch.data()};
            if (!fitWithoutExchange<1>(xs, ys, n, cs)) fitInterleaved<1>(xs, ys, n, cs, bs);
        }
    };
    auto lanesOf = [&](const std::array<std::size_t, 2>& pair, const double** xs,
                       const double** ys, double** cs) {
        const std::size_t n = sites[pair[0]].size();
        for (std::size_t g = 0; g < 2; ++g) {
            const std::size_t k = pair[g];
            batch.fits[k].coefs_.resize(4 * n);
            xs[g] = sites[k].data();
            ys[g] = values[k].data();
            cs[g] = batch.fits[k].coefs_.data();
        }
        return n;
    };
    std::size_t p = 0;
    for (; p + 2 <= pairs.size(); p += 2) {
        const double* xa[2];
        const double* ya[2];
        double* ca[2];
        const double* xb[2];
        const double* yb[2];
        double* cb[2];
        const std::size_t na = lanesOf(pairs[p], xa, ya, ca);
        const std::size_t nb = lanesOf(pairs[p + 1], xb, yb, cb);
        NoExchangeFit<2> a{xa, ya, na, ca, {}, {}, {}, {}, {}, {}};
        NoExchangeFit<2> b{xb, yb, nb, cb, {}, {}, {}, {}, {}, {}};
        if (!fitWithoutExchangeTwo<2>(a, b)) {
            for (std::size_t q = p; q < p + 2; ++q) {
                const double* xs[2];
                const double* ys[2];
                double* cs[2];
                const std::size_t n = lanesOf(pairs[q], xs, ys, cs);
                if (!fitWithoutExchange<2>(xs, ys, n, cs)) single(pairs[q]);
            }
        }
    }
    for (; p < pairs.size(); ++p) {
        const double* xs[2];
        const double* ys[2];
        double* cs[2];
        const std::size_t n = lanesOf(pairs[p], xs, ys, cs);
        if (!fitWithoutExchange<2>(xs, ys, n, cs)) single(pairs[p]);
    }
    for (const auto& pair : pairs) {
        for (std::size_t k : pair) {
            Spline& fit = batch.fits[k];
            fit.coefs_.resize(4 * (sites[k].size() - 1));
            fit.breaks_.swap(sites[k]);
            batch.fitted[k] = 1;
        }
    }
}

// Piece containing x: interior breaks belong to the piece on their right; the end pieces
// reach out to infinity.
std::size_t Spline::pieceOf(double x) const {
    const std::size_t pieces = breaks_.size() - 1;
    auto first = breaks_.begin() + 1;
    auto last = breaks_.begin() + static_cast<std::ptrdiff_t>(pieces);
    return static_cast<std::size_t>(std::upper_bound(first, last, x) - first);
}

// From the piece of the previous point, for points at or after it: steps forward that double
// (1, 2, 4, ...) until a break lies beyond x, then a binary search within the last step; so
// sorted points cost the logarithm of the pieces between them. Earlier points: a binary search.
std::size_t Spline::advance(std::size_t hint, double x) const {
    if (x < breaks_[hint]) return pieceOf(x);
    const std::size_t end = breaks_.size() - 1;  // the interior breaks are 1 .. end - 1
    std::size_t lo = hint + 1, hi = hint + 1, step = 1;
    while (hi < end && !(x < breaks_[hi])) {
        lo = hi + 1;
        hi += step;
        step *= 2;
    }
    if (hi > end) hi = end;
    const auto first = breaks_.begin();
    const auto at = std::upper_bound(first + static_cast<std::ptrdiff_t>(lo),
                                     first + static_cast<std::ptrdiff_t>(hi), x);
    return static_cast<std::size_t>(at - first) - 1;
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
    std::vector<double> out;
    evaluate(xs, out);
    return out;
}

void Spline::evaluate(const std::vector<double>& xs, std::vector<double>& out) const {
    out.resize(xs.size());
    const double* b = breaks_.data();
    const std::size_t end = breaks_.size() - 1;  // the interior breaks are 1 .. end - 1
    const double beyond = std::numeric_limits<double>::infinity();
    const std::size_t m = xs.size();
    const double* x = xs.data();
    double* y = out.data();
    std::size_t piece = 0;
    for (std::size_t i = 0; i < m;) {
        const double xi = x[i];
        // Sorted points mostly stay in their piece or move to the next: both are what
        // advance() finds, answered without its search.
        if (std::isnan(xi)) {
        } else if (!(xi >= b[piece])) {
            piece = advance(piece, xi);
        } else if (piece + 1 >= end || xi < b[piece + 1]) {
        } else if (piece + 2 >= end || xi < b[piece + 2]) {
            piece += 1;
        } else {
            piece = advance(piece, xi);
        }
        y[i] = evaluate(piece, xi);
        ++i;
        // The points that follow within the same piece (NaN is not among them: it leaves the
        // run and keeps the piece above), in a loop without the search.
        const double lo = b[piece];
        const double hi = piece + 1 >= end ? beyond : b[piece + 1];
        std::size_t stop = i;
        while (stop < m && x[stop] >= lo && x[stop] < hi) ++stop;
        const double c3 = coefs_[4 * piece], c2 = coefs_[4 * piece + 1];
        const double c1 = coefs_[4 * piece + 2], c0 = coefs_[4 * piece + 3];
        // Two at a time in one register: each lane sees the operations of the scalar form.
        typedef double Pair __attribute__((vector_size(16)));
        const Pair v3 = {c3, c3}, v2 = {c2, c2}, v1 = {c1, c1}, v0 = {c0, c0}, vlo = {lo, lo};
        for (; i + 1 < stop; i += 2) {
            Pair t;
            std::memcpy(&t, x + i, sizeof t);
            t -= vlo;
            const Pair v = ((v3 * t + v2) * t + v1) * t + v0;
            std::memcpy(y + i, &v, sizeof v);
        }
        for (; i < stop; ++i) {
            const double t = x[i] - lo;
            y[i] = ((c3 * t + c2) * t + c1) * t + c0;
        }
    }
}

void Spline::evaluateMany(const std::vector<const Spline*>& splines, const std::vector<double>& xs,
                          const std::vector<std::vector<double>*>& outs) {
    for (std::vector<double>* out : outs) out->resize(xs.size());
    bool grid = true;
    for (std::size_t i = 0; grid && i < xs.size(); ++i) grid = xs[i] == static_cast<double>(i);
    if (grid && !xs.empty()) {
        // At the whole numbers 0, 1, 2, ... (a force grid) the piece of each point is the count
        // of interior breaks at or below it, which a tally per point gives without any search.
        const std::size_t m = xs.size();
        std::vector<std::uint32_t> tally(m);
        for (std::size_t k = 0; k < splines.size(); ++k) {
            const Spline& sp = *splines[k];
            std::fill(tally.begin(), tally.end(), 0u);
            const std::size_t last = sp.breaks_.size() - 2;
            for (std::size_t j = 1; j <= last; ++j) {
                const double up = std::ceil(sp.breaks_[j]);  // first whole number at or above
                if (!(up <= static_cast<double>(m - 1))) continue;
                ++tally[up <= 0 ? 0 : static_cast<std::size_t>(up)];
            }
            double* out = outs[k]->data();
            std::size_t piece = 0;
            for (std::size_t i = 0; i < m; ++i) {
                piece += tally[i];
                out[i] = sp.evaluate(piece, static_cast<double>(i));
            }
        }
        return;
    }
    // Where sorted points fall a few to a piece or a few pieces apart, which piece comes next
    // cannot be predicted: each spline moves on without branches, a short chain of dependent
    // loads, and four splines side by side let the processor overlap their chains. The piece
    // chosen is the one evaluate() chooses, so the values are the same bits.
    constexpr std::size_t kLanes = 4;
    std::size_t done = 0;
    auto run = [&](auto lanes) {
        constexpr std::size_t G = decltype(lanes)::value;
        const Spline* sp[G];
        const double* b[G];
        std::size_t last[G], piece[G];
        double* out[G];
        for (std::size_t g = 0; g < G; ++g) {
            sp[g] = splines[done + g];
            b[g] = sp[g]->breaks_.data();
            last[g] = sp[g]->breaks_.size() - 2;
            piece[g] = 0;
            out[g] = outs[done + g]->data();
        }
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double x = xs[i];
            for (std::size_t g = 0; g < G; ++g) {
                // The last break at or below x among the next fifteen, by halving steps.
                std::size_t p = piece[g];
                for (std::size_t step = 8; step > 0; step /= 2) {
                    const std::size_t next = p + step;
                    const std::size_t at = next <= last[g] ? next : last[g];
                    p = (next <= last[g]) & (x >= b[g][at]) ? next : p;
                }
                if (((p < last[g]) & (x >= b[g][p + 1])) | ((p > 0) & (x < b[g][p]))) {
                    p = sp[g]->pieceOf(x);
                }
                piece[g] = p;
                out[g][i] = sp[g]->evaluate(p, x);
            }
        }
        done += G;
    };
    while (splines.size() - done >= kLanes) run(std::integral_constant<std::size_t, kLanes>{});
    while (splines.size() - done >= 1) run(std::integral_constant<std::size_t, 1>{});
}

}  // namespace kelmodex::model
