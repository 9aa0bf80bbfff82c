// The list of measured curves: adding, removing, styling, drawing and converting its entries.
#include "plot/measuredlist.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "model/units.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "plot/rescale.h"

namespace kelmodex::plot {

namespace {

// Ids are unique within the list, so the first match is the only one.
core::MeasuredCurve* findEntry(core::State& s, int id) {
    for (core::MeasuredCurve& c : s.measured) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// exceptId lets a renamed entry keep its own label. uniqueLabel passes 0 because the new entry is
// not yet in the list.
bool labelTaken(const core::State& s, const std::string& label, int exceptId) {
    return std::any_of(s.measured.begin(), s.measured.end(), [&](const core::MeasuredCurve& c) {
        return c.id != exceptId && c.label == label;
    });
}

// Any kind outside the listed cases falls through to the generic label.
std::string defaultLabel(core::MeasuredKind kind) {
    switch (kind) {
        case core::MeasuredKind::Import: return "Imported curve";
        case core::MeasuredKind::Roehrig: return "Dynamometer curve";
        case core::MeasuredKind::DynoRun: return "Dyno run";
        case core::MeasuredKind::Recording: return "Dynamometer recording";
    }
    return "Measured curve";
}

// "Imported curve", then "Imported curve 2", "Imported curve 3", ...: the identification list
// tells the curves apart by their labels.
std::string uniqueLabel(const core::State& s, const std::string& wanted) {
    // With "Imported curve" and "Imported curve 2" taken, the next label is "Imported curve 3".
    // The loop ends because the list holds finitely many labels.
    if (!labelTaken(s, wanted, 0)) return wanted;
    for (int n = 2;; ++n) {
        const std::string l = wanted + " " + std::to_string(n);
        if (!labelTaken(s, l, 0)) return l;
    }
}

// Colour and style are compared as written, so "b" and an equal #rrggbb code count as different
// pairs.
bool styleTaken(const core::State& s, const std::string& color, const std::string& style) {
    return std::any_of(s.measured.begin(), s.measured.end(), [&](const core::MeasuredCurve& c) {
        return c.color == color && c.lineStyle == style;
    });
}

// The first import keeps the blue dashed line and the first Roehrig export the black dashed line
// they always had; every other entry takes the first pair of the table no entry uses.
void chooseStyle(const core::State& s, core::MeasuredCurve& c) {
    // Table pairs 0 and 1 are reserved for imports and Roehrig exports. When the reserved pair is
    // taken, the search continues from pair 2 like any other kind.
    const auto& table = measuredStyles();
    std::size_t first = 2;
    if (c.kind == core::MeasuredKind::Import) first = 0;
    if (c.kind == core::MeasuredKind::Roehrig) first = 1;
    if (first < 2 && !styleTaken(s, table[first].color, table[first].lineStyle)) {
        c.color = table[first].color;
        c.lineStyle = table[first].lineStyle;
        return;
    }
    for (std::size_t i = 2; i < table.size(); ++i) {
        if (!styleTaken(s, table[i].color, table[i].lineStyle)) {
            c.color = table[i].color;
            c.lineStyle = table[i].lineStyle;
            return;
        }
    }
    // When every pair is in use, pairs 2 onward repeat by id. The table has 12 pairs, so id 13
    // takes pair 2 + 13 % 10 = 5, Brown dashed.
    const MeasuredStyle& again = table[2 + static_cast<std::size_t>(c.id) % (table.size() - 2)];
    c.color = again.color;
    c.lineStyle = again.lineStyle;
}

graphics::Color parseColor(const std::string& text) {
    // Each hex pair becomes a fraction of 255: "#ff0000" gives red 1.0 and green and blue 0.
    if (text.size() == 7 && text[0] == '#') {
        graphics::Color out{};
        double* parts[3] = {&out.r, &out.g, &out.b};
        for (int i = 0; i < 3; ++i) {
            const std::string hex = text.substr(1 + 2 * static_cast<std::size_t>(i), 2);
            // Both characters are checked first because stoi would accept a pair like "1g" by
            // reading only its first digit.
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                throw Error("The colour \"" + text + "\" is not one the chart can draw: use a "
                            "letter (b, k, r, g, c, m, y) or #rrggbb.");
            }
            *parts[i] = std::stoi(hex, nullptr, 16) / 255.0;
        }
        return out;
    }
    // Only these seven letters are allowed; any other single letter is refused.
    if (text.size() == 1 && std::string("rgbkcmy").find(text[0]) != std::string::npos) {
        return graphics::parseLineSpec(text).color;
    }
    throw Error("The colour \"" + text +
                "\" is not one the chart can draw: use a letter (b, k, r, g, c, m, y) or #rrggbb.");
}

// Only these exact spellings are accepted; surrounding spaces are refused.
graphics::LineStyle parseStyle(const std::string& text) {
    if (text == "--") return graphics::LineStyle::Dashed;
    if (text == ":") return graphics::LineStyle::Dotted;
    if (text == "-.") return graphics::LineStyle::DashDot;
    if (text == "-") return graphics::LineStyle::Solid;
    throw Error("The line style \"" + text + "\" is not one the chart can draw: use --, :, -. or -.");
}

// The two directions are inverses: toSI divides the velocity by the factor and the other direction
// multiplies by it. Force works the opposite way round with its divisor.
double toChartVelocity(double v, bool toSI) {
    return toSI ? v / model::kUsVelocityFactor : v * model::kUsVelocityFactor;
}
double toChartForce(double f, bool toSI) {
    return toSI ? f * model::kUsForceDivisor : f / model::kUsForceDivisor;
}

// All four rows are converted and the entry's units are set to match. Callers convert only entries
// whose units differ from the target.
void convertEntry(core::MeasuredCurve& c, bool toSI) {
    for (core::Row* v : {&c.compressionVelocity, &c.reboundVelocity}) {
        for (double& x : *v) x = toChartVelocity(x, toSI);
    }
    for (core::Row* f : {&c.compressionForce, &c.reboundForce}) {
        for (double& x : *f) x = toChartForce(x, toSI);
    }
    c.units = toSI ? model::Units::SI : model::Units::US;
}

core::Row importColumn(const core::NumberMatrix& m, std::size_t c) {
    core::Row out(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) out[r] = m.at(r, c);
    return out;
}

// Makes the change and draws the chart again as Rescale draws it (an action of its own, so the
// windows that follow the chart follow it too); a refused redraw takes the change back.
void changeAndRedraw(core::App& app, const std::function<void()>& change) {
    const std::vector<core::MeasuredCurve> before = app.state.measured;
    change();
    try {
        core::runHandler(app, rescale);
    } catch (...) {
        app.state.measured = before;
        throw;
    }
}

// Throws for an id that was removed, such as a stale row of a window.
core::MeasuredCurve& entryOrThrow(core::State& s, int id) {
    core::MeasuredCurve* c = findEntry(s, id);
    if (!c) throw Error("That measured curve is no longer in the list.");
    return *c;
}

}  // namespace

// A function-local static built once. The first two pairs' order is what chooseStyle reserves.
const std::vector<MeasuredStyle>& measuredStyles() {
    // Dashed, dotted and dash-dotted lines in colours apart from the overlays' fourteen.
    static const std::vector<MeasuredStyle> table = {
        {"Blue dashed", "b", "--"},          {"Black dashed", "k", "--"},
        {"Crimson dashed", "#d62728", "--"}, {"Teal dash-dot", "#008080", "-."},
        {"Purple dotted", "#6a3d9a", ":"},   {"Brown dashed", "#8c564b", "--"},
        {"Pink dash-dot", "#e377c2", "-."},  {"Grey dotted", "#555555", ":"},
        {"Olive dashed", "#808000", "--"},   {"Navy dash-dot", "#000080", "-."},
        {"Black dotted", "k", ":"},          {"Blue dash-dot", "b", "-."},
    };
    return table;
}

// The line has no points, only colour and style. It throws Error for an unreadable colour or
// style, which is why callers also use it as a check.
graphics::Line measuredLine(const core::MeasuredCurve& c) {
    graphics::Line l;
    l.color = parseColor(c.color);
    l.style = parseStyle(c.lineStyle);
    return l;
}

// Refused before an id is taken, so a bad curve changes nothing.
int appendMeasuredCurve(core::State& s, core::MeasuredCurve curve, model::Units chartUnits) {
    if (curve.compressionVelocity.size() != curve.compressionForce.size() ||
        curve.reboundVelocity.size() != curve.reboundForce.size()) {
        throw Error("The measured curve \"" + curve.label +
                    "\" has branches of unequal velocity and force counts; it was not added.");
    }
    // A colour and style of its own are checked before anything changes; without both, it
    // takes a free pair of the table.
    if (!curve.color.empty() && !curve.lineStyle.empty()) measuredLine(curve);
    // An unreadable own style throws here, before the state is touched.
    if (curve.units != chartUnits) convertEntry(curve, model::isSI(chartUnits));
    curve.id = s.nextMeasuredId++;
    // Label and style are settled before the push, so the new entry never collides with itself.
    curve.label = uniqueLabel(s, curve.label.empty() ? defaultLabel(curve.kind) : curve.label);
    if (curve.color.empty() || curve.lineStyle.empty()) chooseStyle(s, curve);
    s.measured.push_back(std::move(curve));
    return s.measured.back().id;
}

// Units and typed limits are read and the current window noted before drawing, because drawing
// selects the chart window; the window current before is selected again afterwards.
int addMeasuredCurve(core::App& app, core::MeasuredCurve curve) {
    const model::Units units = core::unitsOf(app.gfx);
    const int id = appendMeasuredCurve(app.state, std::move(curve), units);
    const core::Setup setup = core::readSetup(app.gfx);
    const int figure = app.gfx.currentFigureNumber();
    drawMeasuredCurve(app, *findMeasuredCurve(app.state, id));
    // The limits typed now, when they can be read; otherwise the chart keeps its own.
    try {
        const ChartLimits limits = checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);
        app.gfx.grid(true);
        setLimits(app.gfx, limits);
        app.gfx.setZoom(true);
    } catch (const Error&) {
    }
    if (figure != 0 && app.gfx.isOpen(figure)) app.gfx.selectFigure(figure);
    return id;
}

