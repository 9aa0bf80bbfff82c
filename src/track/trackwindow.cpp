// The "Track data" window, built from the graphics model's ordinary controls and axes. It reads
// and draws only in its own figure; the chart it redraws is named by the state.
#include "track/trackwindow.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/kelmodex_processor.h"
#include "core/setup.h"
#include "core/tracklog.h"
#include "core/windows.h"
#include "model/curvenumbers.h"
#include "model/trackdata.h"
#include "model/units.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "plot/plotfunctionmk2.h"
#include "plot/windowkit.h"

namespace kelmodex::track {

namespace {

using plot::kit::label;
using plot::kit::box;
using plot::kit::popup;
using plot::kit::tick;
using plot::kit::button;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

using plot::kit::kLabel;
// Text colour of the status label, which carries both refused entries and the corners' problems.
constexpr graphics::Color kProblem{0.6, 0, 0};
// Outline and fill of the histogram staircase drawn in each corner's axes.
constexpr graphics::Color kBars{0.18, 0.36, 0.62};
constexpr graphics::Color kBarFill{0.74, 0.81, 0.91};
// Colour of the two dashed lines drawn at minus and plus the knee velocity.
constexpr graphics::Color kKnee{0.55, 0.1, 0.1};
// The client area: with its frame and title bar it fits a 1366 x 768 screen.
constexpr double kWidth = 1180, kHeight = 640;
// Vertical step in pixels between table rows; rows are placed downward from their header by
// multiples of it.
constexpr double kRowHeight = 15;
// The corner table starts 12 pixels from the left and is 450 wide, so it ends at 462; the curve
// table starts at 466 and is 1180 - 466 - 12 = 702 wide, leaving a 12-pixel right margin.
constexpr double kCornerLeft = 12, kCornerWidth = 450;
constexpr double kCurveLeft = 466, kCurveWidth = kWidth - kCurveLeft - 12;
// Column widths in shown characters for the fixed-width rows. A corner row is 30 + 4 × 9 = 66
// characters; a curve row is 6 + 34 + 5 × 12 = 100.
constexpr std::size_t kLabelChars = 30, kCornerChars = 9;
constexpr std::size_t kCurveChars = 6, kIdChars = 34, kForceChars = 12;
// First item of every corner pop-up; choosing it clears that corner's channel.
constexpr const char* kNone = "(none)";
// A fixed-width font, so the space-padded columns of the text rows line up.
const graphics::Font kRowFont{"courier", 8};

// ---- the controls ----

bool isOpen(const core::App& app) {
    // The stored number alone is not enough: the figure must still be open and carry the track
    // tag, so a figure number reused by another window is not taken for this one.
    const int n = app.state.trackWindow;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kTrackWindowTag;
}

// Looks a control up by tag in the track window and throws an Error naming the tag when it is
// absent, so callers can use the reference without checking.
Control& control(core::App& app, const std::string& tag) {
    Control* c = app.gfx.findControl(app.state.trackWindow, tag);
    if (!c) throw Error("The Track data window has no control '" + tag + "'.");
    return *c;
}

// ---- texts ----

std::string format(const char* f, double v) {
    // The output is cut at 63 characters by snprintf; every format used here stays well below
    // that.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}
// 15 significant digits for the exported text, so 0.1 stays "0.1" while long values keep their
// precision.
std::string full(double v) { return format("%.15g", v); }

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx); "÷", for
// example, is two bytes but counts as one.
std::size_t shownLength(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads to w shown characters. A text of w or more is cut to its first w - 1 bytes plus a space, so
// neighbouring columns never touch: left("Curve", 6) gives "Curve " and left("Identify", 6) gives
// "Ident ".
std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    if (n >= w) return s.substr(0, w - 1) + " ";
    return s + std::string(w - n, ' ');
}
// Right-aligns within w; a text already w wide or wider gets a single leading space and is not
// cut, so right("LF", 9) is seven spaces then "LF".
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? " " + s : std::string(w - n, ' ') + s;
}

// Empty text and text made only of spaces or tabs both count as blank; a blank From or To box
// means an open end of the window.
bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The unit names follow the unit system the chart uses; they appear in labels, headings and
// exported rows.
std::string velocityUnit(model::Units u) { return model::isSI(u) ? "m/s" : "inches/s"; }
std::string forceUnit(model::Units u) { return model::isSI(u) ? "N" : "lbs"; }

// ---- what the window computes ----

struct CornerResult {
    std::string channel;  // empty: no channel chosen
    // Absent when the corner was skipped or its computation threw; `why` then gives the reason.
    std::optional<model::TrackHistogram> histogram;
    // The window's samples, in the units' velocity unit (shared with the cache below).
    std::shared_ptr<const std::vector<double>> velocity;
    std::string why;  // why there is no histogram
};

// A long log takes a while to window, count and weight; the window refreshes after every
// action, so each corner's result and each curve's weighting are kept until what they were
// computed from changes. A log read anew gets a new generation, so a file read again under
// the same name is never mistaken for the old one.
std::uint64_t logGeneration = 0;

// Every input of one corner's histogram. Equality is member by member, so a change to the window,
// inversion, units, bin, knee or range, or a newly read log, misses the cache and recomputes.
struct CornerKey {
    std::uint64_t generation = 0;
    const void* times = nullptr;  // the log's time samples
    std::size_t samples = 0;
    std::string channel;
    std::optional<double> from, to;
    bool invert = false;
    model::Units units = model::Units::SI;
    double bin = 0, knee = 0, range = 0;
    bool operator==(const CornerKey&) const = default;
};

// A weighting depends on the corner's inputs and also on the curve's motion ratio and both
// branches' points, so a curve plotted again with the same data is found again.
struct WeightKey {
    CornerKey corner;
    double motionRatio = 0;
    std::vector<double> cv, cf, rv, rf;
    bool operator==(const WeightKey&) const = default;
};

// One slot per corner holds the last key and result. The weighted list is kept in insertion order
// and is bounded by kWeightedKept.
struct Cache {
    std::array<std::optional<std::pair<CornerKey, CornerResult>>, 4> corners;
    std::vector<std::pair<WeightKey, model::WeightedCurve>> weighted;
};
// A function-local static, created on first use and kept for the rest of the run.
Cache& cache() {
    static Cache c;
    return c;
}
// When the list holds this many weightings, the oldest is dropped before a new one is added.
constexpr std::size_t kWeightedKept = 64;

struct CurveRow {
    std::string curve, id;
    model::WeightedCurve weighted;
};

// Everything refresh and tableText need from a single compute. The corner keys are kept so that
// weighting can be keyed by the chosen corner's key.
struct Results {
    model::Units units = model::Units::SI;
    model::HistogramSettings settings;
    std::array<CornerResult, 4> corners;
    std::array<CornerKey, 4> keys;
    std::optional<double> balanceCompression, balanceRebound;
    int weightCorner = 0;
    std::vector<CurveRow> curves;
    // Index into `curves` of the row chosen in the Baseline pop-up; absent for "None".
    std::optional<std::size_t> baseline;
    std::string weightWhy;  // why no curve is weighted
};

// Exact-name linear search among the channels the log kept; a channel not read in is reported as
// absent even when the file has it.
std::optional<std::size_t> channelIndex(const core::TrackLog& log, const std::string& name) {
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        if (log.channels[i].name == name) return i;
    }
    return std::nullopt;
}

