// A shim stack: the card's notation, and its bending as one axisymmetric Kirchhoff plate.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kelmodex::model {

// A refused stack or shim entry; the message names the entry and says what is wrong.
class StackError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct Shim {
    double thickness;  // mm
    double diameter;   // mm
    bool operator==(const Shim&) const = default;
};

struct ShimStack {
    std::vector<Shim> shims;  // one element per shim: a shim listed "x2" appears twice
    double clamp = 0;         // clamp (fulcrum) diameter, mm
};

// One entry of the card: "0.20-22", "0.10-22x2", "0.20-22 (5x)" give 1, 2 and 5 shims; a part
// number such as "7356-01" (a spacer) gives none. Refuses anything else, and a thickness or
// diameter that is not positive, naming the entry.
std::vector<Shim> parseShimEntry(const std::string& entry);

// Entries separated by commas, as "0.25-12, 0.10-12, 0.15-22".
std::vector<Shim> parseShimList(const std::string& text);

// Refuses a stack that cannot bend: no shim, a clamp that is not positive, a shim whose
// thickness or diameter is not positive, a largest shim that does not reach past the clamp.
void checkStack(const ShimStack& stack);

// The card's text of one shim row, "0.20-22" or "0.10-22x2".
std::string shimText(const Shim& shim, int count = 1);
// The stack as card entries, equal neighbours merged: "0.10-22x2, 0.10-20".
std::string stackText(const ShimStack& stack);

inline constexpr double kSteelModulus = 200e9;  // Pa
inline constexpr double kSteelPoisson = 0.3;

// The stack bent by a ring load at the edge of its largest shim: an annular plate clamped at
// the clamp radius (w = 0, dw/dr = 0) and free at the edge (radial moment 0), whose flexural
// rigidity at radius r is the sum of E t^3 / (12 (1 - nu^2)) over the shims reaching past r
// (they stay in contact and slide freely on each other). On each annulus of constant rigidity
// D the slope is theta(r) = P/(4 pi D) r ln(r/b) + A r + B/r; slope and radial moment are
// continuous at each step of the rigidity. Solved in closed form.
class PlateSolution {
  public:
    explicit PlateSolution(const ShimStack& stack);  // checks the stack first

    double clampRadius() const { return radii_.front(); }  // m
    double edgeRadius() const { return radii_.back(); }    // m
    // Edge deflection per newton of ring load, m/N, and its inverse, N/m.
    double edgeCompliance() const { return deflection(edgeRadius()); }
    double edgeStiffness() const { return 1.0 / edgeCompliance(); }
    // Deflection w(r) per newton of ring load, m/N, for r from the clamp radius to the edge
    // (held at the ends outside).
    double deflection(double r) const;
    double slope(double r) const;  // dw/dr per newton, 1/N

  private:
    struct Annulus {
        double c;     // P / (4 pi D) for P = 1 N
        double A, B;  // theta = c r ln(r/b) + A r + B / r
        double w0;    // deflection at the annulus' inner radius
    };
    std::size_t annulusAt(double r) const;
    double integral(const Annulus& s, double r) const;  // antiderivative of theta

    std::vector<double> radii_;  // clamp radius, each step of rigidity, edge radius; m
    std::vector<Annulus> annuli_;
};

// Bending stiffness of the stack at the edge of its largest shim, N/m.
double stackStiffness(const ShimStack& stack);

}  // namespace kelmodex::model
