// The "Dyno runs" window, built from the graphics model's ordinary controls and axes. The runs
// live in the state (core/dynoruns.h); the window shows the one chosen in its Run pop-up, in the
// chart's units, and keeps each run's peak-velocity curve in the measured list up to date.
#include "dyno/dynoruns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/kelmodex_processor.h"
#include "core/setup.h"
#include "core/windows.h"
#include "files/dynorun.h"
#include "model/dynorun.h"
#include "model/units.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/measuredlist.h"
#include "plot/plotfunctionmk2.h"
#include "plot/windowkit.h"

namespace kelmodex::dyno {

namespace {

using plot::kit::label;
using plot::kit::button;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

using plot::kit::kLabel;
// Colour of the status text while the chosen run's curve is no longer in the measured list.
constexpr graphics::Color kProblem{0.6, 0, 0};
// The client area: with its frame and title bar it fits a 1366 x 768 screen.
constexpr double kWidth = 1180, kHeight = 660;
// The text table's row height and its left edge and width in pixels; the table spans the client
// area less 12 px each side.
constexpr double kRowHeight = 15, kTableLeft = 12, kTableWidth = kWidth - 24;
// A fixed-pitch font, so rows padded with spaces by showTable line up in columns.
const graphics::Font kRowFont{"courier", 8};
// Two speeds of different runs are the same test speed when their peak velocities differ by at
// most this fraction.
constexpr double kSameSpeed = 0.05;
// Points of a loop drawn, at most.
constexpr std::size_t kLoopPoints = 1500;

// ---- the controls ----

bool isOpen(const core::App& app) {
    // Number 0 stands for no window; the tag check keeps another window that was given the same
    // figure number from being taken for this one.
    const int n = app.state.dynoRunsWindow;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kDynoRunsTag;
}

// Looks a control up by tag in this window only and throws instead of returning null, so callers
// may use the result directly.
Control& control(core::App& app, const std::string& tag) {
    Control* c = app.gfx.findControl(app.state.dynoRunsWindow, tag);
    if (!c) throw Error("The Dyno runs window has no control '" + tag + "'.");
    return *c;
}

// Finds the axes of that tag among this window's objects.
graphics::Axes& axesOf(core::App& app, const std::string& tag) {
    return app.gfx.axes(app.gfx.findOne(app.state.dynoRunsWindow, tag));
}

// The units the main chart is set to decide every value the window shows; the runs themselves stay
// in SI.
bool chartSI(const core::App& app) { return model::isSI(core::unitsOf(app.gfx)); }

// ---- units and texts ----

double shownVelocity(double ms, bool si) { return si ? ms : ms * model::kUsVelocityFactor; }
// The US force divides newtons by the library's divisor; the velocity conversion multiplies
// instead.
double shownForce(double n, bool si) { return si ? n : n / model::kUsForceDivisor; }
// Metres are shown as millimetres in SI, e.g. 0.025 m as 25 mm, or as inches otherwise.
double shownLength(double m, bool si) { return si ? m * 1000 : m / model::kMetresPerInch; }
const char* velocityUnit(bool si) { return si ? "m/s" : "in/s"; }
const char* forceUnit(bool si) { return si ? "N" : "lbs"; }
const char* lengthUnit(bool si) { return si ? "mm" : "in"; }

// The text is cut at 63 characters by snprintf; the formats used here stay far shorter.
std::string format(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}
// Values within 1e-12 of zero, such as rounding leftovers, are shown as "0" rather than in
// exponent form; others get four significant digits.
std::string short4(double v) { return std::abs(v) < 1e-12 ? "0" : format("%.4g", v); }

// Tabs and line breaks become spaces, so each dropped stretch stays on one line of the status
// tooltip.
std::string oneLine(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// ---- the runs ----

core::DynoRunEntry* chosenRun(core::App& app) {
    // With no runs there is nothing to choose, and the table, loops and gas box show empty.
    std::vector<core::DynoRunEntry>& runs = app.state.dynoRuns;
    if (runs.empty()) return nullptr;
    int i = 0;
    // The pop-up's value is 1-based; with the window closed the first run is taken.
    if (isOpen(app)) i = static_cast<int>(control(app, "run").value) - 1;
    // The clamp keeps the index inside the list when the pop-up's value is out of step with it,
    // e.g. value 5 with three runs picks the third.
    return &runs[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(runs.size()) - 1))];
}

// Id 0 is never matched, so a run whose curve was never added finds no entry.
core::MeasuredCurve* measuredEntry(core::App& app, int id) {
    for (core::MeasuredCurve& c : app.state.measured) {
        if (c.id == id && id != 0) return &c;
    }
    return nullptr;
}

// The run's peak-velocity curve in the chart's units, as the measured list holds its entries.
core::MeasuredCurve curveOf(const core::DynoRunEntry& r, bool si) {
    // The curve comes out in whatever units the files code gives it and is converted here only
    // when they differ from the wanted ones; the labels and source stay as given.
    core::MeasuredCurve c = files::dynoRunCurve(r.analysis, r.label, r.source);
    if (!si && model::isSI(c.units)) {
        for (double& v : c.compressionVelocity) v *= model::kUsVelocityFactor;
        for (double& v : c.reboundVelocity) v *= model::kUsVelocityFactor;
        for (double& f : c.compressionForce) f /= model::kUsForceDivisor;
        for (double& f : c.reboundForce) f /= model::kUsForceDivisor;
        c.units = model::Units::US;
    } else if (si && !model::isSI(c.units)) {
        for (double& v : c.compressionVelocity) v /= model::kUsVelocityFactor;
        for (double& v : c.reboundVelocity) v /= model::kUsVelocityFactor;
        for (double& f : c.compressionForce) f *= model::kUsForceDivisor;
        for (double& f : c.reboundForce) f *= model::kUsForceDivisor;
        c.units = model::Units::SI;
    }
    return c;
}

// Returns the stem itself when no run has that label, else the first free "stem (2)", "stem (3)"
// and so on, e.g. a second "shock1" becomes "shock1 (2)".
std::string uniqueLabel(const core::App& app, const std::string& stem) {
    const auto taken = [&app](const std::string& l) {
        return std::any_of(app.state.dynoRuns.begin(), app.state.dynoRuns.end(),
                           [&l](const core::DynoRunEntry& r) { return r.label == l; });
    };
    if (!taken(stem)) return stem;
    for (int k = 2;; ++k) {
        const std::string l = stem + " (" + std::to_string(k) + ")";
        if (!taken(l)) return l;
    }
}

// The folder of the last dyno files chosen comes first, then the state's directory, and last the
// data directory under the working directory.
std::string dialogFolder(const core::App& app) {
    const core::State& s = app.state;
    if (s.pn && !s.pn->empty()) return *s.pn;
    if (!s.directory.empty()) return s.directory;
    return core::dataDirectoryText(core::workingDirectoryText(app));
}

// ---- the table ----

struct Stats {
    // Also the number of values the means and spreads below are taken over.
    std::size_t runs = 0;  // runs holding the speed (the chosen one included)
    double compressionMean = 0, compressionSpread = 0;
    double reboundMean = 0, reboundSpread = 0;
    double energyMean = 0, energySpread = 0;
};

// The spread is the sample standard deviation, dividing by n - 1; a single value gets spread 0.
// Example: {10, 14} gives mean 12, squares summing to 8, spread sqrt(8) = 2.83. Callers never pass
// an empty vector, since the chosen run always contributes.
void meanAndSpread(const std::vector<double>& v, double& mean, double& spread) {
    mean = 0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    spread = v.size() > 1 ? std::sqrt(ss / static_cast<double>(v.size() - 1)) : 0;
}

// Per speed of the chosen run: the speeds of every run (the chosen one included) within 5 % of
// its peak velocity, one per run (the nearest), and their mean and standard deviation.
std::vector<Stats> repeatStats(const core::App& app, const core::DynoRunEntry& chosen) {
    // One Stats per speed of the chosen run, in the same order, so rowCells can index them by the
    // speed's row.
    std::vector<Stats> out;
    for (const model::DynoSpeed& s : chosen.analysis.speeds) {
        std::vector<double> c, r, e;
        for (const core::DynoRunEntry& run : app.state.dynoRuns) {
            const model::DynoSpeed* best = nullptr;
            for (const model::DynoSpeed& o : run.analysis.speeds) {
                const double d = std::abs(o.peakVelocity - s.peakVelocity);
                // The tolerance is a fraction of the chosen speed's peak velocity: at 1.00 m/s,
                // another run's 0.97 and 1.04 both qualify and 0.97, the nearer, is taken.
                if (d <= kSameSpeed * s.peakVelocity &&
                    (!best || d < std::abs(best->peakVelocity - s.peakVelocity))) {
                    best = &o;
                }
            }
            // The chosen run is counted with the speed itself rather than its nearest match.
            if (&run == &chosen) best = &s;
            // A run with no speed within the tolerance adds nothing to this speed's statistics.
            if (!best) continue;
            c.push_back(best->compressionForce);
            r.push_back(best->reboundForce);
            e.push_back(best->energy);
        }
        Stats st;
        st.runs = c.size();
        meanAndSpread(c, st.compressionMean, st.compressionSpread);
        meanAndSpread(r, st.reboundMean, st.reboundSpread);
        meanAndSpread(e, st.energyMean, st.energySpread);
        out.push_back(st);
    }
    return out;
}

struct Table {
    bool si = true;
    const core::DynoRunEntry* run = nullptr;
    std::vector<Stats> stats;
    bool repeats = false;  // another run holds one of the speeds
    bool temperature = false;
};

// Gathers what both the window's table and the copied text are built from: units, chosen run,
// repeat statistics and whether the optional columns appear.
Table currentTable(core::App& app) {
    Table t;
    t.si = chartSI(app);
    t.run = chosenRun(app);
    if (!t.run) return t;
    t.stats = repeatStats(app, *t.run);
    // The repeat columns appear once any speed is matched in a second run, and then for every row.
    for (const Stats& s : t.stats) t.repeats = t.repeats || s.runs > 1;
    for (const model::DynoSpeed& s : t.run->analysis.speeds) {
        // The temperature column appears once any speed of the run has a temperature.
        t.temperature = t.temperature || s.temperature.has_value();
    }
    return t;
}

// The columns of a speed's row: the number as shown and in full precision.
struct Cell {
    std::string shown, full;
};

// The order and count here must match the cells rowCells gives, since tableText pairs them only by
// position.
std::vector<std::string> headings(const Table& t) {
    const std::string v = velocityUnit(t.si), f = forceUnit(t.si), l = lengthUnit(t.si);
    std::vector<std::string> h = {"Speed",
                                  "Peak velocity (" + v + ")",
                                  "Stroke (" + l + ")",
                                  "Cycles",
                                  "Compression force (" + f + ")",
                                  "Rebound force (" + f + ")",
                                  "Energy (J)"};
    if (t.temperature) h.push_back("Temperature");
    if (t.repeats) {
        for (const std::string& what : std::vector<std::string>{
                 "Runs", "Compression mean (" + f + ")", "Compression spread (" + f + ")",
              "Rebound mean (" + f + ")", "Rebound spread (" + f + ")", "Energy mean (J)",
              "Energy spread (J)"}) {
            h.push_back(what);
        }
    }
    return h;
}

std::vector<Cell> rowCells(const Table& t, std::size_t i) {
    const model::DynoSpeed& s = t.run->analysis.speeds[i];
    // Each number keeps a four-digit text for the window and the full text for the clipboard.
    const auto num = [](double v) { return Cell{short4(v), text::numberToText(v)}; };
    std::vector<Cell> row = {{std::to_string(i + 1), std::to_string(i + 1)},
                             num(shownVelocity(s.peakVelocity, t.si)),
                             num(shownLength(s.stroke, t.si)),
                             {std::to_string(s.cycles.size()), std::to_string(s.cycles.size())},
                             num(shownForce(s.compressionForce, t.si)),
                             num(shownForce(s.reboundForce, t.si)),
                             num(s.energy)};
    // A speed without a temperature gets an empty cell so the later columns stay in place.
    if (t.temperature) row.push_back(s.temperature ? num(*s.temperature) : Cell{});
    if (t.repeats) {
        const Stats& st = t.stats[i];
        row.push_back({std::to_string(st.runs), std::to_string(st.runs)});
        // Means and spreads over a single run add nothing, so they are shown only when more than
        // one run holds the speed.
        if (st.runs > 1) {
            row.push_back(num(shownForce(st.compressionMean, t.si)));
            row.push_back(num(shownForce(st.compressionSpread, t.si)));
            row.push_back(num(shownForce(st.reboundMean, t.si)));
            row.push_back(num(shownForce(st.reboundSpread, t.si)));
            row.push_back(num(st.energyMean));
            row.push_back(num(st.energySpread));
        } else {
            // Six empty cells stand for the means and spreads, keeping every row as long as the
            // headings.
            row.resize(row.size() + 6);
        }
    }
    return row;
}

// Tab-separated, one heading line and one line per speed in full precision; with no run only the
// heading line is returned.
std::string tableText(const Table& t) {
    std::string out;
    const std::vector<std::string> h = headings(t);
    for (std::size_t k = 0; k < h.size(); ++k) out += (k ? "\t" : "") + h[k];
    out += "\n";
    if (!t.run) return out;
    for (std::size_t i = 0; i < t.run->analysis.speeds.size(); ++i) {
        const std::vector<Cell> row = rowCells(t, i);
        for (std::size_t k = 0; k < row.size(); ++k) out += (k ? "\t" : "") + row[k].full;
        out += "\n";
    }
    return out;
}

// The short names of the window's columns, and their units below them.
std::vector<std::pair<std::string, std::string>> shortHeadings(const Table& t) {
    // Each column has a short name and, on a second header line, its unit; the order follows
    // headings.
    const std::string v = velocityUnit(t.si), f = forceUnit(t.si), l = lengthUnit(t.si);
    std::vector<std::pair<std::string, std::string>> h = {
        {"Speed", ""},     {"v peak", v},   {"stroke", l}, {"cycles", ""},
        {"comp", f},       {"reb", f},      {"energy", "J"}};
    if (t.temperature) h.emplace_back("temp", "");
    if (t.repeats) {
        for (const auto& p : std::vector<std::pair<std::string, std::string>>{
                 {"runs", ""},
                 {"comp mean", f},
                 {"\xc2\xb1", f},
                 {"reb mean", f},
                 {"\xc2\xb1", f},
                 {"energy mean", "J"},
                 {"\xc2\xb1", "J"}}) {
            h.push_back(p);
        }
    }
    return h;
}

// Counts characters rather than bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a
// two-byte character counts once when padding.
std::size_t shownChars(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads on the left to width w; a longer text is kept whole, which then shifts that row's later
// columns.
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownChars(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}

// Every column is as wide as its widest heading, unit or shown cell plus a gap of 3, so header,
// units and rows line up in the fixed-pitch font.
void showTable(core::App& app, const Table& t) {
    const auto h = shortHeadings(t);
    std::vector<std::size_t> widths(h.size());
    for (std::size_t k = 0; k < h.size(); ++k) {
        widths[k] = std::max(shownChars(h[k].first), shownChars(h[k].second));
    }
    std::vector<std::vector<Cell>> rows;
    const std::size_t n = t.run ? t.run->analysis.speeds.size() : 0;
    // Speeds beyond the table's rows are neither shown nor counted in the widths.
    for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(kDynoSpeedRows); ++i) {
        rows.push_back(rowCells(t, i));
        for (std::size_t k = 0; k < rows.back().size(); ++k) {
            widths[k] = std::max(widths[k], shownChars(rows.back()[k].shown));
        }
    }
    std::string header, units;
    for (std::size_t k = 0; k < h.size(); ++k) {
        header += right(h[k].first, widths[k] + 3);
        units += right(h[k].second, widths[k] + 3);
    }
    control(app, "header").string = header;
    control(app, "headerunits").string = units;
    // Every row is cleared first, so a run with fewer speeds leaves no text of the previous one
    // behind.
    for (int r = 1; r <= kDynoSpeedRows; ++r) {
        Control& row = control(app, "row" + std::to_string(r));
        const std::size_t i = static_cast<std::size_t>(r - 1);
        row.string.clear();
        if (i >= rows.size()) continue;
        for (std::size_t k = 0; k < rows[i].size(); ++k) row.string += right(rows[i][k].shown, widths[k] + 3);
    }
}

// ---- the loops ----

graphics::Color speedColor(std::size_t i) { return plot::overlayColor(static_cast<int>(i % 14) + 1); }

// One cycle of the speed (its first after the settling cycle): position about the cycle's
// mean, velocity from the position over a span of a hundredth of the period each side, and the
// gas-corrected force, in SI.
struct Loop {
    // Three parallel vectors of one length, the last point repeating the first.
    std::vector<double> position, velocity, force;
};

// Returns an empty loop when the speed has no cycles or its cycle holds fewer than three samples
// inside the run.
Loop loopOf(const model::RawRun& run, const model::DynoSpeed& s, double gas) {
    Loop l;
    if (s.cycles.empty()) return l;
    const model::DynoCycle& c = s.cycles.front();
    const std::size_t n = run.time.size();
    // Cycle bounds past the recorded samples are cut to the run's length.
    const std::size_t begin = std::min(c.begin, n), end = std::min(c.end, n);
    // Also keeps the divisor end - begin - 1 below at least 1.
    if (end <= begin + 2) return l;
    double mean = 0;
    for (std::size_t i = begin; i < end; ++i) mean += run.position[i];
    mean /= static_cast<double>(end - begin);
    // The mean sample interval over the cycle, used to turn the span of a hundredth of a period
    // into samples.
    const double dt = (run.time[end - 1] - run.time[begin]) / static_cast<double>(end - begin - 1);
    // E.g. a period of 0.5 s at dt = 0.001 s gives a span of 5 samples each side; a span of at
    // least 1 keeps the difference defined.
    const std::size_t span =
        dt > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(c.period / 100 / dt)))
               : 1;
    // Samples are thinned by a whole step: 6000 samples give step 4 and 1500 points.
    const std::size_t step = std::max<std::size_t>(1, (end - begin) / kLoopPoints);
    for (std::size_t i = begin; i < end; i += step) {
        // The difference window may reach past the cycle's ends but is cut to the run's first and
        // last samples.
        const std::size_t a = i >= span ? i - span : 0, b = std::min(n - 1, i + span);
        const double ddt = run.time[b] - run.time[a];
        l.position.push_back(run.position[i] - mean);
        l.velocity.push_back(ddt > 0 ? (run.position[b] - run.position[a]) / ddt : 0);
        // The gas force the run was analysed with, estimated or typed, is taken off each force
        // sample.
        l.force.push_back(run.force[i] - gas);
    }
    // Closed loops.
    l.position.push_back(l.position.front());
    // Repeating the first point closes the drawn curve.
    l.velocity.push_back(l.velocity.front());
    l.force.push_back(l.force.front());
    return l;
}