std::string messageOf(const std::exception& e) { return e.what(); }

// Mean |v| front ÷ rear, from the corners that have a histogram.
std::optional<double> balance(const std::array<CornerResult, 4>& c, bool compression) {
    const auto mean = [&](int a, int b) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (int i : {a, b}) {
            const auto& h = c[static_cast<std::size_t>(i)].histogram;
            if (!h) continue;
            sum += compression ? h->meanCompression : h->meanRebound;
            ++n;
        }
        if (n == 0) return std::nullopt;
        return sum / n;
    };
    const std::optional<double> front = mean(0, 1), rear = mean(2, 3);
    if (!front || !rear || *rear == 0) return std::nullopt;
    return *front / *rear;
}

// The overlays the chart draws, each with its own motion ratio, weighted with velocities v.
// The measured curves the chart names are weighted too: measured on the damper itself, they take
// the logged velocities as they are (measuredRatio 1).
std::vector<CurveRow> weightCurves(const core::State& s, model::Units units,
                                   const CornerKey& corner, const std::vector<double>& v,
                                   double knee, double measuredRatio) {
    std::vector<CurveRow> out;
    const std::vector<plot::ChartBranch> branches =
        plot::chartBranches(s, s, model::isSI(units));
    for (std::size_t i = 0; i < branches.size(); ++i) {
        const plot::ChartBranch& b = branches[i];
        // Only compression branches start a row, and only for overlays or measured curves; rebound
        // branches are picked up as partners below.
        if ((b.overlay == 0 && b.measuredId == 0) || b.branch != "compression") continue;
        // A curve hidden from the chart is not weighted either.
        if (std::find(s.hiddenCurves.begin(), s.hiddenCurves.end(), b.overlay) !=
            s.hiddenCurves.end()) {
            continue;
        }
        // A curve with no matching rebound branch is weighted with an empty rebound; if several
        // match, the last one found is used.
        const plot::ChartBranch* reb = nullptr;
        for (const plot::ChartBranch& r : branches) {
            if (r.overlay == b.overlay && r.measuredId == b.measuredId && r.curve == b.curve &&
                r.branch == "rebound") {
                reb = &r;
            }
        }
        // Overlay numbers are 1-based indices into plotdata, and an overlay with no motion ratio
        // counts as 1.
        const double mr =
            b.overlay == 0
                ? measuredRatio
                : s.plotdata[static_cast<std::size_t>(b.overlay - 1)].motionratio.value_or(1);
        model::CurveBranch comp{b.velocity, b.force};
        model::CurveBranch rebound;
        if (reb) rebound = {reb->velocity, reb->force};
        CurveRow row;
        row.curve = b.curve;
        // "D21 - LSC20 - HSC30 / D21 - LSR20 - HSR30": the valvings without their labels.
        const auto valving = [](const std::string& id) {
            // Drops everything up to and including the first ": ", then trims spaces at both ends;
            // an id without ": " is kept whole.
            const std::size_t colon = id.find(": ");
            std::string v = colon == std::string::npos ? id : id.substr(colon + 2);
            while (!v.empty() && v.front() == ' ') v.erase(v.begin());
            while (!v.empty() && v.back() == ' ') v.pop_back();
            return v;
        };
        row.id = valving(b.id) + (reb ? " / " + valving(reb->id) : "");
        // The key holds the corner key, so a new log, window or setting makes every earlier
        // weighting miss.
        WeightKey key{corner, mr, comp.velocity, comp.force, rebound.velocity, rebound.force};
        auto& kept = cache().weighted;
        const auto hit = std::find_if(kept.begin(), kept.end(),
                                      [&key](const auto& e) { return e.first == key; });
        if (hit != kept.end()) {
            row.weighted = hit->second;
        } else {
            row.weighted = model::weightCurve(v, knee, mr, comp, rebound, units);
            // Erasing the front keeps the list at no more than 64 entries, with the oldest leaving
            // first.
            if (kept.size() >= kWeightedKept) kept.erase(kept.begin());
            kept.emplace_back(std::move(key), row.weighted);
        }
        out.push_back(std::move(row));
    }
    return out;
}