// An unknown id does nothing. The globals are copied because changeAndRedraw restores only the
// list.
void removeMeasuredCurve(core::App& app, int id) {
    core::State& s = app.state;
    if (!findEntry(s, id)) return;
    const core::NumberMatrix import = s.import;
    const core::Row cvel = s.Cvel, cforce = s.Cforce, rvel = s.Rvel, rforce = s.Rforce;
    try {
        changeAndRedraw(app, [&s, id] {
            const core::MeasuredCurve* inImport = importEntry(s);
            const core::MeasuredCurve* inRoehrig = roehrigEntry(s);
            // Worked out before the erase, since erasing invalidates these pointers.
            const bool wasImport = inImport && inImport->id == id;
            const bool wasRoehrig = inRoehrig && inRoehrig->id == id;
            std::erase_if(s.measured, [id](const core::MeasuredCurve& c) { return c.id == id; });
            // The globals hold the last entry of their kind: the one before the removed one,
            // or what the program starts with when there is none (so that a removed curve
            // does not stay on the chart through them).
            const auto last = [&s](core::MeasuredKind kind) -> const core::MeasuredCurve* {
                for (auto it = s.measured.rbegin(); it != s.measured.rend(); ++it) {
                    if (it->kind == kind) return &*it;
                }
                return nullptr;
            };
            if (wasImport) {
                const core::MeasuredCurve* c = last(core::MeasuredKind::Import);
                if (!c) {
                    // With no import left, the global becomes the single row of zeros the program
                    // starts with, which chartBranches does not list.
                    s.import = core::NumberMatrix::row({0, 0, 0});
                } else {
                    // The velocity, compression force and rebound force rows fill the three
                    // columns. The rebound velocity is not kept, since the global has one velocity
                    // column for both branches.
                    core::NumberMatrix m{c->compressionVelocity.size(), 3, {}};
                    for (const core::Row* col : {&c->compressionVelocity, &c->compressionForce, &c->reboundForce}) {
                        m.data.insert(m.data.end(), col->begin(), col->end());
                    }
                    s.import = std::move(m);
                }
            }
            if (wasRoehrig) {
                const core::MeasuredCurve* c = last(core::MeasuredKind::Roehrig);
                // With no Roehrig entry left the globals become empty, so holdsDynoCurve reports
                // nothing held.
                s.Cvel = c ? c->compressionVelocity : core::Row{};
                s.Cforce = c ? c->compressionForce : core::Row{};
                s.Rvel = c ? c->reboundVelocity : core::Row{};
                s.Rforce = c ? c->reboundForce : core::Row{};
            }
        });
    } catch (...) {
        s.import = import;
        s.Cvel = cvel;
        s.Cforce = cforce;
        s.Rvel = rvel;
        s.Rforce = rforce;
        throw;
    }
}