// Both plots are emptied and their labels set to the chart's units on each call, so with no run
// they show empty axes in the right units.
void drawLoops(core::App& app, const Table& t) {
    graphics::Axes& fp = axesOf(app, "forceposition");
    graphics::Axes& fv = axesOf(app, "forcevelocity");
    fp.lines.clear();
    fv.lines.clear();
    const std::string f = forceUnit(t.si);
    fp.xlabel.text = std::string("Position about mid-stroke (") + lengthUnit(t.si) + ")";
    fp.ylabel.text = "Force, gas-corrected (" + f + ")";
    fv.xlabel.text = std::string("Velocity (") + velocityUnit(t.si) + "), compression positive";
    fv.ylabel.text = "Force, gas-corrected (" + f + ")";
    if (!t.run) return;
    const auto& speeds = t.run->analysis.speeds;
    for (std::size_t i = 0; i < speeds.size() && i < static_cast<std::size_t>(kDynoSpeedRows); ++i) {
        // An unticked speed draws nothing on either plot; its colour index stays tied to its row.
        if (control(app, "speed" + std::to_string(i + 1)).value == 0) continue;
        const Loop l = loopOf(t.run->run, speeds[i], t.run->analysis.gas);
        graphics::Line p;
        p.color = speedColor(i);
        // Copied before any points are added, so both lines get the speed's colour.
        graphics::Line v = p;
        for (std::size_t k = 0; k < l.position.size(); ++k) {
            p.x.push_back(shownLength(l.position[k], t.si));
            p.y.push_back(shownForce(l.force[k], t.si));
            v.x.push_back(shownVelocity(l.velocity[k], t.si));
            v.y.push_back(shownForce(l.force[k], t.si));
        }
        fp.lines.push_back(std::move(p));
        fv.lines.push_back(std::move(v));
    }
}