// For each corner it either records why there is no histogram ("no log", "no channel", "not read")
// or takes the histogram from the cache, or computes and caches it. It then works out the
// front/rear balances, weights the chart's curves with the velocities of the chosen corner, and
// finds the baseline row named in the pop-up.
Results compute(core::App& app) {
    Results r;
    const core::State& s = app.state;
    // Units come from the chart's graphics, and each unit system has its own bin, knee and range.
    r.units = core::unitsOf(app.gfx);
    r.settings = s.settings(r.units);
    for (std::size_t c = 0; c < 4; ++c) {
        CornerResult& out = r.corners[c];
        out.channel = s.cornerChannels[c];
        if (!s.log) {
            out.why = "no log";
            continue;
        }
        if (out.channel.empty()) {
            out.why = "no channel";
            continue;
        }
        const std::optional<std::size_t> k = channelIndex(*s.log, out.channel);
        if (!k) {
            out.why = "not read";
            continue;
        }
        // The key ties the result to this log object through its generation, its time buffer's
        // address and its sample count, together with the window and the settings.
        const CornerKey key{logGeneration, s.log->time.data(), s.log->time.size(), out.channel, s.from, s.to,
                            s.invert, r.units, r.settings.bin, r.settings.knee,
                            r.settings.range};
        r.keys[c] = key;
        auto& kept = cache().corners[c];
        // A hit reuses the stored result, including a stored failure with its message.
        if (kept && kept->first == key) {
            out = kept->second;
            continue;
        }
        try {
            core::WindowedVelocity w =
                core::windowedVelocity(*s.log, *k, s.from, s.to, s.invert, r.units);
            out.histogram = model::trackHistogram(w.velocity, w.time, r.settings);
            // The velocities are moved into shared storage only after the histogram has been built
            // from them.
            out.velocity = std::make_shared<const std::vector<double>>(std::move(w.velocity));
        } catch (const std::exception& e) {
            out.why = messageOf(e);
        }
        // Failures are stored as well, so the same failing input is not retried on every refresh
        // until its key changes.
        kept = std::pair{key, out};
    }
    r.balanceCompression = balance(r.corners, true);
    r.balanceRebound = balance(r.corners, false);
    // Without the window, the first corner weights the curves and no baseline is chosen.
    if (isOpen(app)) {
        // The pop-up's value is 1-based; it is clamped so that any value picks one of the four
        // corners.
        r.weightCorner = std::clamp(static_cast<int>(control(app, "weightcorner").value) - 1, 0, 3);
    }
    const CornerResult& w = r.corners[static_cast<std::size_t>(r.weightCorner)];
    // With no histogram for the weighting corner, no curve is weighted and the message names that
    // corner and its reason, or "none" when it has none.
    if (!w.histogram) {
        r.weightWhy = std::string("Curves are weighted with the ") +
                      model::kCornerNames[static_cast<std::size_t>(r.weightCorner)] +
                      " corner's velocities: " + (w.why.empty() ? "none" : w.why) + ".";
        return r;
    }
    try {
        r.curves = weightCurves(s, r.units, r.keys[static_cast<std::size_t>(r.weightCorner)],
                                *w.velocity, r.settings.knee, 1.0);
    } catch (const std::exception& e) {
        r.weightWhy = messageOf(e);
        r.curves.clear();
    }
    if (isOpen(app)) {
        // Rows are matched by the pop-up item text "Curve " + curve; when no row matches, the
        // baseline stays absent.
        const std::string chosen = control(app, "baseline").selectedItem();
        for (std::size_t i = 0; i < r.curves.size(); ++i) {
            if ("Curve " + r.curves[i].curve == chosen) r.baseline = i;
        }
    }
    return r;
}

// ---- the corner table ----

struct CornerLine {
    std::string name;
    std::optional<double> (*value)(const model::TrackHistogram&);
};

// Eleven row names, in the same order as cornerValues, so index k links a name to its value.
std::vector<std::string> cornerLineNames(model::Units u) {
    const std::string v = velocityUnit(u);
    return {"Samples",
            "Rate (Hz)",
            "Still (%)",
            "Compression low (%)",
            "Compression high (%)",
            "Rebound low (%)",
            "Rebound high (%)",
            "Below the range (%)",
            "Above the range (%)",
            "Mean compression (" + v + ")",
            "Mean rebound speed (" + v + ")"};
}

std::vector<double> cornerValues(const model::TrackHistogram& h) {
    return {static_cast<double>(h.samples),
            h.rate,
            h.zones.still,
            h.zones.compressionLow,
            h.zones.compressionHigh,
            h.zones.reboundLow,
            h.zones.reboundHigh,
            h.below,
            h.above,
            h.meanCompression,
            h.meanRebound};
}

// Row 0 (samples) is shown as an integer, row 1 (rate) with 5 significant digits, rows 2 to 8
// (percentages) with one decimal (37.26 shows as "37.3"), and the two means with 4 significant
// digits.
std::string shownValue(std::size_t line, double v) {
    if (line == 0) return format("%.0f", v);
    if (line == 1) return format("%.5g", v);
    if (line >= 2 && line <= 8) return format("%.1f", v);
    return format("%.4g", v);
}

// ---- the curve table ----

std::vector<double> curveValues(const model::WeightedCurve& w) {
    return {w.compressionLow, w.compressionHigh, w.reboundLow, w.reboundHigh, w.power};
}

// The last word of each heading is its unit; refresh splits at the last space to put it on a
// second line, so "F comp low N" becomes "F comp low" over "N".
std::vector<std::string> curveHeadings(model::Units u) {
    const std::string f = forceUnit(u);
    return {"F comp low " + f, "F comp high " + f, "F reb low " + f, "F reb high " + f,
            "Power W"};
}

// Empty without a baseline or when percentChange gives no value; otherwise a signed whole
// percentage such as " (+12%)".
std::string changeText(double v, const std::optional<double>& base) {
    if (!base) return "";
    const std::optional<double> c = model::percentChange(v, *base);
    return c ? " (" + format("%+.0f", *c) + "%)" : "";
}

// ---- the whole as text ----

