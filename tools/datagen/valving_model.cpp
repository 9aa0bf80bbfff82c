// Generates the reference valving data set from a physical model of the reference damper.
//
// The reference damper has a working area of 1143.54 mm² (40 mm piston, 12 mm shafts) in both
// directions; its force is the pressure drop across the piston times that area, and the oil
// it displaces is the shaft velocity times that area. Oil flows through two paths in parallel:
// the shim stack of the selected valve and the low-speed bleed. At equal pressure their flows
// add, so every reference curve is built as "shim-stack velocity + velocity of bleed click 10
// (record 11) at the same force", which is what the program takes the curves to contain.
//
// Shim stack. Each valve is the stack of the same name on the shim stack card: "0.20-22" is a
// shim 0.20 mm thick and 22 mm across, "x2" and "(5x)" repeat it, "7356-01" is a spacer and
// no shim. The stack bends like a stepped cantilever strip from the clamp edge to the edge of
// the face (largest) shim, r_active = shim radius - clamp radius; where several shims overlap
// their plate stiffnesses E t³ / (12 (1 - ν²)) add, so a backing shim stiffens the part of the
// face shim it covers, and most near the clamp where the bending moment is largest. The strip
// is as wide as the face shim's circumference times a plate factor for hoop stiffening. The
// pressure in the ports under the face shim lifts its edge once it overcomes the preload, with
// the crack smoothed over a few newtons as real stacks open progressively. The preload is the
// "Adj." deflection times the stack stiffness times a seat factor (the degressive piston's
// raised seat preloads the stack more than the linear piston's flat one), plus the spring of
// the high-speed adjuster, which bears on the stack: fully closed at click 0, each of the 50
// clicks takes a fiftieth of its preload off; its rate adds to the stack's. Oil leaves through
// a curtain (face circumference times lift) and, in series, through the piston ports, both
// turbulent orifices. Once the lift grows with pressure the curtain alone makes force grow like
// flow^(2/3), a degressive curve; the degressive piston has large ports and keeps that shape,
// steep up to the crack and flattening past it. The linear piston's smaller ports add a drop
// that grows with the square of the flow and straighten the curve past the crack. Rebound uses
// the same stack on the rebound side of the piston, where the ports under the face shim are
// 2.4 times smaller in area and their flow area 1.1 times smaller: the same valve is about 1.8
// times stiffer in rebound.
//
// Bleed. The low-speed adjuster is a needle whose open area grows evenly from 1.2 mm² (click
// 0) to 5 mm² (click 39), in series with a fixed 2.2 mm drilling 40 mm long. The drilling is
// laminar (Hagen-Poiseuille, pressure linear in flow), the needle turbulent, so a bleed curve
// is F = a v + b v²: strictly increasing, and a quadratic that the program's not-a-knot spline
// reproduces exactly. Each bleed is sampled until its force passes the largest reference force
// of the whole set, so the program never extrapolates a bleed.
//
// Sampling. Reference curves run from 0 to a little beyond 1 m/s: the last sample sits on the
// next multiple of 250 N above the force at 1 m/s (a shared force grid also keeps the data-set
// check fast), 60 samples, denser at low speed. Everything is plain arithmetic and square roots
// solved by bisection: no random numbers, no library functions that may round differently.
#include "valving_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "model/synthesis.h"