// ---- keeping the window up to date ----

std::string gasText(double newtons, bool si) {
    // Rounded to one decimal in the shown unit; typedGas compares typed text with this same string
    // to tell an unchanged box.
    return text::numberToText(std::round(shownForce(newtons, si) * 10) / 10);
}

// Rebuilds everything the window shows from the state: pop-up items, speed ticks, gas box and
// note, status, loops and table.
void refresh(core::App& app) {
    const bool si = chartSI(app);
    Control& runs = control(app, "run");
    std::vector<std::string> items;
    for (const core::DynoRunEntry& r : app.state.dynoRuns) items.push_back(r.label);
    // A placeholder keeps the pop-up from being empty, so the clamp below has a range of at least
    // one.
    if (items.empty()) items.push_back("(none read)");
    runs.items = items;
    // Keeps the pop-up's choice inside the list when runs were removed since it was set.
    runs.value = std::clamp(runs.value, 1.0, static_cast<double>(items.size()));
    const Table t = currentTable(app);

    // The speed ticks: one per speed of the run, labelled with its peak velocity.
    const std::size_t speeds = t.run ? t.run->analysis.speeds.size() : 0;
    for (int k = 1; k <= kDynoSpeedRows; ++k) {
        Control& tick = control(app, "speed" + std::to_string(k));
        Control& name = control(app, "speedlabel" + std::to_string(k));
        Control& swatch = control(app, "speedswatch" + std::to_string(k));
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // Only one tick, swatch and label per speed of the run are visible; the rest stay in
        // place, hidden.
        tick.visible = name.visible = swatch.visible = i < speeds;
        swatch.background = speedColor(i);
        name.string = i < speeds
                          ? short4(shownVelocity(t.run->analysis.speeds[i].peakVelocity, si))
                          : "";
    }

    control(app, "gaslabel").string = std::string("Gas force (") + forceUnit(si) + "):";
    Control& gas = control(app, "gas");
    Control& note = control(app, "gasnote");
    Control& status = control(app, "status");
    Control& add = control(app, "addtochart");
    if (!t.run) {
        gas.string.clear();
        gas.enabled = false;
        note.string.clear();
        add.enabled = false;
        status.string = "No run read: click Dyno run\xe2\x80\xa6 (here or in the main window) and "
                        "choose one raw run or several.";
        status.foreground = kLabel;
        status.tooltip.clear();
    } else {
        const core::DynoRunEntry& r = *t.run;
        gas.enabled = true;
        gas.string = gasText(r.analysis.gas, si);
        note.string = r.gasOverride
                          ? "as typed; estimated " + gasText(r.analysis.gasEstimated, si) + " " +
                                forceUnit(si) + " (empty the box to use it)"
                          : std::string("estimated from the two slowest speeds; type another to "
                                        "correct the forces by it");
        // The curve counts as on the chart only while the measured list holds the run's id.
        const bool onChart = measuredEntry(app, r.measuredId) != nullptr;
        add.enabled = !onChart;
        std::string s = "Read from " + r.source + ".";
        if (!onChart) s += " Its curve is no longer on the chart (Add to chart puts it back).";
        // Transitions between speeds may be many: counted here, each named in the tooltip.
        std::string dropped;
        // Each dropped stretch becomes one line of the tooltip while the status itself only counts
        // them.
        for (const std::string& d : r.analysis.dropped) dropped += (dropped.empty() ? "" : "\n") + oneLine(d);
        if (!r.analysis.dropped.empty()) {
            const std::size_t k = r.analysis.dropped.size();
            s += " " + std::to_string(k) + (k == 1 ? " stretch" : " stretches") +
                 " with too few whole cycles for a test speed left out (point here for each).";
        }
        status.string = s;
        status.tooltip = dropped;
        status.foreground = onChart ? kLabel : kProblem;
    }
    drawLoops(app, t);
    showTable(app, t);
    // Last, once every control and both axes are set for the redraw.
    app.gfx.touch(app.state.dynoRunsWindow);
}