std::string quoted(const std::string& cell, char sep) {
    // Tab-separated text is left as it is. A CSV cell holding a comma, quote or newline is wrapped
    // in quotes with its own quotes doubled, so a"b becomes "a""b".
    if (sep == '\t') return cell;
    if (cell.find_first_of(",\"\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Builds the whole table as text at full precision. It starts with the log, the time window,
// inversion and the settings, then gives the corners' channels and eleven statistics, the balances
// and the weighting corner, and ends with one row per weighted curve.
std::string tableText(core::App& app, const Results& r, char sep) {
    std::string out;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The separator goes before every cell except the first.
            out += (i ? std::string(1, sep) : "") + quoted(cells[i], sep);
        }
        out += "\n";
    };
    const core::State& s = app.state;
    line({"Log", s.log ? s.log->file.string() : ""});
    // Open ends of the time window are written as "start" and "end".
    line({"Window (s)", s.from ? full(*s.from) : "start", s.to ? full(*s.to) : "end"});
    line({"Invert", s.invert ? "yes" : "no"});
    line({"Bin (" + velocityUnit(r.units) + ")", full(r.settings.bin)});
    line({"Knee (" + velocityUnit(r.units) + ")", full(r.settings.knee)});
    line({"Range (" + velocityUnit(r.units) + ")", full(r.settings.range)});
    std::vector<std::string> head{"Corner"};
    for (const char* c : model::kCornerNames) head.emplace_back(c);
    line(head);
    std::vector<std::string> channels{"Channel"};
    for (const CornerResult& c : r.corners) channels.push_back(c.channel);
    line(channels);
    const std::vector<std::string> names = cornerLineNames(r.units);
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::vector<std::string> cells{names[k]};
        for (const CornerResult& c : r.corners) {
            // A corner without a histogram leaves its cell empty.
            cells.push_back(c.histogram ? full(cornerValues(*c.histogram)[k]) : "");
        }
        line(cells);
    }
    line({"Front/rear balance compression",
          r.balanceCompression ? full(*r.balanceCompression) : ""});
    line({"Front/rear balance rebound", r.balanceRebound ? full(*r.balanceRebound) : ""});
    line({"Weighted with", model::kCornerNames[static_cast<std::size_t>(r.weightCorner)]});
    std::vector<std::string> ch{"Curve", "Identification"};
    for (const std::string& h : curveHeadings(r.units)) {
        ch.push_back(h);
        // Each quantity gets a change column after it only when a baseline is chosen.
        if (r.baseline) ch.push_back(h + " change %");
    }
    line(ch);
    for (std::size_t i = 0; i < r.curves.size(); ++i) {
        std::vector<std::string> cells{r.curves[i].curve, r.curves[i].id};
        const std::vector<double> v = curveValues(r.curves[i].weighted);
        for (std::size_t k = 0; k < v.size(); ++k) {
            cells.push_back(full(v[k]));
            if (r.baseline) {
                const std::optional<double> c = model::percentChange(
                    v[k], curveValues(r.curves[*r.baseline].weighted)[k]);
                // The baseline's own row, and any value percentChange cannot give, leave the
                // change cell empty.
                cells.push_back(c && i != *r.baseline ? full(*c) : "");
            }
        }
        line(cells);
    }
    return out;
}

// ---- drawing ----

void drawHistogram(core::App& app, int corner, const CornerResult& c,
                   const model::HistogramSettings& settings, model::Units units) {
    graphics::Graphics& g = app.gfx;
    // The axes are tagged "hist1" to "hist4"; if they are missing, nothing is drawn.
    const graphics::ObjectId id = g.findOne(app.state.trackWindow, "hist" + std::to_string(corner + 1));
    if (id == 0 || !g.isAxes(id)) return;
    graphics::Axes& a = g.axes(id);
    a.lines.clear();
    a.texts.clear();
    const std::string name = model::kCornerNames[static_cast<std::size_t>(corner)];
    // The title is the corner name, followed by ": channel" once a channel is chosen.
    a.title.text = c.channel.empty() ? name : name + ": " + c.channel;
    a.xlabel.text = "Velocity (" + velocityUnit(units) + ")";
    // The x limits are ±range even without data, so all four axes keep the same velocity scale.
    a.xlim = graphics::Limits{-settings.range, settings.range};
    if (!c.histogram) {
        a.ylim = graphics::Limits{0, 1};
        return;
    }
    const model::TrackHistogram& h = *c.histogram;
    // Bars as a staircase along the bins' edges, down to 0 at both ends.
    graphics::Line bars;
    bars.color = kBars;
    bars.fill = kBarFill;
    bars.width = 1;
    double top = 0;
    // Each bin adds two points at its height between its edges, and the first bin is preceded by
    // its lower edge at 0. Two bins [-1, 0] at 20% and [0, 1] at 30% give x -1, -1, 0, 0, 1, 1 and
    // y 0, 20, 20, 30, 30, 0.
    for (std::size_t i = 0; i < h.percent.size(); ++i) {
        const int k = static_cast<int>(i);
        if (i == 0) {
            bars.x.push_back(h.lower(k));
            bars.y.push_back(0);
        }
        bars.x.insert(bars.x.end(), {h.lower(k), h.upper(k)});
        bars.y.insert(bars.y.end(), {h.percent[i], h.percent[i]});
        top = std::max(top, h.percent[i]);
    }
    if (!h.percent.empty()) {
        bars.x.push_back(bars.x.back());
        bars.y.push_back(0);
    }
    // Leaves 10% headroom above the tallest bar; with no bars or all zero, the scale is 0 to 1.
    const double ymax = top > 0 ? top * 1.1 : 1;
    a.lines.push_back(std::move(bars));
    // Dashed markers at minus and plus the knee, spanning the full height.
    for (double x : {-settings.knee, settings.knee}) {
        graphics::Line knee;
        knee.x = {x, x};
        knee.y = {0, ymax};
        knee.color = kKnee;
        knee.style = graphics::LineStyle::Dashed;
        a.lines.push_back(std::move(knee));
    }
    a.ylim = graphics::Limits{0, ymax};
}

// ---- the boxes ----

std::string settingKey(model::Units u, const char* what) {
    // One key per unit system and setting, for example "trackData/si/bin", so SI and US values are
    // remembered apart.
    return std::string("trackData/") + (model::isSI(u) ? "si/" : "us/") + what;
}

