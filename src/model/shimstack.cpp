// Shim stack notation and the plate solution of a stack's bending.
#include "model/shimstack.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelmodex::model {
namespace {

// Strips only spaces and tabs from both ends; a string made only of them gives the empty string.
std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number, nothing before or after it.
bool readNumber(const std::string& s, double& value) {
    // Signs are refused outright; infinities and NaN, which from_chars also reads, fail isfinite,
    // and anything left after the number, as in "22mm", fails the end check.
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

StackError notAShim(const std::string& entry) {
    return StackError("Shim \"" + entry +
                      "\" is not thickness-diameter in mm such as \"0.20-22\", \"0.10-22x2\" or "
                      "\"0.20-22 (5x)\", nor a part number such as \"7356-01\"");
}

// The repeat count after the diameter: "", "x2", " x2", "(5x)", " (5x)".
int readCount(std::string rest, const std::string& entry) {
    // Examples: "" gives 1, "x2" and " X 2" give 2, "(5x)" gives 5; "(x)", "2x" and "x" are
    // refused.
    rest = trimmed(rest);
    if (rest.empty()) return 1;
    std::string digits;
    if (rest.front() == 'x' || rest.front() == 'X') {
        digits = trimmed(rest.substr(1));
    } else if (rest.size() >= 3 && rest.front() == '(' && rest.back() == ')') {
        std::string inner = trimmed(rest.substr(1, rest.size() - 2));
        if (inner.empty() || (inner.back() != 'x' && inner.back() != 'X')) throw notAShim(entry);
        digits = trimmed(inner.substr(0, inner.size() - 1));
    } else {
        throw notAShim(entry);
    }
    if (!allDigits(digits) || digits.size() > 3) throw notAShim(entry);
    const int count = std::stoi(digits);
    if (count < 1) throw StackError("Shim \"" + entry + "\": the count must be at least 1");
    return count;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Thickness keeps two decimals ("0.10"); a whole diameter none ("22").
    return s;
}

// Ten significant digits: a clamp of 19.99999999 mm must not read as 20.
std::string diameterText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The ranges of one shim; `what` names it ("Shim \"0.20-22\"").
void checkThickness(double t, const std::string& what) {
    if (!std::isfinite(t) || !(t >= kMinThickness) || !(t <= kMaxThickness)) {
        throw StackError(what + ": the thickness " + diameterText(t) +
                         " mm is outside the range of 0.02 to 2 mm");
    }
}

void checkDiameter(double d, const std::string& what) {
    if (!std::isfinite(d) || !(d >= kMinDiameter) || !(d <= kMaxDiameter)) {
        throw StackError(what + ": the diameter " + diameterText(d) +
                         " mm is outside the range of 2 to 100 mm");
    }
}

}  // namespace

// "0.10-22x2" splits at its first dash into "0.10" and "22x2". The diameter is the leading run of
// digits and dots, "22", and readCount gets "x2", which gives two 0.10 by 22 mm shims. The count
// is read before the ranges are checked.
std::vector<Shim> parseShimEntry(const std::string& text) {
    const std::string entry = trimmed(text);
    const std::size_t dash = entry.find('-');
    if (dash == std::string::npos || dash == 0) throw notAShim(entry);
    const std::string first = trimmed(entry.substr(0, dash));
    const std::string second = entry.substr(dash + 1);
    // A part number: whole numbers either side of the dash, "7356-01".
    if (allDigits(first) && first.size() >= 3 && allDigits(trimmed(second))) return {};
    double thickness = 0, diameter = 0;
    if (!readNumber(first, thickness)) throw notAShim(entry);
    const std::string rest = trimmed(second);
    const std::size_t end = rest.find_first_not_of("0123456789.");
    if (!readNumber(rest.substr(0, end), diameter)) throw notAShim(entry);
    const int count = readCount(end == std::string::npos ? "" : rest.substr(end), entry);
    checkThickness(thickness, "Shim \"" + entry + "\"");
    checkDiameter(diameter, "Shim \"" + entry + "\"");
    // Counts of 41 to 999 pass readCount and are refused here, before the vector is sized.
    if (static_cast<std::size_t>(count) > kMaxShims) {
        throw StackError("Shim \"" + entry + "\": a stack holds at most " +
                         std::to_string(kMaxShims) + " shims");
    }
    return std::vector<Shim>(static_cast<std::size_t>(count), Shim{thickness, diameter});
}

// Splits at every comma and numbers the entries from 1; an empty text, an empty entry between
// commas and a trailing comma are each refused with that number.
std::vector<Shim> parseShimList(const std::string& text) {
    std::vector<Shim> shims;
    std::size_t start = 0;
    int position = 1;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string entry = trimmed(text.substr(start, comma - start));
        if (entry.empty()) {
            throw StackError("Shim entry " + std::to_string(position) + " is empty");
        }
        for (const Shim& s : parseShimEntry(entry)) shims.push_back(s);
        // The total is checked after each entry, so the message names the entry that first takes
        // the stack past 40: "0.10-22x30, 0.10-20x11" fails at entry 2.
        if (shims.size() > kMaxShims) {
            throw StackError("Shim entry " + std::to_string(position) + " (\"" + entry +
                             "\") brings the stack past " + std::to_string(kMaxShims) +
                             " shims, the most a stack may hold");
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
        ++position;
    }
    return shims;
}

void checkStack(const ShimStack& stack) {
    if (stack.shims.empty()) throw StackError("The stack holds no shim");
    if (stack.shims.size() > kMaxShims) {
        throw StackError("The stack holds " + std::to_string(stack.shims.size()) +
                         " shims; it may hold at most " + std::to_string(kMaxShims));
    }
    double largest = 0;
    for (const Shim& s : stack.shims) {
        checkThickness(s.thickness, "Shim \"" + shimText(s) + "\"");
        checkDiameter(s.diameter, "Shim \"" + shimText(s) + "\"");
        largest = std::max(largest, s.diameter);
    }
    if (!std::isfinite(stack.clamp) || !(stack.clamp >= kMinClamp) ||
        !(stack.clamp <= kMaxDiameter)) {
        throw StackError("The clamp diameter " + diameterText(stack.clamp) +
                         " mm is outside the range of 2 to 100 mm");
    }
    if (!std::isfinite(stack.seat) || !(stack.seat >= kMinDiameter) ||
        !(stack.seat <= kMaxDiameter)) {
        throw StackError("The seat diameter " + diameterText(stack.seat) +
                         " mm is outside the range of 2 to 100 mm");
    }
    if (largest < stack.seat) {
        throw StackError("The stack does not cover the " + diameterText(stack.seat) +
                         " mm seat: its largest shim is " + diameterText(largest) +
                         " mm across, so it cannot seal the ports; add a face shim of at least " +
                         diameterText(stack.seat) + " mm");
    }
    // With the 20 mm seat the clamp may be at most 19.5 mm; the card's clamps of 8 to 10 mm pass.
    if (!(stack.clamp <= stack.seat - kClampClearance)) {
        const std::string ring = largest == stack.seat
                                     ? "The largest shim, " + diameterText(largest) + " mm across,"
                                     : "The " + diameterText(stack.seat) + " mm seat";
        throw StackError(ring + " does not reach past the clamp of " +
                         diameterText(stack.clamp) + " mm by at least 0.5 mm: make the clamp " +
                         diameterText(stack.seat - kClampClearance) + " mm or less");
    }
}

// Scans in listed order, so D21 (12, 12, 22, ... mm) gives index 2; the throw is reached only for
// a stack that checkStack would refuse.
std::size_t faceShimIndex(const ShimStack& stack) {
    for (std::size_t i = 0; i < stack.shims.size(); ++i) {
        if (stack.shims[i].diameter >= stack.seat) return i;
    }
    throw StackError("The stack does not cover the " + diameterText(stack.seat) + " mm seat");
}

std::string shimText(const Shim& shim, int count) {
    std::string s = number(shim.thickness) + "-" + diameterText(shim.diameter);
    if (count > 1) s += "x" + std::to_string(count);
    return s;
}

// Merges only neighbouring shims that compare exactly equal; a part number leaves no trace, and
// "0.20-22 (5x)" comes back as "0.20-22x5".
std::string stackText(const ShimStack& stack) {
    std::string out;
    for (std::size_t i = 0; i < stack.shims.size();) {
        std::size_t j = i;
        while (j < stack.shims.size() && stack.shims[j] == stack.shims[i]) ++j;
        if (!out.empty()) out += ", ";
        out += shimText(stack.shims[i], static_cast<int>(j - i));
        i = j;
    }
    return out;
}

// Works in metres: a diameter in mm over 2e3 gives a radius. D21 (clamp 9, seat 20) gives the
// radii 4.5, 6, 7, 8, 9 and 10 mm, which make five annuli; its 20 and 22 mm shims add no step.
PlateSolution::PlateSolution(const ShimStack& stack) {
    checkStack(stack);
    const double nu = kSteelPoisson;
    const double a = stack.clamp / 2e3;
    const double b = stack.seat / 2e3;  // the load ring; shim beyond it adds nothing
    radii_.push_back(a);
    for (const Shim& s : stack.shims) {
        const double r = s.diameter / 2e3;
        if (r > a && r < b) radii_.push_back(r);
    }
    radii_.push_back(b);
    std::sort(radii_.begin(), radii_.end());
    radii_.erase(std::unique(radii_.begin(), radii_.end()), radii_.end());

    // checkStack keeps the clamp at least 0.5 mm inside the seat, so there are at least two radii
    // and n is at least 1.
    const std::size_t n = radii_.size() - 1;
    std::vector<double> rigidity(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        for (const Shim& s : stack.shims) {
            const double t = s.thickness * 1e-3;
            // A shim spans a whole annulus or none of it. The largest shim reaches the seat, so
            // every annulus has a nonzero rigidity for march to divide by. A 0.10 mm shim adds
            // 200e9 x (1e-4)^3 / 10.92, about 0.0183 N m.
            if (s.diameter / 2e3 >= radii_[k + 1]) {
                rigidity[k] += kSteelModulus * t * t * t / (12 * (1 - nu * nu));
            }
        }
    }
    // theta, theta' and kappa = theta' + nu theta / r (the radial moment is -D kappa) of one
    // annulus' solution at r.
    const auto theta = [b](double c, double A, double B, double r) {
        return c * r * std::log(r / b) + A * r + B / r;
    };
    const auto kappa = [b, nu](double c, double A, double B, double r) {
        const double l = std::log(r / b);
        return c * (l + 1) + nu * c * l + A * (1 + nu) + B * (nu - 1) / (r * r);
    };
    // Marches one solution from the clamp, given the first annulus' A; the load term c scales
    // by load (1 for the ring load, 0 for the homogeneous solution).
    struct Coefficients {
        std::vector<double> c, A, B;
    };
    // The equations are linear in the first annulus' A, so two marches, one loaded with A = 0 and
    // one unloaded with A = 1, combine into the solution for any A; the free-edge condition then
    // fixes A.
    const auto march = [&](double load, double firstA) {
        Coefficients out;
        for (std::size_t k = 0; k < n; ++k) {
            // The ring load P at the edge: a shear force P / (2 pi r) on every circle, which
            // makes D d/dr[(1/r) d/dr(r theta)] = -P / (2 pi r), w growing towards the edge.
            const double c = -load / (4 * std::numbers::pi * rigidity[k]);
            double A = 0, B = 0;
            if (k == 0) {
                A = firstA;
                // With theta(a) = 0 the clamp is built in; w(a) = 0 comes from starting the
                // deflection sum at zero.
                B = -a * a * (c * std::log(a / b) + A);  // theta(a) = 0
            } else {
                const double r = radii_[k];
                const double th = theta(out.c[k - 1], out.A[k - 1], out.B[k - 1], r);
                // The radial moment -D kappa is continuous, so the inner annulus' kappa is scaled
                // by the ratio of the rigidities.
                const double ka = kappa(out.c[k - 1], out.A[k - 1], out.B[k - 1], r) *
                                  rigidity[k - 1] / rigidity[k];
                const double g = c * r * std::log(r / b);
                const double gPrime = c * (std::log(r / b) + 1);
                // With u = A r and v = B / r, continuity of theta gives u + v = th - g, and
                // continuity of the moment gives (1 + nu) u - (1 - nu) v = q; the next two lines
                // solve that pair.
                const double q = r * (ka - gPrime - nu * g / r);
                const double u = ((1 - nu) * (th - g) + q) / 2;
                const double v = ((1 + nu) * (th - g) - q) / 2;
                A = u / r;
                B = v * r;
            }
            out.c.push_back(c);
            out.A.push_back(A);
            out.B.push_back(B);
        }
        return out;
    };
    const Coefficients loaded = march(1.0, 0.0);
    const Coefficients free = march(0.0, 1.0);
    // The free edge: the radial moment vanishes at b.
    const double firstA = -kappa(loaded.c[n - 1], loaded.A[n - 1], loaded.B[n - 1], b) /
                          kappa(0.0, free.A[n - 1], free.B[n - 1], b);
    double w = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Each annulus stores the combined coefficients and w0, the deflection at its inner
        // radius, which is summed from the integrals of the annuli before it.
        Annulus s{loaded.c[k], loaded.A[k] + firstA * free.A[k], loaded.B[k] + firstA * free.B[k],
                  w};
        w += integral(s, radii_[k + 1]) - integral(s, radii_[k]);
        annuli_.push_back(s);
    }
}