// Puts a run's curve on the chart again, or brings the entry it has there up to date (its
// label, colour, style and Show tick stay).
void updateCurve(core::App& app, core::DynoRunEntry& r) {
    // Does nothing when the run's entry was removed from the measured list; only Add to chart puts
    // it back.
    core::MeasuredCurve* entry = measuredEntry(app, r.measuredId);
    if (!entry) return;
    // The new curve is converted to the units the entry already has, and only its four data
    // vectors are replaced.
    const core::MeasuredCurve c = curveOf(r, model::isSI(entry->units));
    entry->compressionVelocity = c.compressionVelocity;
    entry->compressionForce = c.compressionForce;
    entry->reboundVelocity = c.reboundVelocity;
    entry->reboundForce = c.reboundForce;
    plot::redrawWithHeldCurves(app);
}

void followOthers(core::App& app) {
    // A program-wide follow-up, when set, takes over updating the windows; otherwise only this one
    // is refreshed.
    if (app.afterAction) app.afterAction(app);
    else if (isOpen(app)) refresh(app);
}

// The gas box typed in: a number of 0 or more in the chart's force unit analyses the run again
// with it; an empty box goes back to the estimate. Anything else is refused and nothing changes.
void typedGas(core::App& app) {
    // The box's text is trimmed of spaces and tabs; a box of only blanks is emptied by the first
    // erase, and the second then erases nothing.
    core::DynoRunEntry* r = chosenRun(app);
    if (!r) return;
    const bool si = chartSI(app);
    Control& box = control(app, "gas");
    std::string typed = box.string;
    typed.erase(0, typed.find_first_not_of(" \t"));
    typed.erase(typed.find_last_not_of(" \t") + 1);
    std::optional<double> gas;
    if (!typed.empty()) {
        // Without this, pressing Return on the shown estimate would turn it into a typed value.
        if (typed == gasText(r->analysis.gas, si)) return;  // the value shown, unchanged
        const std::optional<double> v = text::toNumber(typed);
        // Before the error, the box is set back to the value in use, so nothing changes.
        if (!v || !std::isfinite(*v) || *v < 0) {
            box.string = gasText(r->analysis.gas, si);
            app.gfx.touch(app.state.dynoRunsWindow);
            throw Error("The gas force '" + typed + "' is not a number of 0 or more: type the " +
                        "gas force in " + forceUnit(si) + ", or empty the box to use the estimate.");
        }
        // A US value is turned back into newtons for the analysis.
        gas = si ? *v : *v * model::kUsForceDivisor;
    } else if (!r->gasOverride) {
        refresh(app);
        return;
    }
    model::DynoAnalysis a;
    try {
        // The analysis goes into a local first, so a failure leaves the run and its curve as they
        // were.
        a = model::analyseDynoRun(r->run, gas);
    } catch (const std::exception& e) {
        box.string = gasText(r->analysis.gas, si);
        throw Error("The run '" + r->label + "' could not be analysed with that gas force: " +
                    e.what());
    }
    r->analysis = std::move(a);
    // Holds no value when the box was emptied, which refresh reads as the estimate in use.
    r->gasOverride = gas;
    updateCurve(app, *r);
    followOthers(app);
}