// The remembered settings of a unit system, where all three read and pass the checks.
std::optional<model::HistogramSettings> rememberedSettings(core::App& app, model::Units u) {
    // Returns nothing when any of the three values is missing or not a number, or when
    // checkedHalfBins throws. A bad stored set therefore leaves the state's settings as they were.
    model::HistogramSettings s;
    for (auto [what, field] : {std::pair{"bin", &s.bin}, std::pair{"knee", &s.knee},
                               std::pair{"range", &s.range}}) {
        const std::optional<std::string> t = app.services->readSetting(settingKey(u, what));
        if (!t) return std::nullopt;
        const std::optional<double> v = text::toNumber(*t);
        if (!v) return std::nullopt;
        *field = *v;
    }
    try {
        model::checkedHalfBins(s);
    } catch (const model::TrackDataError&) {
        return std::nullopt;
    }
    return s;
}

// Shows the settings of the chart's unit system in the boxes, with its unit in the labels.
void loadBoxes(core::App& app, model::Units u) {
    // Besides the texts, it sets binLabel's value to 1 for SI or 2 for US, the mark refresh
    // compares to know which system the boxes show.
    const model::HistogramSettings& s = app.state.settings(u);
    control(app, "bin").string = text::numberToText(s.bin);
    control(app, "knee").string = text::numberToText(s.knee);
    control(app, "range").string = text::numberToText(s.range);
    const std::string unit = " (" + velocityUnit(u) + "):";
    control(app, "binLabel").string = "Bin" + unit;
    control(app, "binLabel").value = model::isSI(u) ? 1 : 2;
    control(app, "kneeLabel").string = "Knee" + unit;
    control(app, "rangeLabel").string = "Range" + unit;
}

std::optional<double> optionalSeconds(const std::string& typed, const char* which) {
    // Blank means no bound. Text that is not a number, or is infinite or NaN, throws an Error that
    // names the box and says what leaving it empty would mean.
    if (blank(typed)) return std::nullopt;
    const std::optional<double> v = text::toNumber(typed);
    if (!v || !std::isfinite(*v)) {
        throw Error(std::string("The ") + which + " time '" + typed +
                    "' is not a number of seconds; type one, or leave the box empty for the " +
                    (std::string(which) == "From" ? "start" : "end") + " of the log.");
    }
    return *v;
}

// ---- keeping the window up to date ----

std::vector<std::string> channelItems(const core::TrackLog& log) {
    // "(none)" first, then every column named in the file header except one called "time" in any
    // letter case. The list is taken from all names, not only the channels kept.
    std::vector<std::string> items{kNone};
    for (const std::string& n : log.names) {
        std::string lower = n;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != "time") items.push_back(n);
    }
    return items;
}

void showCornerChoices(core::App& app) {
    const core::State& s = app.state;
    const std::vector<std::string> items =
        s.log ? channelItems(*s.log) : std::vector<std::string>{kNone};
    for (std::size_t c = 0; c < 4; ++c) {
        Control& p = control(app, "corner" + std::to_string(c + 1));
        p.items = items;
        const auto it = std::find(items.begin(), items.end(), s.cornerChannels[c]);
        // The pop-up value is 1-based; an empty channel, or one not in the list, selects "(none)".
        p.value = it == items.end() || s.cornerChannels[c].empty()
                      ? 1
                      : static_cast<double>(it - items.begin() + 1);
    }
}

// First it brings the boxes, ticks and pop-ups in line with the state. Then it computes the
// results, draws the four histograms, fills the status, the corner table and the balance line,
// rebuilds the Baseline pop-up, and fills the curve table.
void refresh(core::App& app) {
    const model::Units units = core::unitsOf(app.gfx);
    // The boxes show the settings of the unit system their labels' mark names (1 SI, 2 US).
    if (control(app, "binLabel").value != (model::isSI(units) ? 1 : 2)) loadBoxes(app, units);
    const core::State& s = app.state;
    control(app, "logfile").string =
        s.log ? s.log->file.string() + "  (" + std::to_string(s.log->time.size()) + " samples)"
              : "No log opened: export the damper position channels as CSV and open the file.";
    control(app, "invert").value = s.invert ? 1 : 0;
    control(app, "showonchart").value = s.showOnChart ? 1 : 0;
    control(app, "chartcorner").value = s.chartCorner + 1;
    showCornerChoices(app);

    const Results r = compute(app);
    std::string problems;
    for (std::size_t c = 0; c < 4; ++c) {
        drawHistogram(app, static_cast<int>(c), r.corners[c], r.settings, units);
        const std::string& why = r.corners[c].why;
        if (!why.empty() && why != "no log" && why != "no channel") {
            problems += std::string(model::kCornerNames[c]) + ": " + why + " ";
        }
    }
    // A refused box keeps its message (value 1) until the next accepted change clears it.
    Control& status = control(app, "status");
    // When the status is not holding a refusal, it shows each corner's problem except the expected
    // "no log" and "no channel".
    if (status.value == 0) status.string = problems;

    // A blank label column, then each corner name right-aligned in 9 characters.
    std::string header = left("", kLabelChars);
    for (const char* c : model::kCornerNames) header += right(c, kCornerChars);
    control(app, "cornerheader").string = header;
    const std::vector<std::string> names = cornerLineNames(units);
    // Rows beyond the eleven statistics are cleared, so unused labels stay empty.
    for (int i = 1; i <= kCornerRows; ++i) {
        Control& row = control(app, "cornerrow" + std::to_string(i));
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (k >= names.size()) {
            row.string.clear();
            continue;
        }
        std::string text = left(names[k], kLabelChars);
        for (const CornerResult& c : r.corners) {
            text += right(c.histogram ? shownValue(k, cornerValues(*c.histogram)[k]) : "-",
                          kCornerChars);
        }
        row.string = text;
    }
    // Ratios are shown with three decimals, or "-" when there is none.
    const auto ratio = [](const std::optional<double>& v) {
        return v ? format("%.3f", *v) : std::string("-");
    };
    control(app, "balance").string = "Front \u00f7 rear mean |v|: compression " +
                                     ratio(r.balanceCompression) + ", rebound " +
                                     ratio(r.balanceRebound);

    std::vector<std::string> items{"None"};
    for (const CurveRow& c : r.curves) items.push_back("Curve " + c.curve);
    Control& baseline = control(app, "baseline");
    baseline.items = items;
    // "None" is item 1 and curve i is item i + 2, matching the 1-based pop-up value.
    baseline.value = r.baseline ? static_cast<double>(*r.baseline + 2) : 1;

    const std::vector<std::string> heads = curveHeadings(units);
    std::string h1 = left("Curve", kCurveChars) + left("Identification", kIdChars);
    std::string h2 = left("", kCurveChars) + left("", kIdChars);
    for (const std::string& h : heads) {
        const std::size_t space = h.rfind(' ');
        h1 += right(h.substr(0, space), kForceChars);
        h2 += right(h.substr(space + 1), kForceChars);
    }
    control(app, "curveheader").string = h1;
    control(app, "curveunits").string = h2;
    for (int i = 1; i <= kCurveRows; ++i) {
        Control& row = control(app, "curverow" + std::to_string(i));
        const std::size_t k = static_cast<std::size_t>(i - 1);
        // When there is no curve, the first row gives the reason: the weighting message, or a
        // prompt to plot.
        if (k == 0 && r.curves.empty()) {
            row.string = r.weightWhy.empty() ? "No curve on the chart: Plot one." : r.weightWhy;
            continue;
        }
        if (k >= r.curves.size()) {
            row.string.clear();
            continue;
        }
        const CurveRow& c = r.curves[k];
        std::string text = left(c.curve, kCurveChars) + left(c.id, kIdChars);
        const std::vector<double> v = curveValues(c.weighted);
        for (std::size_t j = 0; j < v.size(); ++j) {
            std::optional<double> base;
            // The baseline row itself shows no change.
            if (r.baseline && *r.baseline != k) base = curveValues(r.curves[*r.baseline].weighted)[j];
            // Magnitudes below 1e-9 are printed as 0 rather than in exponent form.
            text += right(format("%.4g", std::abs(v[j]) < 1e-9 ? 0 : v[j]) + changeText(v[j], base),
                          kForceChars);
        }
        row.string = text;
    }
    app.gfx.touch(app.state.trackWindow);
}

