// The "Car" window, built from the graphics model's ordinary controls. It reads and writes only
// its own figure; the main window and the chart it changes are named by the state.
#include "car/carwindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

#include "balance/forcebalance.h"
#include "files/carcorner.h"
#include "car/setupsheet.h"
#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "core/windows.h"
#include "files/carfile.h"
#include "files/damperfile.h"
#include "files/filedialog.h"
#include "model/curvenumbers.h"
#include "model/ride.h"
#include "model/units.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "plot/windowkit.h"
#include "synthesis/computecurve.h"
#include "synthesis/view.h"

namespace kelmodex::car {

namespace {

using plot::kit::label;
using plot::kit::box;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

using plot::kit::kLabel;
// Dark red used only for the status line's text, where the table's problems and errors caught by
// followChart are shown.
constexpr graphics::Color kProblem{0.6, 0, 0};
// The client area: with its frame and title bar it fits a 1366 x 768 screen.
constexpr double kWidth = 1180, kHeight = 660;
// Width of each of the four corner columns and the left edge of the first; corner k starts at
// kColumnLeft + k * kColumn, so the fourth (RR) starts at 12 + 3 * 292 = 888.
constexpr double kColumn = 292, kColumnLeft = 12;
// Vertical step between the table rows and between the balance rows; openCarWindow places row i at
// tableTop - kRowHeight * i.
constexpr double kRowHeight = 12.5;
// Column widths in shown characters for the padded text rows: the corner table's label column,
// each of its value cells, and the balance table's label column. The balance values use a fixed
// width of 11.
constexpr std::size_t kLabelChars = 30, kCellChars = 12, kBalanceLabelChars = 18;
// Highest curve number a corner can take: the Curve popup lists Curve 1 to Curve 14 after
// "(none)", and plotAllFour refuses to plot past it.
constexpr int kMaxCurves = 14;
// First popup item, so popup value 1 means no curve and value c + 1 means Curve c.
constexpr const char* kNoCurve = "(none)";
// An en dash shown in every cell of a corner that has no curve assigned.
constexpr const char* kDash = "\u2013";
// A monospaced font, so that the space padding from left and right lines the table's columns up.
const graphics::Font kRowFont{"courier", 8};

// ---- the controls ----

Control button(std::string tag, std::string text, Rect pos, std::string tooltip) {
    // Every push button of the window gets the same 8-point Arial font; only tag, text, position
    // and tooltip differ.
    Control c;
    c.style = ControlStyle::PushButton;
    c.tag = std::move(tag);
    c.string = std::move(text);
    c.position = pos;
    c.font = {"arial", 8};
    c.tooltip = std::move(tooltip);
    return c;
}

// carWindow is 0 when no Car window was made. The tag check keeps a figure that took the same
// number after the Car window closed from being treated as the Car window.
bool isOpen(const core::App& app) {
    const int n = app.state.carWindow;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kCarWindowTag;
}

// Looks the tag up in the Car window's figure only, and throws an Error naming the tag when it is
// absent, so callers never get a null control.
Control& control(core::App& app, const std::string& tag) {
    Control* c = app.gfx.findControl(app.state.carWindow, tag);
    if (!c) throw Error("The Car window has no control '" + tag + "'.");
    return *c;
}

// Corners are counted from 0 in code and from 1 in tags: tagOf("curve", 0) gives "curve1",
// tagOf("sprung", 3) gives "sprung4".
std::string tagOf(const char* what, std::size_t corner) {
    return what + std::to_string(corner + 1);
}

// Callers pass a corner index from 0 to 3, the same order as the table's LF, RF, LR, RR columns.
const char* cornerName(std::size_t corner) { return model::kCornerNames[corner]; }

// ---- texts ----

std::string format(const char* f, double v) {
    // Text longer than 63 bytes is cut off by snprintf; the formats used here ("%.6g", "%.4g",
    // "%.3f" and the like) stay far below that.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Counts characters as shown rather than bytes: UTF-8 continuation bytes (10xxxxxx) are skipped.
// "Body ζ" is 7 bytes but counts as 6, so rows holding ζ or ² still pad to the right width.
std::size_t shownLength(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads on the right to w shown characters; text already w or longer gets one trailing space so it
// never runs into the next column.
std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    if (n >= w) return s + " ";
    return s + std::string(w - n, ' ');
}
// Pads on the left to w shown characters, so numbers align on their right edge; over-long text
// gets one leading space instead.
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? " " + s : std::string(w - n, ' ') + s;
}

// Today's local date as YYYY-MM-DD, used to fill an empty car date. localtime_r is the POSIX form
// of localtime.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// ---- the corner boxes: SI in the car, the chart's units on screen ----

struct RideBox {
    // The tag stem; tagOf adds the corner number, and the label next to the box adds "Label" to
    // that.
    const char* tag;
    const char* name;  // as a message names the box
    // The QuarterCar member the box edits, always held in SI (kg or N/mm) whatever the chart's
    // units.
    double model::QuarterCar::*field;
    // Chooses between the mass conversion and the spring-rate conversion and units.
    bool mass;
};
// Each corner column gets one labelled box per entry, in this order, top to bottom.
constexpr std::array<RideBox, 4> kRideBoxes{{
    {"sprung", "Sprung mass", &model::QuarterCar::sprungMass, true},
    {"unsprung", "Unsprung mass", &model::QuarterCar::unsprungMass, true},
    {"spring", "Spring rate", &model::QuarterCar::springRate, false},
    {"tyre", "Tyre rate", &model::QuarterCar::tyreRate, false},
}};

// kg or N/mm to what the box shows, and back.
double shownFromSI(double si, bool mass, model::Units u) {
    // In SI units the box shows the car's value unchanged; otherwise masses are divided by
    // kilograms per pound and rates by N/mm per lbs/inch.
    if (model::isSI(u)) return si;
    return mass ? si / model::kKilogramsPerPound : si / model::kNewtonsPerMmPerLbsPerInch;
}
double siFromShown(double shown, bool mass, model::Units u) {
    // The exact inverse of shownFromSI, so a value typed in pounds or lbs/inch is stored back in
    // kg or N/mm.
    if (model::isSI(u)) return shown;
    return mass ? shown * model::kKilogramsPerPound : shown * model::kNewtonsPerMmPerLbsPerInch;
}
std::string unitOf(bool mass, model::Units u) {
    // The unit names here appear in each box's label and in the error message for bad input, so
    // they must match the conversion above.
    if (model::isSI(u)) return mass ? "kg" : "N/mm";
    return mass ? "lb" : "lbs/inch";
}
std::string boxText(double si, bool mass, model::Units u) {
    // Six significant digits. typedRideBox compares typed text with this same text, so a box
    // confirmed without editing leaves the stored value unrounded.
    return format("%.6g", shownFromSI(si, mass, u));
}

// ---- the corners' numbers ----

struct CornerNumbers {
    // The chart curve number taken from chartCurve, kept only when onChart accepts it.
    int curve = 0;  // 0: none assigned
    // Empty when the two-slope fit threw; fitWhy then holds the message.
    std::optional<model::TwoSlopeFit> compression, rebound;
    std::string fitWhy;
    // Empty when the ride model threw; rideWhy then holds the message.
    std::optional<model::RideNumbers> ride;
    std::string rideWhy;
};

// A curve counts as on the chart when it is below the next free curve number (counter), has a
// plotdata record, and that record is not empty. Curve 0 and negatives never pass.
bool onChart(const core::State& s, int curve) {
    return curve >= 1 && curve < static_cast<int>(s.counter) &&
           static_cast<std::size_t>(curve) <= s.plotdata.size() &&
           !s.plotdata[static_cast<std::size_t>(curve - 1)].isEmpty();
}

// Curve `curve`'s two branches as the chart draws them in the units asked for.
std::pair<plot::ChartBranch, plot::ChartBranch> branchesOf(const core::State& s, int curve, bool si) {
    // A branch that is not found stays default-constructed, with empty vectors; the fit below then
    // throws and the corner shows n/a.
    std::pair<plot::ChartBranch, plot::ChartBranch> out;
    // Walks every branch the chart would draw and moves out the two belonging to this curve; a
    // branch named other than "compression" is taken as rebound.
    for (plot::ChartBranch& b : plot::chartBranches(s, s, si)) {
        if (b.overlay != curve) continue;
        (b.branch == "compression" ? out.first : out.second) = std::move(b);
    }
    return out;
}

// Absolute values, so both branches, whatever their sign on the chart, are fitted as positive
// velocity and force.
std::vector<double> magnitudes(const std::vector<double>& v) {
    std::vector<double> out(v.size());
    std::transform(v.begin(), v.end(), out.begin(), [](double x) { return std::abs(x); });
    return out;
}

std::string messageOf(const std::exception& e) { return e.what(); }

// Works out the two-slope fits in the chart's units and the ride numbers in SI for one corner's
// assigned curve. The two are worked out apart, so a failing fit still leaves the ride numbers and
// the other way round. Returns curve 0 and nothing else when the corner has no curve on the chart.
CornerNumbers cornerNumbers(core::App& app, std::size_t corner) {
    const core::State& s = app.state;
    CornerNumbers out;
    const int curve = s.chartCurve[corner];
    if (!onChart(s, curve)) return out;
    out.curve = curve;
    const bool si = model::isSI(core::unitsOf(app.gfx));
    // Over the Curve numbers window's range: the chart's velocity limit.
    const std::optional<double> vmax = core::numberInBox(app.gfx, core::kMainWindow, "xmax");
    // A missing, zero or negative velocity limit falls back to the model's default range end for
    // these units.
    const double end = vmax && *vmax > 0 ? *vmax : model::defaultRangeEnd(si);
    const auto [comp, reb] = branchesOf(s, curve, si);
    try {
        const std::string name = "Curve " + std::to_string(curve);
        const std::string unit = si ? "m/s" : "inches/s";
        const std::vector<double> cv = magnitudes(comp.velocity), cf = magnitudes(comp.force);
        const std::vector<double> rv = magnitudes(reb.velocity), rf = magnitudes(reb.force);
        // The fit carries the curve's name, branch and velocity unit, which can show up in its
        // error message.
        out.compression = model::fitTwoSlopes({cv, cf, name, "compression", unit}, end);
        out.rebound = model::fitTwoSlopes({rv, rf, name, "rebound", unit}, end);
    } catch (const std::exception& e) {
        // If compression fitted but rebound threw, both are dropped, so a corner shows either both
        // fits or neither.
        out.compression.reset();
        out.rebound.reset();
        out.fitWhy = messageOf(e);
    }
    // The ride model takes the curve in SI, velocities as drawn (>= 0), forces as drawn.
    const auto [csi, rsi] = branchesOf(s, curve, true);
    try {
        // Only velocities are made positive here; forces keep the sign they are drawn with.
        const model::CurveBranch c{magnitudes(csi.velocity), csi.force};
        const model::CurveBranch r{magnitudes(rsi.velocity), rsi.force};
        // Uses the corner's quarter-car data with the model's default ride frequencies and a
        // default kerb.
        out.ride = model::rideNumbers(s.car.corners[corner].ride, c, r,
                                      model::defaultRideFrequencies(), model::Kerb{});
    } catch (const std::exception& e) {
        out.rideWhy = messageOf(e);
    }
    return out;
}

// Empty speeds with a non-empty why means there is no balance; otherwise each share vector has one
// entry per speed.
struct Balance {
    std::vector<double> speeds;  // the chart's units
    // Front share (%) at each speed: LHT compression, LHT rebound, RHT compression, RHT rebound.
    std::array<std::vector<double>, 4> shares;
    std::string why;  // why there is no balance
};

// The balance per turn of the four assigned curves (LF, RF, LR, RR as assigned, whatever the
// order or number of the curves on the chart).
Balance cornerBalance(core::App& app) {
    const core::State& s = app.state;
    Balance out;
    std::vector<core::OverlayRecord> curves;
    std::string missing;
    for (std::size_t c = 0; c < 4; ++c) {
        if (!onChart(s, s.chartCurve[c])) {
            // Builds a comma-separated list, e.g. "LF, RR" when two corners lack a curve.
            missing += (missing.empty() ? "" : ", ") + std::string(cornerName(c));
            continue;
        }
        curves.push_back(s.plotdata[static_cast<std::size_t>(s.chartCurve[c] - 1)]);
    }
    if (!missing.empty()) {
        // The reason stands in the balance table in place of its four rows.
        out.why = "Balance: assign a chart curve to " + missing + " (or Plot all four).";
        return out;
    }
    const model::Units units = core::unitsOf(app.gfx);
    try {
        const model::BalanceShares b = balance::forceBalance(curves, units);
        // The balance is read at the model's default speeds, not at every point forceBalance
        // returns.
        const std::vector<double> wanted = model::defaultVelocities(model::isSI(units));
        for (double v : wanted) {
            // An empty velocity grid yields no speeds and no rows but no reason either.
            if (b.x.empty()) break;
            // Picks the grid point nearest to the wanted speed, the first one on a tie: with x =
            // {0.1, 0.2, 0.3} and v = 0.26 it is k = 2, and 0.3 is shown as the speed.
            std::size_t k = 0;
            for (std::size_t i = 0; i < b.x.size(); ++i) {
                if (std::abs(b.x[i] - v) < std::abs(b.x[k] - v)) k = i;
            }
            out.speeds.push_back(b.x[k]);
            const auto at = [k](const std::vector<double>& share) {
                // A share vector shorter than the grid gives NaN, which number shows as "n/a".
                return k < share.size() ? share[k] : std::nan("");
            };
            out.shares[0].push_back(at(b.CompBalanceLHT));
            out.shares[1].push_back(at(b.RebBalanceLHT));
            out.shares[2].push_back(at(b.CompBalanceRHT));
            out.shares[3].push_back(at(b.RebBalanceRHT));
        }
    } catch (const std::exception& e) {
        // An error from forceBalance becomes the table's reason rather than reaching the caller.
        out.why = "Balance: " + messageOf(e);
    }
    return out;
}

// Row names in the same order as Balance::shares.
constexpr std::array<const char*, 4> kBalanceNames{"LHT compression", "LHT rebound",
                                                   "RHT compression", "RHT rebound"};

// ---- the table ----

using Cells = std::vector<std::vector<std::string>>;

// The table in cells, shared by the window's text rows, the clipboard copy, the CSV file and
// carTable.
struct Table {
    Cells corners;  // heading row first
    Cells balance;  // heading row first; one row saying why when there is none
    // Each corner's fit and ride messages run together, each prefixed with the corner's name;
    // shown in the status line.
    std::string problems;
};

// NaN and infinities show as "n/a"; values within 1e-12 of zero show as 0, so "%.4g" never prints
// "-0" or "1e-15".
std::string number(double v, const char* f = "%.4g") {
    if (!std::isfinite(v)) return "n/a";
    return format(f, std::abs(v) < 1e-12 ? 0 : v);
}

// Gathers all four corners' numbers, then lays them out one row per quantity with a column per
// corner. The heading units follow the chart: in SI the damping coefficient is "N/(m/s)",
// otherwise "lbs/(in/s)". The balance table follows; its header gets one column per chosen speed
// even when a reason replaces the rows.
Table buildTable(core::App& app) {
    Table t;
    const model::Units u = core::unitsOf(app.gfx);
    const bool si = model::isSI(u);
    const std::string v = si ? "m/s" : "in/s", f = si ? "N" : "lbs";
    const std::string c = f + "/(" + v + ")";
    std::array<CornerNumbers, 4> n;
    for (std::size_t k = 0; k < 4; ++k) {
        n[k] = cornerNumbers(app, k);
        if (!n[k].fitWhy.empty()) t.problems += std::string(cornerName(k)) + ": " + n[k].fitWhy + " ";
        if (!n[k].rideWhy.empty()) t.problems += std::string(cornerName(k)) + ": " + n[k].rideWhy + " ";
    }
    t.corners.push_back({"Corner", "LF", "RF", "LR", "RR"});
    // Adds one table row: a name cell, then one cell per corner from value, or a dash for a corner
    // with no curve.
    const auto row = [&](const std::string& name, auto value) {
        std::vector<std::string> r{name};
        for (std::size_t k = 0; k < 4; ++k) r.push_back(n[k].curve == 0 ? kDash : value(n[k]));
        t.corners.push_back(std::move(r));
    };
    row("Curve", [](const CornerNumbers& x) { return std::to_string(x.curve); });
    // Makes a cell function that reads one TwoSlopeFit member from the compression or rebound fit,
    // showing "n/a" when that fit is missing.
    const auto fit = [](bool comp, double model::TwoSlopeFit::*field) {
        return [comp, field](const CornerNumbers& x) {
            const auto& b = comp ? x.compression : x.rebound;
            return b ? number((*b).*field) : std::string("n/a");
        };
    };
    row("Comp c low-speed " + c, fit(true, &model::TwoSlopeFit::lowSpeed));
    row("Comp c high-speed " + c, fit(true, &model::TwoSlopeFit::highSpeed));
    row("Comp knee " + v, fit(true, &model::TwoSlopeFit::kneeVelocity));
    row("Reb c low-speed " + c, fit(false, &model::TwoSlopeFit::lowSpeed));
    row("Reb c high-speed " + c, fit(false, &model::TwoSlopeFit::highSpeed));
    row("Reb knee " + v, fit(false, &model::TwoSlopeFit::kneeVelocity));
    // Wraps a RideNumbers reader so that a corner whose ride model failed shows "n/a".
    const auto ride = [](auto value) {
        return [value](const CornerNumbers& x) {
            return x.ride ? value(*x.ride) : std::string("n/a");
        };
    };
    row("Damping c N s/m", ride([](const model::RideNumbers& r) { return number(r.damping); }));
    // Body or wheel mode, frequency or damping ratio. An overdamped result replaces all four cells
    // with "overdamped". Frequencies get 3 significant digits, damping ratios 3 decimals.
    const auto mode = [&](bool body, bool frequency) {
        return ride([body, frequency](const model::RideNumbers& r) {
            if (r.modes.overdamped) return std::string("overdamped");
            const double x = body ? (frequency ? r.modes.bodyFrequency : r.modes.bodyDamping)
                                  : (frequency ? r.modes.wheelFrequency : r.modes.wheelDamping);
            return number(x, frequency ? "%.3g" : "%.3f");
        });
    };
    row("Body f Hz", mode(true, true));
    row("Body \u03b6", mode(true, false));
    row("Wheel f Hz", mode(false, true));
    row("Wheel \u03b6", mode(false, false));
    // Reads one KerbStrike member from the ride numbers; these rows keep SI units whatever the
    // chart shows.
    const auto kerb = [&](double model::KerbStrike::*field) {
        return ride([field](const model::RideNumbers& r) { return number(r.kerb.*field); });
    };
    row("Kerb peak body acc m/s\u00b2", kerb(&model::KerbStrike::peakBodyAcceleration));
    row("Kerb min tyre load %", kerb(&model::KerbStrike::minTyreLoad));
    row("Kerb max compression mm", kerb(&model::KerbStrike::maxCompression));
    row("Kerb peak comp vel m/s", kerb(&model::KerbStrike::peakCompressionVelocity));
    row("Kerb peak reb vel m/s", kerb(&model::KerbStrike::peakReboundVelocity));

    // Reaching this point means the four corners have been done; the balance follows in its own
    // table.
    const Balance b = cornerBalance(app);
    std::vector<std::string> head{"Front share % at"};
    for (double x : b.speeds) head.push_back(number(x) + " " + v);
    t.balance.push_back(std::move(head));
    if (!b.why.empty()) {
        // A single-cell row; refresh shows such a row unpadded.
        t.balance.push_back({b.why});
        return t;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<std::string> r{kBalanceNames[k]};
        for (double x : b.shares[k]) r.push_back(number(x, "%.1f"));
        t.balance.push_back(std::move(r));
    }
    return t;
}

// With tabs the cell goes out as it is. With commas a cell holding a comma, quote or newline is
// wrapped in quotes and its quotes doubled: a"b becomes "a""b".
std::string quoted(const std::string& cell, char sep) {
    if (sep == '\t') return cell;
    if (cell.find_first_of(",\"\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One line per row, cells joined by sep with no separator before the first.
std::string cellsText(const Cells& cells, char sep) {
    std::string out;
    for (const auto& r : cells) {
        for (std::size_t i = 0; i < r.size(); ++i) out += (i ? std::string(1, sep) : "") + quoted(r[i], sep);
        out += "\n";
    }
    return out;
}

std::string tableText(const Table& t, char sep) {
    // The corner table and the balance table with a blank line between them.
    return cellsText(t.corners, sep) + "\n" + cellsText(t.balance, sep);
}

// ---- keeping the window up to date ----

std::string choiceText(const core::Choice& c) {
    // A choice that is absent or has empty text is shown as "?".
    return c.present && !c.text.empty() ? c.text : "?";
}

// Fills corner k's column from the car. Summary lines, ride boxes in the chart's units with unit
// labels, note, and the Curve popup.
void showCorner(core::App& app, std::size_t k, model::Units u) {
    const core::CarCorner& corner = app.state.car.corners[k];
    const std::array<std::string, 3> lines = setupSummary(corner);
    // The '%' is replaced by the 1-based corner number, e.g. "summary2b" for corner 1, matching
    // the tags openCarWindow gives.
    const char* parts[3] = {"summary%a", "summary%b", "summary%c"};
    for (std::size_t i = 0; i < 3; ++i) {
        std::string tag = parts[i];
        tag.replace(tag.find('%'), 1, std::to_string(k + 1));
        control(app, tag).string = lines[i];
    }
    for (const RideBox& b : kRideBoxes) {
        control(app, tagOf(b.tag, k)).string = boxText(corner.ride.*b.field, b.mass, u);
        control(app, tagOf(b.tag, k) + "Label").string =
            std::string(b.name) + " (" + unitOf(b.mass, u) + "):";
    }
    control(app, tagOf("cornernote", k)).string = corner.note;
    const int curve = app.state.chartCurve[k];
    // Popup item curve + 1 is "Curve curve"; no curve or one above kMaxCurves selects item 1,
    // "(none)".
    control(app, tagOf("curve", k)).value = curve >= 1 && curve <= kMaxCurves ? curve + 1 : 1;
}

// Rewrites every text of the Car window from the car and a newly built table. Every change to the
// car, the corners' curves or the chart's units needs this call, or the window shows stale values.
// Any missing control makes it throw, part way through.
void refresh(core::App& app) {
    const model::Units u = core::unitsOf(app.gfx);
    const core::Car& car = app.state.car;
    control(app, "name").string = car.name;
    control(app, "date").string = car.date;
    control(app, "track").string = car.track;
    control(app, "session").string = car.session;
    control(app, "note").string = car.note;
    for (std::size_t k = 0; k < 4; ++k) showCorner(app, k, u);

    const Table t = buildTable(app);
    std::string header;
    for (std::size_t i = 0; i < t.corners.front().size(); ++i) {
        // The label column of the header stays blank; the corner names are right-aligned over
        // their cells.
        header += i == 0 ? left("", kLabelChars) : right(t.corners.front()[i], kCellChars);
    }
    control(app, "tableheader").string = header;
    // Row i shows t.corners[i], since row 0 is the heading above; rows beyond the table are
    // emptied so no stale text stays.
    for (int i = 1; i <= kTableRows; ++i) {
        Control& r = control(app, "tablerow" + std::to_string(i));
        const std::size_t k = static_cast<std::size_t>(i);
        if (k >= t.corners.size()) {
            r.string.clear();
            continue;
        }
        std::string text = left(t.corners[k][0], kLabelChars);
        for (std::size_t j = 1; j < t.corners[k].size(); ++j) text += right(t.corners[k][j], kCellChars);
        r.string = text;
    }
    // The balance header and rows use the narrower label width and 11-character value cells.
    std::string bh = left(t.balance.front()[0], kBalanceLabelChars);
    for (std::size_t j = 1; j < t.balance.front().size(); ++j) bh += right(t.balance.front()[j], 11);
    control(app, "balanceheader").string = bh;
    for (int i = 1; i <= 5; ++i) {
        Control& r = control(app, "balancerow" + std::to_string(i));
        const std::size_t k = static_cast<std::size_t>(i);
        if (k >= t.balance.size()) {
            r.string.clear();
            continue;
        }
        // The reason row is shown as it is, so a long message is not padded out.
        std::string text = t.balance[k].size() == 1 ? t.balance[k][0]
                                                    : left(t.balance[k][0], kBalanceLabelChars);
        for (std::size_t j = 1; j < t.balance[k].size(); ++j) text += right(t.balance[k][j], 11);
        r.string = text;
    }
    // Empty when every corner's numbers worked out, which clears the line of an earlier problem.
    control(app, "status").string = t.problems;
    app.gfx.touch(app.state.carWindow);
}

// ---- the controls' work ----

// A detail box: free text, taken as typed.
void typedDetail(core::App& app, std::string core::Car::*field, const char* tag) {
    // Stored exactly as typed, with no trimming or checks, and the window is not refreshed since
    // nothing shown depends on these texts.
    app.state.car.*field = control(app, tag).string;
    app.state.hasCar = true;
}

// Handles an edit of one ride box. Unchanged text is ignored. Text that is not a positive finite
// number, or whose SI value is not finite, puts the old value back in the box and throws. A good
// value is stored in SI, and the window is refreshed so the ride numbers follow it.
void typedRideBox(core::App& app, std::size_t k, const RideBox& b) {
    const model::Units u = core::unitsOf(app.gfx);
    core::CarCorner& corner = app.state.car.corners[k];
    Control& c = control(app, tagOf(b.tag, k));
    const std::string typed = c.string;
    const std::string shown = boxText(corner.ride.*b.field, b.mass, u);
    // The box as shown, confirmed again: the car keeps its exact value.
    if (typed == shown) return;
    const std::optional<double> v = text::toNumber(typed);
    // 0 only stands in when parsing failed, and the check below rejects that case anyway.
    const double si = v ? siFromShown(*v, b.mass, u) : 0;
    if (!v || !std::isfinite(*v) || *v <= 0 || !std::isfinite(si)) {
        // The box is restored before the throw, so the window never keeps an invalid entry after
        // the message.
        c.string = shown;
        app.gfx.touch(app.state.carWindow);
        throw Error(std::string(cornerName(k)) + " " + b.name + ": '" + typed +
                    "' is not a positive number; type the " + b.name + " in " + unitOf(b.mass, u) +
                    ".");
    }
    corner.ride.*b.field = si;
    app.state.hasCar = true;
    refresh(app);
}

void typedCornerNote(core::App& app, std::size_t k) {
    // Free text like typedDetail: stored as typed, without a refresh.
    app.state.car.corners[k].note = control(app, tagOf("cornernote", k)).string;
    app.state.hasCar = true;
}

// Popup value v means curve v - 1, and 0 means none. A curve not on the chart is refused, and the
// popup goes back to the corner's previous curve before the throw.
void choseCurve(core::App& app, std::size_t k) {
    Control& p = control(app, tagOf("curve", k));
    const int chosen = static_cast<int>(p.value) - 1;
    if (chosen != 0 && !onChart(app.state, chosen)) {
        const int was = app.state.chartCurve[k];
        p.value = was >= 1 && was <= kMaxCurves ? was + 1 : 1;
        app.gfx.touch(app.state.carWindow);
        throw Error("Curve " + std::to_string(chosen) + " is not on the chart, so the " +
                    cornerName(k) + " corner cannot take it: choose a curve the chart shows, or "
                    "Plot all four.");
    }
    // A popup value of 0, e.g. nothing selected, gives -1 here and is stored as no curve.
    app.state.chartCurve[k] = chosen < 0 ? 0 : chosen;
    refresh(app);
}

// Turns work into a control callback. The App is held by pointer, and runGuarded reports any
// exception instead of letting it out. The isOpen check makes a callback of a closed Car window do
// nothing.
std::function<void()> guarded(core::App& app, std::function<void(core::App&)> work) {
    core::App* a = &app;
    return [a, work] {
        // work is taken by reference, which holds only while runGuarded runs the lambda inside
        // this call.
        core::runGuarded(*a, [a, &work] {
            if (isOpen(*a)) work(*a);
        });
    };
}

// The parts of a set-up a corner keeps, laid over the main window's set-up (its units, limit
// boxes and ticks).
core::Setup cornerSetup(const core::Setup& main, const core::Setup& corner) {
    // Starts from the main window's whole set-up and copies over the valves, adjusters, piston,
    // shafts and motion ratio only.
    core::Setup s = main;
    s.compressionValve = corner.compressionValve;
    s.reboundValve = corner.reboundValve;
    s.lsc = corner.lsc;
    s.hsc = corner.hsc;
    s.lsr = corner.lsr;
    s.hsr = corner.hsr;
    s.piston = corner.piston;
    s.internalShaft = corner.internalShaft;
    s.externalShaft = corner.externalShaft;
    s.motionRatio = corner.motionRatio;
    return s;
}

// "2  Comp: D21 ..." -> "2 LF  Comp: D21 ...": the corner's name after the curve's number.
std::string withCorner(const std::string& id, std::size_t corner) {
    // Counts the leading digits: "2  Comp: D21" has 1, giving "2 LF  Comp: D21". An id with no
    // leading number gets the name in front with no space, e.g. "LFxyz".
    std::size_t digits = 0;
    while (digits < id.size() && std::isdigit(static_cast<unsigned char>(id[digits]))) ++digits;
    return id.substr(0, digits) + (digits ? " " : "") + cornerName(corner) + id.substr(digits);
}

// Adds the extension to a name typed without one. The dialog asked about the name typed; a file
// under the name with the extension added is asked about here. False: the user keeps the file.
bool withExtension(core::App& app, std::filesystem::path& file, const char* extension,
                   const std::string& title) {
    // A name that already has any extension is left alone; the dialog has already asked about
    // replacing it.
    if (file.has_extension()) return true;
    file += extension;
    std::error_code ec;
    // A failed existence check (ec set) counts as no file and goes ahead without asking.
    if (!std::filesystem::exists(file, ec)) return true;
    const std::optional<std::size_t> answer = app.services->askChoice(
        title, "The file '" + file.string() + "' exists. Replace it?", {"Replace", "Cancel"});
    // Only "Replace" (index 0) goes ahead; "Cancel" or a closed dialog (nullopt) keeps the file.
    return answer == std::size_t{0};
}

}  // namespace

// Three summary lines: compression valve with LSC/HSC, rebound valve with LSR/HSR, then piston,
// inner/outer shaft and motion ratio. Any missing or empty value shows as "?".
std::array<std::string, 3> setupSummary(const core::CarCorner& corner) {
    const core::Setup& s = corner.setup;
    const auto text = [](const std::optional<std::string>& t) {
        return t && !t->empty() ? *t : std::string("?");
    };
    return {"C: " + choiceText(s.compressionValve) + "  LSC " + choiceText(s.lsc) + "  HSC " +
                choiceText(s.hsc),
            "R: " + choiceText(s.reboundValve) + "  LSR " + choiceText(s.lsr) + "  HSR " +
                choiceText(s.hsr),
            "Piston " + text(s.piston) + "  shaft " + text(s.internalShaft) + "/" +
                text(s.externalShaft) + "  MR " + text(s.motionRatio)};
}

// Lets the user pick a car file and reads it against the main window's item lists. Any read or
// check error throws before the state changes, and a cancelled dialog does nothing.
void loadCar(core::App& app) {
    const std::optional<std::filesystem::path> file =
        files::chooseFileToOpen(app, "*.json", "Load car");
    if (!file) return;
    // Read and checked whole before anything changes.
    core::Car car = files::readCarFile(file->string(), files::mainWindowItemLists(app.gfx));
    core::CarState& s = app.state;
    // The car's set-up history comes first; this session's set-ups that it lacks follow.
    std::vector<core::SetupHistoryEntry> history = car.history;
    // A session entry is skipped when the car already has one with the same time and
    // identification line.
    for (const core::SetupHistoryEntry& e : app.state.history) {
        if (std::none_of(history.begin(), history.end(), [&e](const core::SetupHistoryEntry& h) {
                return h.time == e.time && h.idLine == e.idLine;
            })) {
            history.push_back(e);
        }
    }
    app.state.history = std::move(history);
    // The history position goes just past the last entry.
    app.state.historyPosition = app.state.history.size();
    s.car = std::move(car);
    s.hasCar = true;
    // The loaded car replaces the current one, and the file name is kept for later.
    s.carFile = file->string();
    // The curves on the chart belong to the car before: no corner keeps one.
    s.chartCurve = {0, 0, 0, 0};
    if (isOpen(app)) refresh(app);
}

// A cancelled dialog or a refused replace returns with nothing written. The session's set-up
// history is copied into the car before writing, so it is saved with it.
void saveCar(core::App& app) {
    std::optional<std::filesystem::path> file = files::chooseFileToSave(app, "*.json", "Save car");
    if (!file) return;
    if (!withExtension(app, *file, ".json", "Save car")) return;
    app.state.car.history = app.state.history;  // the set-ups plotted go with the car
    files::writeCarFile(file->string(), app.state.car);
    app.state.hasCar = true;
    app.state.carFile = file->string();
}

// Plots the four corners' set-ups as four new curves and assigns each corner its curve. Limits and
// all four set-ups are checked first. If storing fails part way, the overlay and damper parts of
// the state are put back as they were, so either all four are plotted or none.
void plotAllFour(core::App& app) {
    core::State& s = app.state;
    // counter is the next curve number, so the new curves are first to first + 3. With counter 11
    // they are 11 to 14 and fit; with counter 12 the fourth would be 15, and the message says the
    // chart holds 11 of 14.
    const int first = static_cast<int>(s.counter);
    if (first + 3 > kMaxCurves) {
        throw Error("Plot all four needs four free curves, and the chart holds " +
                    std::to_string(first - 1) + " of " + std::to_string(kMaxCurves) +
                    ": clear the chart (Clear) and plot all four again. Nothing was plotted.");
    }
    // Everything is checked before anything is stored or drawn.
    const plot::ChartLimits limits =
        plot::checkedLimits(app.setup.xmin, app.setup.xmax, app.setup.ymin, app.setup.ymax);
    std::array<core::Setup, 4> setups;
    for (std::size_t k = 0; k < 4; ++k) {
        // Each corner uses the main window's units, limits and ticks with its own damper parts.
        setups[k] = cornerSetup(app.setup, s.car.corners[k].setup);
        try {
            synthesis::checkedDamper(setups[k]);
        } catch (const std::exception& e) {
            throw Error(std::string("The ") + cornerName(k) + " corner's set-up cannot be plotted: " +
                        e.what() + " Nothing was plotted.");
        }
    }
    // Copies of the state's Overlays and DamperConfig parts, taken before anything is stored; they
    // are assigned back through the same base-class references on failure.
    const core::Overlays overlays = s;
    const core::DamperConfig config = s;
    std::array<int, 4> slots{};
    for (std::size_t k = 0; k < 4; ++k) {
        try {
            const std::optional<double> slot = synthesis::storeCurve(app, setups[k]);
            if (!slot) throw Error("no free curve slot");
            slots[k] = static_cast<int>(*slot);
        } catch (const std::exception& e) {
            static_cast<core::Overlays&>(s) = overlays;
            static_cast<core::DamperConfig&>(s) = config;
            throw Error(std::string("The ") + cornerName(k) + " corner's set-up cannot be plotted: " +
                        e.what() + " Nothing was plotted.");
        }
    }
    // Each curve's identification line names its corner, after the curve's number.
    for (std::size_t k = 0; k < 4; ++k) {
        // Slots are 1-based curve numbers; plotdata is 0-based.
        core::OverlayRecord& r = s.plotdata[static_cast<std::size_t>(slots[k] - 1)];
        r.curveID1 = withCorner(r.curveID1, k);
        s.chartCurve[k] = slots[k];
    }
    // The state's current identification line becomes that of the last curve plotted, RR's.
    s.curveID1 = s.plotdata[static_cast<std::size_t>(slots[3] - 1)].curveID1;
    // The chart is redrawn with the checked limits, then the held curves, and the main window is
    // selected again.
    plot::redrawChart(app, plot::checkRedraw(app.setup, limits, s.counter, s));
    plot::heldCurveRedraw(app, limits, app.setup.holdImport, app.setup.holdRoehrig);
    app.gfx.selectFigure(core::kMainWindow);
}

// Corner k takes the main window's damper set-up but keeps its own ride data and note. at() throws
// std::out_of_range for k above 3.
void cornerFromMainWindow(core::App& app, std::size_t k) {
    core::CarCorner& corner = app.state.car.corners.at(k);
    core::CarCorner next = files::cornerFromSetup(app.setup);
    next.ride = corner.ride;
    next.note = corner.note;
    corner = std::move(next);
    app.state.hasCar = true;
    if (isOpen(app)) refresh(app);
}

void cornerToMainWindow(core::App& app, std::size_t k) {
    // Hands the corner to files::applyCorner, which puts it into the main window; the Car window
    // is not refreshed here.
    files::applyCorner(app, app.state.car.corners.at(k));
}

// Asks for a .mat file name, adding the extension when missing and asking before replacing an
// existing file, then writes the corner as a damper file.
void exportCorner(core::App& app, std::size_t k) {
    const core::CarCorner& corner = app.state.car.corners.at(k);
    std::optional<std::filesystem::path> file = files::chooseFileToSave(
        app, "*.mat", std::string("Export the ") + cornerName(k) + " corner as a damper file");
    if (!file) return;
    if (!withExtension(app, *file, ".mat", "Export")) return;
    files::writeCornerDamperFile(app, file->string(), corner);
}

// The corner table, an empty row, then the balance table, as rows of cells.
std::vector<std::vector<std::string>> carTable(core::App& app) {
    Table t = buildTable(app);
    Cells out = std::move(t.corners);
    out.emplace_back();
    for (auto& r : t.balance) out.push_back(std::move(r));
    return out;
}

// Tab-separated text for the clipboard; it throws when the Car window is not open.
std::string carTableText(core::App& app) {
    if (!isOpen(app)) throw Error("The Car window is not open.");
    return tableText(buildTable(app), '\t');
}

// Raises and refreshes an open Car window, else builds it. Controls are laid out from the top
// down, with y falling, and every callback goes through guarded. The closing refresh fills every
// text. Returns the figure number, which is also stored in state.carWindow.
int openCarWindow(core::App& app) {
    graphics::Graphics& g = app.gfx;
    if (isOpen(app)) {
        g.raiseFigure(app.state.carWindow);
        refresh(app);
        return app.state.carWindow;
    }
    // A new, empty car gets today's date; a loaded car or a typed date is kept.
    if (!app.state.hasCar && app.state.car.date.empty()) app.state.car.date = today();
    graphics::Figure& f = plot::kit::newToolWindow(app, "Car", kCarWindowTag, kWidth, kHeight);
    const int n = f.number;
    // Stored before any control is added, since guarded callbacks and control() find the window
    // through it.
    app.state.carWindow = n;
    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };

    // The car's buttons.
    double y = kHeight - 34;
    // Wraps a plain function that takes the App as a guarded callback.
    const auto action = [&app](void (*work)(core::App&)) {
        return guarded(app, [work](core::App& a) { work(a); });
    };
    Control load = button("loadcar", "Load car\u2026", {12, y, 100, 24}, "Open a car file (*.json)");
    load.onClick = action(loadCar);
    add(load);
    Control save = button("savecar", "Save car\u2026", {118, y, 100, 24},
                          "Save the car and its four corners as a car file (*.json)");
    save.onClick = action(saveCar);
    add(save);
    Control plotall = button("plotall", "Plot all four", {232, y, 110, 24},
                             "Plot each corner's set-up on the chart, labelled with its corner");
    // Plot all four goes through runHandler as well as the guard.
    plotall.onClick = guarded(app, [](core::App& a) { core::runHandler(a, plotAllFour); });
    add(plotall);
    Control sheet = button("sheet", "Set-up sheet\u2026", {348, y, 110, 24},
                           "Print the set-up sheet: the car, its corners, curves and numbers");
    sheet.onClick = action(printSetupSheet);
    add(sheet);
    Control copy = button("copytable", "Copy table", {924, y, 110, 24},
                          "Copy the corners' numbers and the balance to the clipboard");
    copy.onClick = guarded(app, [](core::App& a) { a.services->copyText(carTableText(a)); });
    add(copy);
    Control csv = button("savecsv", "Save as CSV\u2026", {1040, y, 128, 24},
                         "Save the corners' numbers and the balance as a CSV file");
    csv.onClick = guarded(app, [](core::App& a) {
        // The CSV text uses commas, with the quoting from quoted.
        plot::saveTableCsv(a, tableText(buildTable(a), ','), "The car table");
    });
    add(csv);

    // The car's details.
    y -= 32;
    struct Detail {
        const char* tag;
        const char* name;
        std::string core::Car::*field;
        double x, labelWidth, width;
    };
    const std::array<Detail, 4> details{{{"name", "Name:", &core::Car::name, 12, 42, 260},
                                         {"date", "Date:", &core::Car::date, 330, 36, 100},
                                         {"track", "Track:", &core::Car::track, 480, 42, 260},
                                         {"session", "Session:", &core::Car::session, 796, 54, 200}}};
    for (const Detail& d : details) {
        add(label(d.name, {d.x, y, d.labelWidth, 20}));
        // The box's tag is also the name used in its tooltip, e.g. "The car's track".
        Control b = box(d.tag, {d.x + d.labelWidth, y, d.width, 22},
                        std::string("The car's ") + d.tag);
        // Copied out of the loop's Detail so the callback does not hold a reference to the loop
        // variable.
        const auto field = d.field;
        const std::string tag = d.tag;
        b.onClick = guarded(app, [field, tag](core::App& a) { typedDetail(a, field, tag.c_str()); });
        add(b);
    }
    y -= 28;
    add(label("Note:", {12, y, 42, 20}));
    Control note = box("note", {54, y, kWidth - 66, 22}, "A note on the car");
    note.onClick = guarded(app, [](core::App& a) { typedDetail(a, &core::Car::note, "note"); });
    add(note);
    y -= 24;
    // The status label, tagged "status", where refresh and followChart write problems.
    Control status = label("", {12, y, kWidth - 24, 20}, "status");
    status.foreground = kProblem;
    status.font = {"arial", 8};
    add(status);

    // The four corners side by side.
    std::vector<std::string> curveItems{kNoCurve};
    for (int i = 1; i <= kMaxCurves; ++i) curveItems.push_back("Curve " + std::to_string(i));
    for (std::size_t k = 0; k < 4; ++k) {
        // Corner k's column starts at kColumnLeft + k * kColumn; cy then walks down the column.
        const double x = kColumnLeft + kColumn * static_cast<double>(k);
        double cy = y - 24;
        Control head = label(cornerName(k), {x, cy, 60, 20}, tagOf("corner", k));
        head.font = {"arial", 10};
        head.font.weight = "bold";
        add(head);
        for (const char* part : {"a", "b", "c"}) {
            cy -= 15;
            Control line = label("", {x, cy, kColumn - 8, 15}, tagOf("summary", k) + part);
            line.font = kRowFont;
            line.foreground = graphics::kBlack;
            add(line);
        }
        cy -= 30;
        Control from = button(tagOf("frommain", k), "From main window", {x, cy, 112, 24},
                              "This corner takes the damper set up in the main window");
        from.onClick = guarded(app, [k](core::App& a) {
            // The main window's inputs are read into the set-up first, so the corner copies what
            // is on screen.
            core::readActionInputs(a);
            cornerFromMainWindow(a, k);
        });
        add(from);
        Control to = button(tagOf("tomain", k), "To main window", {x + 116, cy, 104, 24},
                            "Put this corner's set-up into the main window");
        to.onClick = guarded(app, [k](core::App& a) { cornerToMainWindow(a, k); });
        add(to);
        Control exp = button(tagOf("export", k), "Export\u2026", {x + 224, cy, 58, 24},
                             "Save this corner's set-up as an ordinary damper file");
        exp.onClick = guarded(app, [k](core::App& a) { exportCorner(a, k); });
        add(exp);
        for (const RideBox& b : kRideBoxes) {
            cy -= 26;
            add(label("", {x, cy, 150, 20}, tagOf(b.tag, k) + "Label"));
            Control e = box(tagOf(b.tag, k), {x + 152, cy, 80, 22},
                            std::string("The ") + cornerName(k) + " corner's " + b.name);
            // A pointer into the static kRideBoxes array, which outlives every callback.
            const RideBox* which = &b;
            e.onClick = guarded(app, [k, which](core::App& a) { typedRideBox(a, k, *which); });
            add(e);
        }
        cy -= 26;
        add(label("Note:", {x, cy, 40, 20}));
        Control cn = box(tagOf("cornernote", k), {x + 42, cy, kColumn - 54, 22},
                         std::string("A note on the ") + cornerName(k) + " corner");
        cn.onClick = guarded(app, [k](core::App& a) { typedCornerNote(a, k); });
        add(cn);
        cy -= 26;
        add(label("Curve:", {x, cy, 44, 20}));
        Control p;
        p.style = ControlStyle::PopupMenu;
        p.tag = tagOf("curve", k);
        p.items = curveItems;
        p.value = 1;
        p.position = {x + 46, cy, 110, 22};
        p.tooltip = std::string("The chart curve of the ") + cornerName(k) +
                    " corner: its numbers and the balance use it";
        p.onClick = guarded(app, [k](core::App& a) { choseCurve(a, k); });
        add(p);
    }

    // The table of the corners' numbers, left; the balance per turn, right.
    const double tableTop = y - 24 - 45 - 30 - 26 * 6 - 30;
    Control header = label("", {12, tableTop, 700, 14}, "tableheader");
    header.font = kRowFont;
    header.font.weight = "bold";
    header.foreground = graphics::kBlack;
    add(header);
    for (int i = 1; i <= kTableRows; ++i) {
        Control r = label("", {12, tableTop - kRowHeight * i, 700, 13}, "tablerow" + std::to_string(i));
        r.font = kRowFont;
        r.foreground = graphics::kBlack;
        add(r);
    }
    add(label("Balance per turn of the four corners' curves", {740, tableTop - 4, 420, 18}));
    Control bh = label("", {740, tableTop - 24, 428, 14}, "balanceheader");
    bh.font = kRowFont;
    bh.font.weight = "bold";
    bh.foreground = graphics::kBlack;
    add(bh);
    // One row for each balance name, plus one spare; the reason, when there is one, takes row 1.
    for (int i = 1; i <= 5; ++i) {
        Control r = label("", {740, tableTop - 24 - kRowHeight * i, 428, 13},
                          "balancerow" + std::to_string(i));
        r.font = kRowFont;
        r.foreground = graphics::kBlack;
        add(r);
    }

    // Fills every text just made; until then the labels and boxes are empty.
    refresh(app);
    return n;
}

// To be called after anything changes the chart. Corners whose curves left the chart, e.g. after
// Clear, lose them before the window is refreshed, even when it is closed.
void followChart(core::App& app) {
    core::State& s = app.state;
    // A cleared or shortened chart takes its curves away from the corners.
    for (int& c : s.chartCurve) {
        if (c != 0 && !onChart(s, c)) c = 0;
    }
    if (!isOpen(app)) return;
    try {
        // An error while refreshing is caught here and written to the status line, if that control
        // exists, instead of being thrown.
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* st = app.gfx.findControl(s.carWindow, "status")) st->string = e.what();
    }
}

}  // namespace kelmodex::car