void addToChart(core::App& app) {
    core::DynoRunEntry* r = chosenRun(app);
    // A run whose curve is still in the measured list is left alone, so it is never added twice.
    if (!r || measuredEntry(app, r->measuredId)) return;
    // Added in SI, as importDynoRuns adds new runs; the new id is what measuredEntry later finds.
    r->measuredId = plot::addMeasuredCurve(app, curveOf(*r, true));
    followOthers(app);
}

std::string withTxtExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is compared without case, so "run.TXT" is kept while "run.csv" becomes
    // "run.csv.txt".
    return ext == ".txt" ? file : file + ".txt";
}

void exportRun(core::App& app) {
    const core::DynoRunEntry* r = chosenRun(app);
    if (!r) throw Error("No dyno run is read: read one with Dyno run\xe2\x80\xa6 first.");
    const bool si = chartSI(app);
    const graphics::FileChoice choice = app.services->saveFile(
        dialogFolder(app) + "*.txt", "Export the peak-velocity curve (Roehrig text)");
    if (choice.cancelled) return;
    const std::string file = choice.folder + withTxtExtension(choice.file);
    std::error_code ec;
    // The dialog asked about the name typed; a file under the name with ".txt" added is asked
    // about here.
    if (file != choice.folder + choice.file && std::filesystem::exists(file, ec)) {
        const std::optional<std::size_t> answer = app.services->askChoice(
            "Export", "The file '" + file + "' exists. Replace it?", {"Replace", "Cancel"});
        // Any answer but Replace, including a dismissed question, leaves the file untouched.
        if (answer != std::size_t{0}) return;
    }
    // Written in the chart's units, as the status below reports.
    files::writeRoehrigCurve(file, model::peakVelocityCurve(r->analysis), si);
    Control& status = control(app, "status");
    status.string = "The peak-velocity curve of " + r->label + " was written to " + file +
                    " (" + (si ? "m/s, N" : "in/s, lbs") + "); Roehrig reads it back.";
    status.foreground = kLabel;
    app.gfx.touch(app.state.dynoRunsWindow);
}