// Redraws the chart when it shows the histogram, so that it follows what the window changed.
void redrawChartIfShown(core::App& app) {
    // The chart is redrawn only while it shows the histogram and its stored axes handle still
    // names axes.
    if (!app.state.showOnChart) return;
    if (app.state.plothandle == 0 || !app.gfx.isAxes(app.state.plothandle)) return;
    plot::redrawChart(app);
}

void clearStatus(core::App& app) {
    // Value 0 releases the status, so the next refresh writes the corners' problems into it again.
    Control& status = control(app, "status");
    status.string.clear();
    status.value = 0;
}

void refused(core::App& app, const std::string& message) {
    Control& status = control(app, "status");
    // Value 1 keeps this message through later refreshes until an accepted change clears it. Only
    // the figure is touched, so the tables stay as they were.
    status.string = message;
    status.value = 1;
    app.gfx.touch(app.state.trackWindow);
}

// ---- the controls' work ----

void chooseCorner(core::App& app, std::size_t corner) {
    // Without a log, it only refreshes, which puts the pop-up back to "(none)".
    core::State& s = app.state;
    if (!s.log) {
        refresh(app);
        return;
    }
    const std::string chosen = control(app, "corner" + std::to_string(corner + 1)).selectedItem();
    std::array<std::string, 4> channels = s.cornerChannels;
    channels[corner] = chosen == kNone ? std::string() : chosen;
    std::vector<std::string> wanted;
    // Collects the distinct channels the four corners would use after this choice.
    for (const std::string& c : channels) {
        if (!c.empty() && std::find(wanted.begin(), wanted.end(), c) == wanted.end()) {
            wanted.push_back(c);
        }
    }
    bool haveAll = true;
    for (const std::string& c : wanted) haveAll = haveAll && channelIndex(*s.log, c).has_value();
    if (!haveAll) {
        // The log keeps only the channels chosen: a new one is read from the file again.
        try {
            // Only the wanted channels are read, and the state changes only once the read
            // succeeds.
            core::TrackLog again = core::readTrackLog(s.log->file, wanted);
            s.log = std::move(again);
            ++logGeneration;
        } catch (...) {
            // On failure the pop-ups are reset to the state's channels and the error goes on to
            // runGuarded.
            showCornerChoices(app);  // the pop-up shows the channel kept
            throw;
        }
    }
    s.cornerChannels = channels;
    clearStatus(app);
    redrawChartIfShown(app);
    refresh(app);
}

void typedWindow(core::App& app) {
    core::State& s = app.state;
    // Both boxes are read and checked before either bound changes. From equal to To is accepted;
    // From 12 with To 10 is refused.
    try {
        const std::optional<double> from = optionalSeconds(control(app, "from").string, "From");
        const std::optional<double> to = optionalSeconds(control(app, "to").string, "To");
        if (from && to && *from > *to) {
            throw Error("The window starts at " + text::numberToText(*from) +
                        " s, after its end at " + text::numberToText(*to) +
                        " s: type a From time not later than the To time.");
        }
        s.from = from;
        s.to = to;
    } catch (const Error& e) {
        refused(app, e.what());
        return;
    }
    clearStatus(app);
    redrawChartIfShown(app);
    refresh(app);
}

void typedSettings(core::App& app) {
    const model::Units u = core::unitsOf(app.gfx);
    model::HistogramSettings next;
    // All three boxes must parse to finite numbers and pass checkedHalfBins; until then neither
    // the state nor the stored settings change.
    for (auto [what, field] : {std::pair{"bin", &next.bin}, std::pair{"knee", &next.knee},
                               std::pair{"range", &next.range}}) {
        const std::string typed = control(app, what).string;
        const std::optional<double> v = text::toNumber(typed);
        if (!v || !std::isfinite(*v)) {
            refused(app, std::string("The ") + what + " '" + typed + "' is not a number: type one in " +
                             velocityUnit(u) + ".");
            return;
        }
        *field = *v;
    }
    try {
        model::checkedHalfBins(next);
    } catch (const model::TrackDataError& e) {
        refused(app, e.what());
        return;
    }
    // The settings and their stored copies are written for the chart's current unit system only.
    app.state.settings(u) = next;
    for (auto [what, v] : {std::pair{"bin", next.bin}, std::pair{"knee", next.knee},
                           std::pair{"range", next.range}}) {
        app.services->writeSetting(settingKey(u, what), text::numberToText(v));
    }
    clearStatus(app);
    redrawChartIfShown(app);
    refresh(app);
}