namespace kelmodex::datagen {
namespace {

using datafile::CellTable;
using datafile::NumberMatrix;
using datafile::StructArray;
using datafile::Value;

constexpr double kPi = std::numbers::pi;

// Steel and oil.
constexpr double kYoungModulus = 200e9;  // Pa
constexpr double kPoisson = 0.3;
constexpr double kOilDensity = 850.0;    // kg/m³
constexpr double kOilViscosity = 0.012;  // Pa s
constexpr double kDischarge = 0.65;      // C_d of ports, curtain and needle

constexpr double kWorkingArea = model::kReferenceArea * 1e-6;  // m²
constexpr double kPlateFactor = 1.16;  // a clamped disc over a radial strip of the same width

struct PistonPorts {
    double faceArea;     // m², port area under the face shim that the pressure acts on
    double portArea;     // m², flow area of the ports
    double seatPreload;  // share of stiffness x "Adj." that presses the stack on its seat
};
constexpr PistonPorts kDegressivePiston{80e-6, 200e-6, 0.12};
constexpr PistonPorts kLinearPiston{80e-6, 55e-6, 0.04};
constexpr double kReboundFaceDivisor = 2.4;
constexpr double kReboundPortDivisor = 1.1;

constexpr double kAdjusterPreload = 40.0;  // N, high-speed spring at click 0
constexpr double kAdjusterRate = 100e3;    // N/m, the same spring, bearing on the stack
constexpr double kCrackSpread = 0.05;      // smoothing of the crack, share of the preload
constexpr double kCrackSpreadMin = 0.2;    // N

constexpr double kNeedleAreaClosed = 1.2e-6;  // m², bleed click 0
constexpr double kNeedleAreaOpen = 5.0e-6;    // m², bleed click 39
constexpr double kBleedDrillDiameter = 2.2e-3;
constexpr double kBleedDrillLength = 0.04;
constexpr int kReferenceBleedClick = model::kReferenceBleedRecord - 1;

constexpr int kCurveSamples = 60;
constexpr int kBleedSamples = 30;
constexpr double kCurveReach = 1.0;      // m/s every reference curve passes
constexpr double kCurveForceStep = 250;  // N, reference curves end on a multiple of this
constexpr double kBleedMargin = 1.05;    // bleeds reach this times the largest reference force
constexpr double kBleedForceStep = 100;  // N

// One column of the card, as printed.
struct CardColumn {
    const char* name;
    std::vector<std::string> entries;
    double clamp;
    double adjust;
};

// The shim stack card, column by column, top table then bottom table.
const std::vector<CardColumn>& card() {
    static const std::vector<CardColumn> columns = {
        {"D21",
         {"0.25-12", "0.10-12", "0.15-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"},
         9,
         0.3},
        {"D25",
         {"0.15-12", "0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.10-14", "0.10-12"},
         8,
         0.4},
        {"D30",
         {"0.15-12", "0.20-22", "0.20-20", "0.20-18", "0.15-16", "0.15-14", "0.15-12"},
         8,
         0.55},
        {"D35",
         {"0.15-12", "0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"},
         8,
         0.7},
        {"D37",
         {"0.15-12", "7356-01", "0.20-22 (5x)", "0.10-20", "0.10-18", "0.10-14", "0.10-12"},
         8,
         0.8},
        {"L40", {"0.10-22", "0.10-16", "0.10-12"}, 8, 0.1},
        {"L45", {"0.10-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 8, 0.3},
        {"L48",
         {"0.10-12", "0.20-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"},
         9,
         0.9},
        {"L50", {"0.10-22x2", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.3},
        {"L55", {"0.15-22", "0.15-20", "0.15-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.35},
        {"L60", {"0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.10-12"}, 9, 0.45},
        {"L64", {"0.20-22", "0.10-20", "0.10-18", "0.20-16", "0.15-14", "0.15-12"}, 9, 0.6},
        {"L65",
         {"0.15-22", "0.10-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12"},
         9,
         0.5},
        {"L70", {"0.20-22", "0.20-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12"}, 9, 0.5},
        {"L80", {"0.20-22", "0.20-20", "0.20-18", "0.20-16", "0.15-14", "0.15-12"}, 9, 0.6},
        {"L90",
         {"0.20-22", "0.15-22", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"},
         9,
         0.7},
        {"L100", {"0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 9, 0.7},
        {"L110", {"0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 10, 0.7},
        {"L120", {"0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 10, 0.7},
        {"L130", {"0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.20-14", "0.20-12"}, 10, 0.8},
        {"L140", {"0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.25-14", "0.25-12"}, 10, 0.9},
    };
    return columns;
}

double parseNumber(std::string_view text, const std::string& entry) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw std::logic_error("Shim card entry \"" + entry + "\" is not thickness-diameter");
    }
    return value;
}

// "0.20-22", "0.10-22x2", "0.20-22 (5x)"; an entry without a decimal thickness is a part.
void addCardEntry(const std::string& entry, std::vector<std::pair<double, double>>& shims) {
    const std::size_t dash = entry.find('-');
    if (dash == std::string::npos || entry.substr(0, dash).find('.') == std::string::npos) return;
    const double thickness = parseNumber(std::string_view(entry).substr(0, dash), entry);
    std::size_t end = entry.find_first_not_of("0123456789.", dash + 1);
    if (end == std::string::npos) end = entry.size();
    const double diameter =
        parseNumber(std::string_view(entry).substr(dash + 1, end - dash - 1), entry);
    int count = 1;
    const std::string rest = entry.substr(end);
    const std::size_t digit = rest.find_first_of("0123456789");
    if (digit != std::string::npos) count = rest[digit] - '0';
    for (int i = 0; i < count; ++i) shims.emplace_back(thickness, diameter);
}

std::vector<StackSpec> buildStacks() {
    std::vector<StackSpec> stacks;
    for (const CardColumn& column : card()) {
        StackSpec stack{column.name, {}, column.clamp, column.adjust, column.name[0] == 'D'};
        for (const std::string& entry : column.entries) addCardEntry(entry, stack.shims);
        stacks.push_back(std::move(stack));
    }
    return stacks;
}

struct Valve {
    double stiffness;      // N/m at the face-shim edge
    double preload;        // N
    double spread;         // N, width of the smoothed crack
    double faceArea;       // m²
    double portArea;       // m²
    double circumference;  // m, face shim: the length of the curtain
};

Valve makeValve(const StackSpec& stack, bool rebound, int click) {
    const PistonPorts& ports = stack.degressive ? kDegressivePiston : kLinearPiston;
    const double stiffness = stackStiffness(stack);
    const double closed = static_cast<double>(kHighSpeedClicks - 1);
    const double preload = ports.seatPreload * stiffness * stack.adjust * 1e-3 +
                           kAdjusterPreload * (closed - click) / closed;
    double face = 0;
    for (const auto& shim : stack.shims) face = std::max(face, shim.second);
    return {stiffness + kAdjusterRate,
            preload,
            kCrackSpread * preload + kCrackSpreadMin,
            rebound ? ports.faceArea / kReboundFaceDivisor : ports.faceArea,
            rebound ? ports.portArea / kReboundPortDivisor : ports.portArea,
            kPi * face * 1e-3};
}

// A smooth max(x, 0): a hyperbola with asymptotes 0 and x, rounded over about w.
double ramp(double x, double w) {
    return 0.5 * (x + std::sqrt(x * x + w * w));
}

struct FlowPoint {
    double force;     // N
    double velocity;  // m/s
};

// The shim stack's flow when the pressure drop across its curtain is curtainDrop (Pa).
FlowPoint stackFlow(const Valve& valve, double curtainDrop) {
    const double opening = ramp(curtainDrop * valve.faceArea - valve.preload, valve.spread) -
                           ramp(-valve.preload, valve.spread);
    const double lift = opening / valve.stiffness;
    const double flow =
        kDischarge * valve.circumference * lift * std::sqrt(2 * curtainDrop / kOilDensity);
    const double portSpeed = flow / (kDischarge * valve.portArea);
    const double portDrop = 0.5 * kOilDensity * portSpeed * portSpeed;
    return {(curtainDrop + portDrop) * kWorkingArea, flow / kWorkingArea};
}

// Bleed force F = linear v + quadratic v² of the reference damper.
struct Orifice {
    double linear;
    double quadratic;
    double force(double v) const { return linear * v + quadratic * v * v; }
    // The root of force(v) = F written without cancellation.
    double velocity(double F) const {
        return 2 * F / (linear + std::sqrt(linear * linear + 4 * quadratic * F));
    }
};

Orifice bleedOrifice(int click) {
    const double open = static_cast<double>(click) / (kLowSpeedClicks - 1);
    const double needle = kNeedleAreaClosed + (kNeedleAreaOpen - kNeedleAreaClosed) * open;
    const double d2 = kBleedDrillDiameter * kBleedDrillDiameter;
    const double laminar = 128 * kOilViscosity * kBleedDrillLength / (kPi * d2 * d2);  // Pa s/m³
    const double jet = kWorkingArea / (kDischarge * needle);
    return {laminar * kWorkingArea * kWorkingArea, 0.5 * kOilDensity * jet * jet * kWorkingArea};
}

// The argument at which the increasing function f reaches target, by bisection to the last bit.
template <class Function>
double solve(const Function& f, double target) {
    double lo = 0, hi = 1e5;
    while (f(hi) < target) {
        hi *= 2;
        if (hi > 1e12) throw std::logic_error("valving model: no pressure reaches the target");
    }
    for (int i = 0; i < 300; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        (f(mid) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// One reference curve: the valve in parallel with the reference bleed.
void referenceCurve(const Valve& valve, const Orifice& referenceBleed, std::vector<double>& vel,
                    std::vector<double>& force) {
    const auto forceAt = [&](double drop) { return stackFlow(valve, drop).force; };
    const auto velocityAt = [&](double drop) {
        const FlowPoint p = stackFlow(valve, drop);
        return p.velocity + referenceBleed.velocity(p.force);
    };
    const double reach = forceAt(solve(velocityAt, kCurveReach));
    const double top = kCurveForceStep * (std::floor(reach / kCurveForceStep) + 1);
    const double topVelocity = velocityAt(solve(forceAt, top));
    vel.assign(kCurveSamples, 0.0);
    force.assign(kCurveSamples, 0.0);
    for (int k = 1; k + 1 < kCurveSamples; ++k) {
        const double s = static_cast<double>(k) / (kCurveSamples - 1);
        vel[k] = topVelocity * (0.25 * s + 0.75 * s * s);
        force[k] = forceAt(solve(velocityAt, vel[k]));
    }
    vel.back() = topVelocity;
    force.back() = top;
}

Value recordArray(const std::vector<std::vector<double>>& records) {
    StructArray array{1, records.size(), {"data"}, {}};
    for (const auto& record : records) array.elements.push_back({Value(NumberMatrix::row(record))});
    return Value(std::move(array));
}

Value cellColumn(const model::CurveTable& table) {
    CellTable cells{table.size(), 1, {}};
    for (const auto& valve : table) cells.cells.push_back(recordArray(valve));
    return Value(std::move(cells));
}

}  // namespace

const std::vector<StackSpec>& shimStacks() {
    static const std::vector<StackSpec> stacks = buildStacks();
    return stacks;
}

double stackStiffness(const StackSpec& stack) {
    double face = 0;
    for (const auto& shim : stack.shims) face = std::max(face, shim.second);
    const double clampRadius = stack.clamp / 2e3;
    const double span = face / 2e3 - clampRadius;
    // Segment ends at each shim's reach; a segment is stiffened by every shim reaching past it.
    std::vector<double> ends;
    for (const auto& shim : stack.shims) ends.push_back(shim.second / 2e3 - clampRadius);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // Tip compliance of the strip: integral of (span - x)² / (sum of t³) over the segments.
    double compliance = 0, start = 0;
    for (double end : ends) {
        double cubes = 0;
        for (const auto& shim : stack.shims) {
            const double t = shim.first * 1e-3;
            if (shim.second / 2e3 - clampRadius >= end) cubes += t * t * t;
        }
        const double near = span - start, far = span - end;
        compliance += (near * near * near - far * far * far) / 3 / cubes;
        start = end;
    }
    const double width = kPlateFactor * kPi * face * 1e-3;
    compliance *= 12 * (1 - kPoisson * kPoisson) / (kYoungModulus * width);
    return 1 / compliance;
}

model::ValvingData generateValvingData() {
    model::ValvingData data;
    const Orifice referenceBleed = bleedOrifice(kReferenceBleedClick);
    double largest = 0;
    for (bool rebound : {false, true}) {
        model::CurveTable& vel = rebound ? data.rebvel : data.compvel;
        model::CurveTable& force = rebound ? data.rebforce : data.compforce;
        for (const StackSpec& stack : shimStacks()) {
            vel.emplace_back(kHighSpeedClicks);
            force.emplace_back(kHighSpeedClicks);
            for (int click = 0; click < kHighSpeedClicks; ++click) {
                referenceCurve(makeValve(stack, rebound, click), referenceBleed, vel.back()[click],
                               force.back()[click]);
                largest = std::max(largest, force.back()[click].back());
            }
        }
    }
    const double bleedTop =
        kBleedForceStep * (std::floor(kBleedMargin * largest / kBleedForceStep) + 1);
    for (int click = 0; click < kLowSpeedClicks; ++click) {
        const Orifice orifice = bleedOrifice(click);
        const double reach = orifice.velocity(bleedTop);
        std::vector<double> vel(kBleedSamples), force(kBleedSamples);
        for (int k = 0; k < kBleedSamples; ++k) {
            const double s = static_cast<double>(k) / (kBleedSamples - 1);
            vel[k] = reach * s * std::sqrt(s);
            force[k] = orifice.force(vel[k]);
        }
        data.bleedvel.push_back(std::move(vel));
        data.bleedforce.push_back(std::move(force));
    }
    return data;
}

model::ItemLists shippedItemLists() {
    model::ItemLists lists;
    for (const StackSpec& stack : shimStacks()) lists.compressionValves.push_back(stack.name);
    lists.reboundValves = lists.compressionValves;
    for (int i = 0; i < kHighSpeedClicks; ++i) lists.hsc.push_back(std::to_string(i));
    for (int i = 0; i < kLowSpeedClicks; ++i) lists.lsc.push_back(std::to_string(i));
    lists.lsr = lists.lsc;
    lists.hsr = lists.hsc;
    return lists;
}

datafile::NamedValues valvingVariables(const model::ValvingData& data) {
    return {{"compvel", cellColumn(data.compvel)},
            {"compforce", cellColumn(data.compforce)},
            {"rebvel", cellColumn(data.rebvel)},
            {"rebforce", cellColumn(data.rebforce)}};
}

datafile::NamedValues bleedVariables(const model::ValvingData& data) {
    return {{"bleedvel", recordArray(data.bleedvel)}, {"bleedforce", recordArray(data.bleedforce)}};
}

}  // namespace kelmodex::datagen
