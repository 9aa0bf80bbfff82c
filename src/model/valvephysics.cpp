// The physical model of the reference damper.
//
// The reference damper has a working area of 1143.54 mm² (40 mm piston, 12 mm shafts) in both
// directions; its force is the pressure drop across the piston times that area, and the oil
// it displaces is the shaft velocity times that area. Oil flows through two paths in parallel:
// the shim stack of the selected valve and the low-speed bleed. At equal pressure their flows
// add, so every reference curve is built as "shim-stack velocity + velocity of bleed click 10
// (record 11) at the same force", which is what the program takes the curves to contain.
//
// Seat. Each piston has a seat: the ring on which the face shim seals its ports, 20 mm across
// on both pistons, which every stack of the shim stack card covers (their face shims are 22 mm
// across). The face shim is the shim that meets the seat: the first shim of a card stack that
// is at least as large as the seat (model/shimstack.h, faceShimIndex, says which row that is;
// the D stacks list 12 mm shims before it). A stack whose largest shim does not cover the seat
// cannot seal the ports and is refused. Everything is taken at the seat radius: the ring load
// and the stiffness, the preload and the crack, the face area the pressure acts on (the port
// area inside the seat) and the curtain (pi x seat diameter x lift). Shim beyond the seat adds
// nothing, and a larger, thicker or added shim never lowers a force.
//
// Shim stack. The stack bends as one annular Kirchhoff plate (model/shimstack.h), clamped at
// the clamp radius and loaded and free at the seat radius; its stiffness is the ring load over
// the deflection there. The pressure in the ports under the face shim lifts it off the seat
// once it overcomes the preload, with the crack rounded over a fixed 1 N of pressure force as
// real stacks open progressively. The rounding is the same for every stack: were it to grow
// with the preload, a stiffer, more preloaded stack would start to open earlier below its
// crack and give less force there. With a fixed rounding the opening at any pressure falls
// as the preload or the stiffness grows, so a stiffer or more preloaded stack never gives less
// force at any velocity. The preload is the "Adj." deflection times the stack stiffness times a
// seat factor (the degressive piston's raised seat preloads the stack more than the linear
// piston's flat one), plus the spring of the high-speed adjuster, which bears on the stack:
// fully closed at click 0, each of the 50 clicks takes a fiftieth of its preload off; its rate
// adds to the stack's. Oil leaves through a curtain (seat circumference times lift) and, in
// series, through the piston ports, both turbulent orifices. Once the lift grows with pressure
// the curtain alone makes force grow like flow^(2/3), a degressive curve; the degressive piston
// has large ports and keeps that shape, steep up to the crack and flattening past it. The
// linear piston's smaller ports add a drop that grows with the square of the flow and
// straighten the curve past the crack. Rebound uses the same stack on the rebound side of the
// piston, where the ports under the face shim are 2.4 times smaller in area and their flow area
// 1.1 times smaller: the same valve is about 1.8 times stiffer in rebound.
//
// Bleed. The low-speed adjuster is a needle whose open area grows evenly from 1.2 mm² (click
// 0) to 5 mm² (click 39), in series with a fixed 2.2 mm drilling 40 mm long. The drilling is
// laminar (Hagen-Poiseuille, pressure linear in flow), the needle turbulent, so a bleed curve
// is F = a v + b v²: strictly increasing, and a quadratic that the program's not-a-knot spline
// reproduces exactly. Each bleed is sampled until its force passes the largest reference force
// of the whole set, so the program never extrapolates a bleed.
//
// Sampling. Reference curves run from 0 to a little beyond 1 m/s, 60 samples: 0, then 58 at
// the same velocities for every valve and click, denser at low speed, up to 1 m/s, and the
// last on the next multiple of 250 N above the force at 1 m/s (a shared force grid also keeps
// the data-set check fast). Sharing the velocities lets two records be compared sample by
// sample: a stiffer valve's record lies above at every one. Everything is plain arithmetic, square roots and
// logarithms of the plate solution, solved by bisection: no random numbers.
#include "model/valvephysics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "model/synthesis.h"