// Another run chosen: all its speeds' loops are drawn.
void chooseRun(core::App& app) {
    // Every tick is set, so a newly chosen run shows all its speeds' loops.
    for (int k = 1; k <= kDynoSpeedRows; ++k) control(app, "speed" + std::to_string(k)).value = 1;
    refresh(app);
}

// Wraps a handler in runGuarded and skips it when the window was closed by the time it runs; it
// holds a pointer, so the App must outlive the window's controls.
std::function<void()> guarded(core::App& app, void (*work)(core::App&)) {
    core::App* a = &app;
    return [a, work] {
        core::runGuarded(*a, [a, work] {
            if (isOpen(*a)) work(*a);
        });
    };
}

// Axes placed in pixels of the client area, with box, grid and fonts shared by both plots.
graphics::Axes plotAxes(std::string tag, Rect position, std::string title) {
    graphics::Axes a;
    a.tag = std::move(tag);
    a.units = graphics::Units::Pixels;
    a.position = position;
    a.box = true;
    a.grid = true;
    a.tickFont = {"arial", 7};
    a.title = {std::move(title), {"arial", 9}, true};
    a.xlabel = {"", {"arial", 8}, true};
    a.ylabel = {"", {"arial", 8}, true};
    return a;
}

}  // namespace

int openDynoRuns(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // An open window is raised and refreshed instead of built a second time.
    if (isOpen(app)) {
        g.raiseFigure(app.state.dynoRunsWindow);
        refresh(app);
        return app.state.dynoRunsWindow;
    }
    graphics::Figure& f = plot::kit::newToolWindow(app, "Dyno runs", kDynoRunsTag, kWidth, kHeight);
    const int n = f.number;
    // Stored before any control is added, since control() and refresh find the window through this
    // number.
    app.state.dynoRunsWindow = n;

    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    // Positions count up from the bottom of the client area, so each row below the top one
    // subtracts from y.
    double y = kHeight - 34;
    add(label("Run:", {12, y, 36, 20}));
    Control run;
    run.style = ControlStyle::PopupMenu;
    run.tag = "run";
    run.items = {"(none read)"};
    run.value = 1;
    run.position = {50, y, 300, 22};
    run.tooltip = "The run whose table, gas force and loops the window shows";
    run.onClick = guarded(app, chooseRun);
    add(run);
    Control open = button("openruns", "Dyno run\xe2\x80\xa6", {362, y, 100, 24},
                          "Read one raw dyno run or several; each adds its peak-velocity curve "
                          "to the chart");
    // Not wrapped by guarded, so reading runs does not depend on this window being open.
    open.onClick = [a = &app] { core::runGuarded(*a, [a] { importDynoRuns(*a); }); };
    add(open);
    Control back = button("addtochart", "Add to chart", {472, y, 110, 24},
                          "Puts the run's peak-velocity curve on the chart again after it was "
                          "removed or cleared");
    back.onClick = guarded(app, addToChart);
    add(back);
    Control copy = button("copytable", "Copy table", {910, y, 110, 24},
                          "Copy the run's table to the clipboard");
    copy.onClick = guarded(app, [](core::App& x) { x.services->copyText(dynoRunsText(x)); });
    add(copy);
    Control exp = button("export", "Export\xe2\x80\xa6", {1030, y, 130, 24},
                         "Write the run's peak-velocity curve as a Roehrig text file, in the "
                         "chart's units");
    exp.onClick = guarded(app, exportRun);
    add(exp);

    y -= 32;
    add(label("", {12, y, 120, 20}, "gaslabel"));
    Control gas;
    gas.style = ControlStyle::Edit;
    gas.tag = "gas";
    gas.position = {134, y, 80, 22};
    gas.align = Align::Left;
    gas.tooltip = "The gas force the run's forces are corrected by; type another (Return) or "
                  "empty the box for the estimate";
    // Runs when the box's edit is taken, e.g. on Return as its tooltip says.
    gas.onClick = guarded(app, typedGas);
    add(gas);
    add(label("", {222, y, 700, 20}, "gasnote"));

    // The status line sits one row below the gas row.
    Control status = label("", {12, y - 28, kWidth - 24, 20}, "status");
    status.font = {"arial", 8};
    add(status);

    // The speeds whose loops are drawn.
    y -= 56;
    add(label("Loops of:", {12, y, 64, 20}));
    for (int k = 1; k <= kDynoSpeedRows; ++k) {
        Control tick;
        tick.style = ControlStyle::CheckBox;
        tick.tag = "speed" + std::to_string(k);
        tick.value = 1;
        // Each speed takes 66 px: the tick, a colour swatch 16 px to its right, then the speed's
        // label 30 px to its right.
        tick.position = {78 + 66.0 * (k - 1), y + 3, 14, 14};
        tick.background = plot::kWindowBeige;
        tick.tooltip = "Draw this speed's loops (peak velocity in the chart's unit)";
        tick.onClick = guarded(app, refresh);
        add(tick);
        // A swatch of the loops' colour, then the speed.
        Control swatch;
        swatch.style = ControlStyle::Frame;
        swatch.tag = "speedswatch" + std::to_string(k);
        swatch.position = {94 + 66.0 * (k - 1), y + 6, 12, 8};
        add(swatch);
        Control name = label("", {108 + 66.0 * (k - 1), y, 36, 20}, "speedlabel" + std::to_string(k));
        name.font = {"arial", 8};
        add(name);
    }

    // The two plots share bottom, size and title style, 110 px apart.
    constexpr double kPlotBottom = 318, kPlotHeight = 170, kPlotWidth = 480;
    g.addAxes(n, plotAxes("forceposition", {80, kPlotBottom, kPlotWidth, kPlotHeight},
                          "Force against position, one cycle per speed"));
    g.addAxes(n, plotAxes("forcevelocity", {80 + kPlotWidth + 110, kPlotBottom, kPlotWidth,
                                             kPlotHeight},
                          "Force against velocity, one cycle per speed"));

    // The table below.
    y = 266;
    // showTable writes "header", "headerunits" and the row controls, none of which is added above,
    // and control() throws for a missing one.
    plot::kit::addTextTable(g, n, kTableLeft, y, kTableWidth, kRowHeight, kDynoSpeedRows, kRowFont);
    // Fills the new window from the state before it is returned.
    refresh(app);
    return n;
}