const core::MeasuredCurve* findMeasuredCurve(const core::State& s, int id) {
    for (const core::MeasuredCurve& c : s.measured) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

void setMeasuredShown(core::App& app, int id, bool show) {
    core::MeasuredCurve& c = entryOrThrow(app.state, id);
    changeAndRedraw(app, [&c, show] { c.show = show; });
}

void setMeasuredLabel(core::App& app, int id, const std::string& label) {
    core::MeasuredCurve& c = entryOrThrow(app.state, id);
    std::string trimmed = label;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    if (trimmed.empty()) throw Error("A measured curve needs a label. Type one.");
    // The entry's own label is excluded, so retyping it passes. An unchanged label then returns
    // without a redraw.
    if (labelTaken(app.state, trimmed, id)) {
        throw Error("Another measured curve is labelled \"" + trimmed + "\". Type another label.");
    }
    if (trimmed == c.label) return;
    changeAndRedraw(app, [&c, trimmed] { c.label = trimmed; });
}

void setMeasuredStyle(core::App& app, int id, const std::string& color,
                      const std::string& lineStyle) {
    core::MeasuredCurve& c = entryOrThrow(app.state, id);
    // Both are checked before the change, so a bad colour or style throws with no redraw and no
    // change.
    parseColor(color);
    parseStyle(lineStyle);
    changeAndRedraw(app, [&c, color, lineStyle] {
        c.color = color;
        c.lineStyle = lineStyle;
    });
}

// Newest first, so among equal imports the last added is the one returned. The doubles must match
// exactly, and a matrix of fewer than three columns matches no entry.
const core::MeasuredCurve* importEntry(const core::MeasuredCurves& s) {
    const core::NumberMatrix& m = s.import;
    if (m.cols < 3) return nullptr;
    const core::Row v = importColumn(m, 0);
    for (auto it = s.measured.rbegin(); it != s.measured.rend(); ++it) {
        if (it->kind != core::MeasuredKind::Import) continue;
        if (it->compressionVelocity == v && it->reboundVelocity == v &&
            it->compressionForce == importColumn(m, 1) && it->reboundForce == importColumn(m, 2)) {
            return &*it;
        }
    }
    return nullptr;
}

// Same matching as importEntry, against the four dynamometer rows.
const core::MeasuredCurve* roehrigEntry(const core::MeasuredCurves& s) {
    for (auto it = s.measured.rbegin(); it != s.measured.rend(); ++it) {
        if (it->kind != core::MeasuredKind::Roehrig) continue;
        if (it->compressionVelocity == s.Cvel && it->compressionForce == s.Cforce &&
            it->reboundVelocity == s.Rvel && it->reboundForce == s.Rforce) {
            return &*it;
        }
    }
    return nullptr;
}

// DynoRun and Recording entries follow the dynamometer Hold box, like Roehrig exports.
bool measuredHeld(const core::MeasuredCurve& c, bool holdimport, bool holdroehrig) {
    switch (c.kind) {
        case core::MeasuredKind::Import: return holdimport;
        case core::MeasuredKind::Roehrig:
        case core::MeasuredKind::DynoRun:
        case core::MeasuredKind::Recording: return holdroehrig;
    }
    return false;
}

// Entries the globals hold are left out because heldCurveRedraw already draws them.
std::vector<const core::MeasuredCurve*> extraMeasuredCurves(const core::State& s,
                                                           bool holdimport, bool holdroehrig) {
    const core::MeasuredCurve* inImport = importEntry(s);
    const core::MeasuredCurve* inRoehrig = roehrigEntry(s);
    std::vector<const core::MeasuredCurve*> out;
    for (const core::MeasuredCurve& c : s.measured) {
        if (&c == inImport || &c == inRoehrig) continue;
        if (c.show && measuredHeld(c, holdimport, holdroehrig)) out.push_back(&c);
    }
    return out;
}

// Both branches are drawn in the entry's style, with hold after each so they add to the chart. The
// entry's label is then named once in the list.
void drawMeasuredCurve(core::App& app, const core::MeasuredCurve& c) {
    graphics::Graphics& g = app.gfx;
    const graphics::Line style = measuredLine(c);
    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(app.state.plothandle);
    graphics::Line comp = style;
    comp.x = c.compressionVelocity;
    comp.y = c.compressionForce;
    g.plot(comp.x, comp.y, style);
    g.hold(true);
    g.plot(c.reboundVelocity, c.reboundForce, style);
    g.hold(true);
    noteChartCurve(app, c.label, style);
}

void drawMeasuredCurves(core::App& app, bool holdimport, bool holdroehrig) {
    const auto extra = extraMeasuredCurves(app.state, holdimport, holdroehrig);
    // Checks every style first, so a bad one throws before any curve is drawn.
    for (const core::MeasuredCurve* c : extra) measuredLine(*c);  // every one drawable first
    for (const core::MeasuredCurve* c : extra) drawMeasuredCurve(app, *c);
}

// Converts only entries whose units differ from the target; the globals are not touched here.
void convertMeasuredCurves(core::State& s, bool toSI) {
    for (core::MeasuredCurve& c : s.measured) {
        if (model::isSI(c.units) != toSI) convertEntry(c, toSI);
    }
}

// A redraw with no change, run as its own action, so there is nothing to take back if it is
// refused.
void redrawWithHeldCurves(core::App& app) {
    changeAndRedraw(app, [] {});
}

}  // namespace kelmodex::plot