double PlateSolution::integral(const Annulus& s, double r) const {
    // B ln(r/b) differs from B ln r by a constant; only differences of this antiderivative are
    // used, so the constant cancels.
    const double l = std::log(r / radii_.back());
    return s.c * (r * r / 2 * l - r * r / 4) + s.A * r * r / 2 + s.B * l;
}

std::size_t PlateSolution::annulusAt(double r) const {
    std::size_t k = 0;
    while (k + 1 < annuli_.size() && r > radii_[k + 1]) ++k;
    return k;
}

double PlateSolution::deflection(double r) const {
    // Beyond the seat the plate goes on straight: the value at b plus the slope there times the
    // overhang.
    if (r > radii_.back()) {
        return deflection(radii_.back()) + slope(radii_.back()) * (r - radii_.back());
    }
    r = std::max(r, radii_.front());
    const std::size_t k = annulusAt(r);
    const Annulus& s = annuli_[k];
    return s.w0 + integral(s, r) - integral(s, radii_[k]);
}

double PlateSolution::slope(double r) const {
    // Clamped to the plate as in deflection, so the slope is 0 inside the clamp and the seat's
    // slope beyond the seat.
    r = std::clamp(r, radii_.front(), radii_.back());
    const Annulus& s = annuli_[annulusAt(r)];
    return s.c * r * std::log(r / radii_.back()) + s.A * r + s.B / r;
}

double stackStiffness(const ShimStack& stack) {
    // Builds and checks a whole solution on each call, so it throws StackError for a refused
    // stack.
    return PlateSolution(stack).edgeStiffness();
}

}  // namespace kelmodex::model