void importDynoRuns(core::App& app) {
    if (!app.services) throw Error("No file dialog is available in this program.");
    const std::vector<graphics::FileChoice> chosen = app.services->openFiles(
        dialogFolder(app) + "*.csv", "Dyno run: open one raw run or several");
    if (chosen.empty()) return;
    // The first chosen file's folder becomes the next dialog's starting folder through
    // dialogFolder.
    app.state.pn = chosen.front().folder;
    app.state.fn = chosen.front().file;
    std::vector<std::string> refused;
    int last = 0;
    for (const graphics::FileChoice& c : chosen) {
        const std::filesystem::path file = std::filesystem::path(c.folder) / c.file;
        core::DynoRunEntry r;
        // A file that cannot be read or analysed is noted and skipped; the others are still read.
        try {
            r.run = files::readDynoRun(file);
            r.analysis = model::analyseDynoRun(r.run);
        } catch (const std::exception& e) {
            refused.push_back("'" + c.file + "': " + e.what());
            continue;
        }
        r.source = file.string();
        r.label = uniqueLabel(app, file.stem().string());
        // The curve is put in the measured list before the run is stored, so the stored run holds
        // the id of its entry.
        r.measuredId = plot::addMeasuredCurve(app, curveOf(r, true));
        app.state.dynoRuns.push_back(std::move(r));
        // The 1-based position of the last run read, which becomes the pop-up's choice.
        last = static_cast<int>(app.state.dynoRuns.size());
    }
    if (last != 0) {
        // Opens or raises the window, then shows the last run read with all its loops ticked.
        openDynoRuns(app);
        control(app, "run").value = last;
        chooseRun(app);
        followOthers(app);
    }
    if (!refused.empty()) {
        std::string m = refused.size() == 1 ? "This dyno run was not read (nothing of it changed):"
                                            : "These dyno runs were not read (nothing of them "
                                              "changed):";
        for (const std::string& r : refused) m += "\n" + r;
        if (last != 0) m += "\nThe other runs were read.";
        // The refusals are thrown only after the runs that were read are kept and shown.
        throw Error(m);
    }
}

void followDynoRuns(core::App& app) {
    if (!isOpen(app)) return;
    try {
        // Refreshing may throw, e.g. for a missing control; the error is caught so the action
        // being followed does not fail.
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* s = app.gfx.findControl(app.state.dynoRunsWindow, "status")) s->string = e.what();
    }
}

std::string dynoRunsText(core::App& app) {
    // The table depends on the window's Run pop-up, so it is refused while the window is closed.
    if (!isOpen(app)) throw Error("The Dyno runs window is not open.");
    return tableText(currentTable(app));
}

}  // namespace kelmodex::dyno