namespace kelmodex::model {
namespace {

constexpr double kPi = std::numbers::pi;

// Oil.
constexpr double kOilDensity = 850.0;    // kg/m³
constexpr double kOilViscosity = 0.012;  // Pa s
constexpr double kDischarge = 0.65;      // C_d of ports, curtain and needle

constexpr double kWorkingArea = kReferenceArea * 1e-6;  // m²

struct PistonPorts {
    double seatDiameter;  // mm, the ring the face shim seals on
    double faceArea;      // m², port area inside the seat that the pressure acts on
    double portArea;      // m², flow area of the ports
    double seatPreload;   // share of stiffness x "Adj." that presses the stack on its seat
};
constexpr PistonPorts kDegressivePiston{kSeatDiameter, 80e-6, 200e-6, 0.12};
constexpr PistonPorts kLinearPiston{kSeatDiameter, 80e-6, 55e-6, 0.04};
// A stack's stiffness outside a valve (the designer, model::stackStiffness) is taken on the
// default seat of ShimStack; both pistons share it, so it is the valve's own.
static_assert(kDegressivePiston.seatDiameter == kSeatDiameter &&
              kLinearPiston.seatDiameter == kSeatDiameter);
constexpr double kReboundFaceDivisor = 2.4;
constexpr double kReboundPortDivisor = 1.1;

constexpr double kAdjusterPreload = 40.0;  // N, high-speed spring at click 0
constexpr double kAdjusterRate = 100e3;    // N/m, the same spring, bearing on the stack
constexpr double kCrackSpread = 1.0;       // N of pressure force the crack is rounded over

constexpr double kNeedleAreaClosed = 1.2e-6;  // m², bleed click 0
constexpr double kNeedleAreaOpen = 5.0e-6;    // m², bleed click 39
constexpr double kBleedDrillDiameter = 2.2e-3;
constexpr double kBleedDrillLength = 0.04;
constexpr int kReferenceBleedClick = kReferenceBleedRecord - 1;

constexpr int kCurveSamples = 60;         // 0, 58 on the shared grid, the top
constexpr int kBleedSamples = 30;
constexpr double kCurveReach = 1.0;      // m/s every reference curve passes
constexpr double kCurveForceStep = 250;  // N, reference curves end on a multiple of this
constexpr double kBleedMargin = 1.05;    // bleeds reach this times the largest reference force
constexpr double kBleedForceStep = 100;  // N

std::string text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A smooth max(x, 0): a hyperbola with asymptotes 0 and x, rounded over about w.
double ramp(double x, double w) {
    return 0.5 * (x + std::sqrt(x * x + w * w));
}

// The argument at which the increasing function f reaches target, by bisection to the last bit.
template <class Function>
double solve(const Function& f, double target) {
    double lo = 0, hi = 1e5;
    while (f(hi) < target) {
        hi *= 2;
        if (hi > 1e12) throw StackError("The valve model finds no pressure that reaches the target");
    }
    for (int i = 0; i < 300; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        (f(mid) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

ValveModel::ValveModel(const ValveSpec& spec, bool rebound, int click) {
    if (!std::isfinite(spec.adjust) || !(spec.adjust >= 0) || !(spec.adjust <= kMaxAdjust)) {
        throw StackError("\"Adj.\" " + text(spec.adjust) +
                         " mm is outside the range of 0 to 5 mm");
    }
    if (click < 0 || click >= kHighSpeedClicks) {
        throw StackError("The high-speed click " + std::to_string(click) +
                         " is outside the range of 0 to 50");
    }
    const PistonPorts& ports = spec.degressive ? kDegressivePiston : kLinearPiston;
    ShimStack seated = spec.stack;
    seated.seat = ports.seatDiameter;
    stackStiffness_ = model::stackStiffness(seated);  // checks the stack
    const double closed = static_cast<double>(kHighSpeedClicks - 1);
    preload_ = ports.seatPreload * stackStiffness_ * spec.adjust * 1e-3 +
               kAdjusterPreload * (closed - click) / closed;
    stiffness_ = stackStiffness_ + kAdjusterRate;
    spread_ = kCrackSpread;
    faceArea_ = rebound ? ports.faceArea / kReboundFaceDivisor : ports.faceArea;
    portArea_ = rebound ? ports.portArea / kReboundPortDivisor : ports.portArea;
    circumference_ = kPi * ports.seatDiameter * 1e-3;
    bleed_ = bleedOrifice(kReferenceBleedClick);
    if (!std::isfinite(stackStiffness_) || !(stackStiffness_ > 0) || !std::isfinite(preload_)) {
        throw StackError("The stack's stiffness at the seat is not a finite positive number");
    }
}

double ValveModel::crackForce() const {
    return preload_ / faceArea_ * kWorkingArea;
}

ValveModel::FlowPoint ValveModel::stackFlow(double curtainDrop) const {
    const double opening =
        ramp(curtainDrop * faceArea_ - preload_, spread_) - ramp(-preload_, spread_);
    const double lift = opening / stiffness_;
    const double flow = kDischarge * circumference_ * lift * std::sqrt(2 * curtainDrop / kOilDensity);
    const double portSpeed = flow / (kDischarge * portArea_);
    const double portDrop = 0.5 * kOilDensity * portSpeed * portSpeed;
    return {(curtainDrop + portDrop) * kWorkingArea, flow / kWorkingArea};
}

double ValveModel::velocityWithBleed(double curtainDrop) const {
    const FlowPoint p = stackFlow(curtainDrop);
    return p.velocity + bleed_.velocity(p.force);
}

double ValveModel::velocityAtForce(double force) const {
    if (!(force > 0)) return 0.0;
    return velocityWithBleed(solve([this](double drop) { return stackFlow(drop).force; }, force));
}

Record ValveModel::referenceRecord() const {
    const auto forceAt = [this](double drop) { return stackFlow(drop).force; };
    const auto velocityAt = [this](double drop) { return velocityWithBleed(drop); };
    const double reach = forceAt(solve(velocityAt, kCurveReach));
    const double top = kCurveForceStep * (std::floor(reach / kCurveForceStep) + 1);
    Record r{std::vector<double>(kCurveSamples, 0.0), std::vector<double>(kCurveSamples, 0.0)};
    const int shared = kCurveSamples - 2;  // samples 1 .. 58 on the shared velocities
    for (int k = 1; k <= shared; ++k) {
        const double s = static_cast<double>(k) / shared;
        r.velocity[k] = k == shared ? kCurveReach : kCurveReach * (0.25 * s + 0.75 * s * s);
        r.force[k] = k == shared ? reach : forceAt(solve(velocityAt, r.velocity[k]));
    }
    r.velocity.back() = velocityAt(solve(forceAt, top));
    r.force.back() = top;
    for (int k = 1; k < kCurveSamples; ++k) {
        if (!std::isfinite(r.velocity[k]) || !std::isfinite(r.force[k]) ||
            !(r.velocity[k] > r.velocity[k - 1]) || !(r.force[k] > r.force[k - 1])) {
            throw StackError("The valve model gives no rising, finite record for this stack "
                             "(sample " + std::to_string(k + 1) + ")");
        }
    }
    return r;
}

Record referenceRecord(const ValveSpec& spec, bool rebound, int click) {
    return ValveModel(spec, rebound, click).referenceRecord();
}

Orifice bleedOrifice(int click) {
    const double open = static_cast<double>(click) / (kLowSpeedClicks - 1);
    const double needle = kNeedleAreaClosed + (kNeedleAreaOpen - kNeedleAreaClosed) * open;
    const double d2 = kBleedDrillDiameter * kBleedDrillDiameter;
    const double laminar = 128 * kOilViscosity * kBleedDrillLength / (kPi * d2 * d2);  // Pa s/m³
    const double jet = kWorkingArea / (kDischarge * needle);
    return {laminar * kWorkingArea * kWorkingArea, 0.5 * kOilDensity * jet * jet * kWorkingArea};
}

Record bleedRecord(int click, double top) {
    const Orifice orifice = bleedOrifice(click);
    const double reach = orifice.velocity(top);
    Record r{std::vector<double>(kBleedSamples), std::vector<double>(kBleedSamples)};
    for (int k = 0; k < kBleedSamples; ++k) {
        const double s = static_cast<double>(k) / (kBleedSamples - 1);
        r.velocity[k] = reach * s * std::sqrt(s);
        r.force[k] = orifice.force(r.velocity[k]);
    }
    return r;
}

double bleedTopForce(double largestReferenceForce) {
    return kBleedForceStep * (std::floor(kBleedMargin * largestReferenceForce / kBleedForceStep) + 1);
}

}  // namespace kelmodex::model