void toggled(core::App& app) {
    core::State& s = app.state;
    // All three controls are read because any of them runs this.
    const bool invert = control(app, "invert").value != 0;
    const bool show = control(app, "showonchart").value != 0;
    const int corner = std::clamp(static_cast<int>(control(app, "chartcorner").value) - 1, 0, 3);
    // A redraw is needed when the chart's histogram is switched on or off, or when it is shown and
    // inversion or the corner changed; changing the corner while it is hidden does not redraw.
    const bool chartChanged = show != s.showOnChart || (show && (invert != s.invert ||
                                                                 corner != s.chartCorner));
    const bool wasInverted = s.invert, wasShown = s.showOnChart;
    const int wasCorner = s.chartCorner;
    s.invert = invert;
    s.showOnChart = show;
    s.chartCorner = corner;
    if (chartChanged && s.plothandle != 0 && app.gfx.isAxes(s.plothandle)) {
        try {
            plot::redrawChart(app);
        } catch (...) {
            s.invert = wasInverted;
            s.showOnChart = wasShown;
            s.chartCorner = wasCorner;
            refresh(app);
            throw;
        }
    }
    refresh(app);
}

void saveCsv(core::App& app) {
    plot::saveTableCsv(app, tableText(app, compute(app), ','), "The track data");
}

// Work of a control: run guarded, as a chart menu entry is, so a refusal shows its message.
std::function<void()> guarded(core::App& app, void (*work)(core::App&)) {
    // The closure holds the App's address, so the App must outlive these controls. The work runs
    // only if the window is still open when the control fires.
    core::App* a = &app;
    return [a, work] {
        core::runGuarded(*a, [a, work] {
            if (isOpen(*a)) work(*a);
        });
    };
}

}  // namespace

void openLog(core::App& app) {
    // No dialog service means no file can be chosen, so the action stops with a message.
    if (!app.services) throw Error("No file dialog is available in this program.");
    core::State& s = app.state;
    std::string folder = core::dataDirectoryText(core::workingDirectoryText(app));
    // The dialog starts in the folder of the current log, or else in the data directory; the
    // trailing slash is needed because the pattern is appended directly.
    if (s.log) folder = s.log->file.parent_path().string() + "/";
    const graphics::FileChoice choice =
        app.services->openFile(folder + "*.csv", "Open a data logger export (CSV)");
    if (choice.cancelled) return;
    const std::filesystem::path file = std::filesystem::path(choice.folder) / choice.file;
    // Everything is read before anything changes, so a refused file leaves the window as it was.
    const std::vector<std::string> names = core::logChannelNames(file);
    const std::array<std::optional<std::size_t>, 4> guess = model::guessCorners(names);
    std::array<std::string, 4> channels;
    std::vector<std::string> wanted;
    for (std::size_t c = 0; c < 4; ++c) {
        // Guesses that are absent or beyond the name list leave a corner empty. A channel guessed
        // for two corners is read only once.
        if (!guess[c] || *guess[c] >= names.size()) continue;
        channels[c] = names[*guess[c]];
        if (std::find(wanted.begin(), wanted.end(), channels[c]) == wanted.end()) {
            wanted.push_back(channels[c]);
        }
    }
    core::TrackLog log = core::readTrackLog(file, wanted);
    s.log = std::move(log);
    // A new generation makes every cached corner and weighting miss.
    ++logGeneration;
    s.cornerChannels = channels;
    // With the window closed, only the state changes; it is shown the next time the window opens.
    if (isOpen(app)) {
        clearStatus(app);
        redrawChartIfShown(app);
        refresh(app);
    }
}

