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

// The seat of both reference pistons: the ring, 20 mm across, on which the face shim seals the
// ports. Every stack of the shim stack card covers it (their face shims are 22 mm across).
inline constexpr double kSeatDiameter = 20.0;  // mm

// The physical ranges a stack must keep; anything outside is refused, naming the entry.
inline constexpr double kMinThickness = 0.02;  // mm
inline constexpr double kMaxThickness = 2.0;   // mm
inline constexpr double kMinDiameter = 2.0;    // mm, shims, clamp and seat alike
inline constexpr double kMaxDiameter = 100.0;  // mm
inline constexpr std::size_t kMaxShims = 40;
inline constexpr double kMinClamp = 2.0;       // mm
inline constexpr double kClampClearance = 0.5; // mm, the clamp stays this far inside the seat

struct ShimStack {
    std::vector<Shim> shims;       // one element per shim: a shim listed "x2" appears twice
    double clamp = 0;              // clamp (fulcrum) diameter, mm
    double seat = kSeatDiameter;   // diameter of the seat the stack is loaded on, mm
};

// One entry of the card: "0.20-22", "0.10-22x2", "0.20-22 (5x)" give 1, 2 and 5 shims; a part
// number such as "7356-01" (a spacer) gives none. Refuses anything else, a thickness outside
// 0.02 to 2 mm, a diameter outside 2 to 100 mm and a count above 40, naming the entry.
std::vector<Shim> parseShimEntry(const std::string& entry);

// Entries separated by commas, as "0.25-12, 0.10-12, 0.15-22"; at most 40 shims in all.
std::vector<Shim> parseShimList(const std::string& text);

// Refuses (StackError, naming the entry and the allowed range) a stack outside the physical
// ranges: no shim or more than 40; a thickness outside 0.02 to 2 mm; a shim, clamp or seat
// diameter outside 2 to 100 mm (a clamp at least 2 mm); a stack whose largest shim does not
// cover the seat (it could not seal the ports); a clamp less than 0.5 mm inside the seat.
void checkStack(const ShimStack& stack);

// The face shim: the first shim, in the order listed, that covers the seat. The card lists a
// stack from the piston outward, so the face shim is its first row whose shim is at least as
// large as the seat: row 1 of the L stacks (row 2 of L48, after a 12 mm shim), and the first
// 22 mm row of the D stacks, which list first the 12 mm shims (and D37 the spacer 7356-01)
// that sit between the piston's inner land and the face shim: row 3 of D21, row 2 of D25,
// D30 and D35, the cell "0.20-22 (5x)" (the third) of D37. Index into stack.shims; the stack
// must pass checkStack.
std::size_t faceShimIndex(const ShimStack& stack);

// The card's text of one shim row, "0.20-22" or "0.10-22x2".
std::string shimText(const Shim& shim, int count = 1);
// The stack as card entries, equal neighbours merged: "0.10-22x2, 0.10-20".
std::string stackText(const ShimStack& stack);

inline constexpr double kSteelModulus = 200e9;  // Pa
inline constexpr double kSteelPoisson = 0.3;

// The stack bent by a ring load on the seat: an annular plate clamped at the clamp radius
// (w = 0, dw/dr = 0) and loaded and free at the seat radius (radial moment 0), whose flexural
// rigidity at radius r is the sum of E t^3 / (12 (1 - nu^2)) over the shims reaching past r
// (they stay in contact and slide freely on each other). Shim beyond the seat carries no load
// and adds nothing: a stack is the same plate whether its face shim is 20 or 24 mm across, and
// a larger, thicker or added shim only adds rigidity, which never makes the seat softer. On
// each annulus of constant rigidity D the slope is theta(r) = P/(4 pi D) r ln(r/b) + A r + B/r;
// slope and radial moment are continuous at each step of the rigidity. Solved in closed form.
// "Edge" below is that loaded ring, the seat radius.
class PlateSolution {
  public:
    explicit PlateSolution(const ShimStack& stack);  // checks the stack first

    double clampRadius() const { return radii_.front(); }  // m
    double edgeRadius() const { return radii_.back(); }    // m
    // Edge deflection per newton of ring load, m/N, and its inverse, N/m.
    double edgeCompliance() const { return deflection(edgeRadius()); }
    double edgeStiffness() const { return 1.0 / edgeCompliance(); }
    // Deflection w(r) per newton of ring load, m/N: 0 inside the clamp, the plate's from the
    // clamp to the seat, and beyond the seat (where shim overhangs it) straight on along the
    // slope at the seat, as an unloaded overhang stays.
    double deflection(double r) const;
    double slope(double r) const;  // dw/dr per newton, 1/N, likewise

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

// Bending stiffness of the stack at its seat, N/m: ring load over deflection there.
double stackStiffness(const ShimStack& stack);

}  // namespace kelmodex::model