int openTrackWindow(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // An open window is raised and refreshed rather than built a second time.
    if (isOpen(app)) {
        g.raiseFigure(app.state.trackWindow);
        refresh(app);
        return app.state.trackWindow;
    }
    // Remembered settings are loaded only when the window is built, and for each unit system on
    // its own.
    for (model::Units u : {model::Units::SI, model::Units::US}) {
        if (const auto remembered = rememberedSettings(app, u)) app.state.settings(u) = *remembered;
    }
    graphics::Figure& f = plot::kit::newToolWindow(app, "Track data", kTrackWindowTag, kWidth, kHeight);
    const int n = f.number;
    // Stored before any control is added, so isOpen and control find this figure during the first
    // refresh.
    app.state.trackWindow = n;

    core::App* a = &app;
    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };

    // Rectangles are measured from the bottom, so each lower row of controls takes a smaller y, 32
    // pixels apart.
    double y = kHeight - 34;
    Control open = button("openlog", "Open log\u2026", {12, y, 100, 24},
                          "Open a data logger's CSV export of the damper positions");
    open.onClick = guarded(app, openLog);
    add(open);
    add(label("", {122, y, 760, 20}, "logfile"));
    Control copy = button("copytable", "Copy table", {900, y, 110, 24},
                          "Copy the corner table and the weighted curves to the clipboard");
    // Copy uses the tab-separated form of the same table that Save writes as CSV.
    copy.onClick = guarded(app, [](core::App& x) { x.services->copyText(trackDataText(x)); });
    add(copy);
    Control csv = button("savecsv", "Save as CSV\u2026", {1020, y, 130, 24},
                         "Save the corner table and the weighted curves as a CSV file");
    csv.onClick = guarded(app, saveCsv);
    add(csv);

    y -= 32;
    for (std::size_t c = 0; c < 4; ++c) {
        // The four corner pop-ups are placed 200 pixels apart.
        const double x = 12 + 200 * static_cast<double>(c);
        add(label(std::string(model::kCornerNames[c]) + ":", {x, y, 28, 20}));
        Control p = popup("corner" + std::to_string(c + 1), {kNone}, {x + 30, y, 156, 22},
                          std::string("The damper position channel of the ") +
                              model::kCornerNames[c] + " corner");
        // This handler captures the corner index, so it is built here rather than through guarded,
        // which takes a plain function.
        p.onClick = [a, c] {
            core::runGuarded(*a, [a, c] {
                if (isOpen(*a)) chooseCorner(*a, c);
            });
        };
        add(p);
    }
    Control show = tick("showonchart", "", {820, y + 2, 16, 16},
                        "Draw the chosen corner's histogram behind the curves on the chart");
    show.onClick = guarded(app, toggled);
    add(show);
    add(label("Show on chart:", {840, y, 96, 20}));
    Control chartCorner = popup("chartcorner", {"LF", "RF", "LR", "RR"}, {940, y, 70, 22},
                                "The corner whose histogram the chart shows");
    chartCorner.onClick = guarded(app, toggled);
    add(chartCorner);

    y -= 32;
    add(label("From (s):", {12, y, 60, 20}));
    Control from = box("from", {74, y, 64, 22}, "Start of the time window; empty: the start of the log");
    from.onClick = guarded(app, typedWindow);
    add(from);
    add(label("To (s):", {150, y, 44, 20}));
    Control to = box("to", {196, y, 64, 22}, "End of the time window; empty: the end of the log");
    to.onClick = guarded(app, typedWindow);
    add(to);
    Control invert = tick("invert", "", {276, y + 2, 16, 16},
                          "For loggers whose position rises in rebound");
    invert.onClick = guarded(app, toggled);
    add(invert);
    add(label("Invert", {296, y, 50, 20}));
    const std::array<std::pair<const char*, const char*>, 3> boxes{
        std::pair{"bin", "The width of a histogram bin"},
        std::pair{"knee", "The velocity that splits low from high speed"},
        std::pair{"range", "The histogram reaches from -range to +range"}};
    // The three setting boxes sit 200 pixels apart. Their labels are tagged "binLabel",
    // "kneeLabel" and "rangeLabel", which loadBoxes fills.
    double x = 360;
    for (const auto& [what, tip] : boxes) {
        add(label("", {x, y, 118, 20}, std::string(what) + "Label"));
        Control b = box(what, {x + 120, y, 64, 22}, tip);
        b.onClick = guarded(app, typedSettings);
        add(b);
        x += 200;
    }
    // The unit mark starts on neither system (0), so the first refresh fills the boxes.

    Control status = label("", {12, kHeight - 130, kWidth - 24, 24}, "status");
    status.foreground = kProblem;
    status.font = {"arial", 8};
    add(status);

    // The four histograms side by side.
    for (int c = 0; c < 4; ++c) {
        graphics::Axes axes;
        axes.tag = "hist" + std::to_string(c + 1);
        axes.units = graphics::Units::Pixels;
        // The histograms are 236 × 160 pixels, placed 290 pixels apart, with their bottoms at 330.
        axes.position = {56 + 290 * static_cast<double>(c), 330, 236, 160};
        axes.box = true;
        axes.grid = true;
        axes.tickFont = {"arial", 7};
        axes.xlabel.font = {"arial", 8};
        axes.ylabel.font = {"arial", 8};
        axes.ylabel.text = c == 0 ? "Time (%)" : "";
        axes.title.font = {"arial", 9};
        g.addAxes(n, std::move(axes));
    }

    // The corner table, left.
    y = 276;
    Control header = label("", {kCornerLeft, y - 24, kCornerWidth, 16}, "cornerheader");
    header.font = kRowFont;
    header.font.weight = "bold";
    add(header);
    for (int i = 1; i <= kCornerRows; ++i) {
        // Row i sits i row heights below the header.
        Control row = label("", {kCornerLeft, y - 24 - kRowHeight * i, kCornerWidth, 16},
                            "cornerrow" + std::to_string(i));
        row.font = kRowFont;
        add(row);
    }
    add(label("", {kCornerLeft, 12, kCornerWidth, 20}, "balance"));

    // The weighted curves, right.
    add(label("Weight with:", {kCurveLeft, y, 80, 20}));
    Control weight = popup("weightcorner", {"LF", "RF", "LR", "RR"}, {kCurveLeft + 82, y, 70, 22},
                           "The corner whose logged velocities weight the curves");
    weight.onClick = guarded(app, refresh);
    add(weight);
    add(label("Baseline:", {kCurveLeft + 170, y, 64, 20}));
    Control baseline = popup("baseline", {"None"}, {kCurveLeft + 236, y, 120, 22},
                             "Every other curve also shows its change in % against this one");
    baseline.onClick = guarded(app, refresh);
    add(baseline);
    add(label("Mean |F| per zone as the chart draws it; mean power",
              {kCurveLeft + 372, y, kCurveWidth - 372, 20}));
    Control h1 = label("", {kCurveLeft, y - 24, kCurveWidth, 16}, "curveheader");
    h1.font = kRowFont;
    h1.font.weight = "bold";
    add(h1);
    // The units line is a copy of the bold header, moved one row lower and given its own tag.
    Control h2 = h1;
    h2.tag = "curveunits";
    h2.position.bottom = y - 24 - kRowHeight;
    add(h2);
    for (int i = 1; i <= kCurveRows; ++i) {
        // Curve rows start two steps below the header, because the units line takes the first
        // step.
        Control row = label("", {kCurveLeft, y - 24 - kRowHeight * (i + 1), kCurveWidth, 16},
                            "curverow" + std::to_string(i));
        row.font = kRowFont;
        add(row);
    }

    // The first refresh fills the boxes, the pop-ups and both tables.
    refresh(app);
    return n;
}

// Refreshes the window after a chart action. It does nothing when the window is closed, and puts
// any error into the status instead of passing it on.
void followChart(core::App& app) {
    if (!isOpen(app)) return;
    try {
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* s = app.gfx.findControl(app.state.trackWindow, "status")) s->string = e.what();
    }
}

std::string trackDataText(core::App& app) {
    // The text is built only while the window is open.
    if (!isOpen(app)) throw Error("The Track data window is not open.");
    return tableText(app, compute(app), '\t');
}

}  // namespace kelmodex::track
