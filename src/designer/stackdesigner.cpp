// The shim stack designer window, built from the graphics model's ordinary controls.
#include "designer/stackdesigner.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "designer/designerstack.h"
#include "files/valvelibrary.h"
#include "model/shimcard.h"
#include "model/stackanchor.h"
#include "model/valveseat.h"
#include "platform/error.h"
#include "platform/graphics/textmetrics.h"
#include "platform/text/textutil.h"
#include "plot/designercurves.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "synthesis/stackcurve.h"
#include "synthesis/view.h"
#include "windows/plotfigure.h"
#include "windows/resources.h"

namespace kelmodex::designer {
namespace {

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

// The layout places controls from the bottom edge up: the action buttons at y 12, the title at
// kHeight - 30.
constexpr double kWidth = 760, kHeight = 560;
// The deflection drawing, in pixels of the window.
constexpr Rect kDrawing{440, 262, 300, 200};
// refresh sets the status line back to this red on every pass. Only a successful save turns it
// blue.
const graphics::Color kStatusRed{0.7, 0, 0};

// What the window knows besides its controls: the stack it started from.
struct Designer {
    // Not owned; the designer only reaches the application through it.
    core::App* app = nullptr;
    // Number of the designer's figure; every control lookup goes through it.
    int figure = 0;
    // The axes that drawDeflection clears and refills.
    graphics::ObjectId drawing = 0;
    // The card stack the window started from. Percentages, curves and change texts are measured
    // against it.
    synthesis::StackBase base;
};

Control text(std::string s, Rect pos, Align align = Align::Left) {
    Control c;
    c.style = ControlStyle::Text;
    c.string = std::move(s);
    c.position = pos;
    c.background = windows::kWindowBeige;
    c.foreground = windows::kLabelBlue;
    c.font = {"arial", 9};
    c.align = align;
    return c;
}

Control button(std::string s, std::string tag, Rect pos) {
    Control c;
    c.style = ControlStyle::PushButton;
    c.string = std::move(s);
    c.tag = std::move(tag);
    c.position = pos;
    c.background = windows::kWindowBeige;
    c.foreground = windows::kLabelBlue;
    c.font = {"arial", 9};
    return c;
}

Control edit(std::string s, std::string tag, Rect pos) {
    Control c;
    c.style = ControlStyle::Edit;
    c.string = std::move(s);
    c.tag = std::move(tag);
    c.position = pos;
    c.font = {"arial", 9};
    // liveEdit makes onClick run on each key, so refresh follows the typing.
    c.liveEdit = true;  // the curve follows every key
    return c;
}

// The value is the 1-based index of the chosen item: 1 is the first item, 2 the second.
Control popup(std::vector<std::string> items, double value, std::string tag, Rect pos) {
    Control c;
    c.style = ControlStyle::PopupMenu;
    c.items = std::move(items);
    c.value = value;
    c.tag = std::move(tag);
    c.position = pos;
    c.font = {"arial", 9};
    return c;
}

// A missing tag throws Error. Inside refresh's try block, this lands in the status line.
Control& control(Designer& d, const std::string& tag) {
    Control* c = d.app->gfx.findControl(d.figure, tag);
    if (!c) throw Error("The designer window has no control " + tag + ".");
    return *c;
}

// For example, ("thickness", 3) gives "thickness3". The same k ties a row's radio, three cells and
// role label together.
std::string rowTag(const char* what, int k) {
    return what + std::to_string(k);
}

// Counts the leading visible thickness cells. This relies on setRows keeping the shown rows a
// contiguous prefix.
int rowCount(Designer& d) {
    int n = 0;
    while (n < kMaxRows && control(d, rowTag("thickness", n + 1)).visible) ++n;
    return n;
}

// Each row's part in the stack beside it, as the diameters typed make it.
void showRoles(Designer& d, const std::vector<ShimRow>& rows) {
    // All kMaxRows labels are visited, so those past the last row are hidden and emptied.
    const std::vector<RowRole> roles = rowRoles(rows);
    for (int k = 1; k <= kMaxRows; ++k) {
        Control& role = control(d, rowTag("role", k));
        const auto i = static_cast<std::size_t>(k - 1);
        role.string = i < roles.size() ? roleName(roles[i]) : "";
        role.visible = i < roles.size();
    }
}

// Fills the first rows.size() rows, and empties and hides the rest. Passing `chosen` as 0 leaves
// no radio set.
void setRows(Designer& d, const std::vector<ShimRow>& rows, int chosen) {
    for (int k = 1; k <= kMaxRows; ++k) {
        const bool shown = k <= static_cast<int>(rows.size());
        // A copy, so the cell pointers below stay valid for the whole loop.
        const ShimRow row = shown ? rows[static_cast<std::size_t>(k - 1)] : ShimRow{};
        const std::pair<const char*, const std::string*> cells[] = {
            {"thickness", &row.thickness}, {"diameter", &row.diameter}, {"count", &row.count}};
        for (const auto& [what, value] : cells) {
            Control& c = control(d, rowTag(what, k));
            c.string = *value;
            c.visible = shown;
        }
        Control& choice = control(d, rowTag("row", k));
        choice.visible = shown;
        choice.value = k == chosen ? 1 : 0;
    }
    showRoles(d, rows);
}

StackTexts readTexts(Designer& d) {
    StackTexts t;
    // Reads only the visible rows, in their order on the window.
    for (int k = 1; k <= rowCount(d); ++k) {
        t.rows.push_back({control(d, rowTag("thickness", k)).string,
                          control(d, rowTag("diameter", k)).string,
                          control(d, rowTag("count", k)).string});
    }
    t.clamp = control(d, "clamp").string;
    t.adjust = control(d, "adjust").string;
    // Piston item 1 is "Degressive".
    t.degressive = control(d, "piston").value == 1;
    return t;
}

// Returns the 1-based number of the first set radio among the visible rows, or 0 when none is set.
// A radio left set on a hidden row is ignored.
int chosenRow(Designer& d) {
    for (int k = 1; k <= rowCount(d); ++k) {
        if (control(d, rowTag("row", k)).value != 0) return k;
    }
    return 0;
}

bool reboundShown(Designer& d) {
    // Item 2 of the branch pop-up is "Rebound".
    return control(d, "branch").value == 2;
}

std::string percent(double edited, double base) {
    // Gives an empty text when base is zero or NaN, or the ratio is not finite. Otherwise, edited
    // 1100 against base 1000 gives "+10.0 % from ", which the caller completes with the base's
    // name.
    if (!(base != 0) || !std::isfinite(edited / base)) return "";
    return text::format("%+.1f", {100 * (edited / base - 1)}) + " % from ";
}

// The largest of 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten at or below v.
double roundDownNice(double v) {
    // For v = 0.037, p is 0.01; 8, 6, 5 and 4 times p exceed v, and 0.03 is returned. For v = 370,
    // the result is 300. The logarithm needs v above zero.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {8.0, 6.0, 5.0, 4.0, 3.0, 2.5, 2.0, 1.5, 1.0}) {
        if (m * p <= v) return m * p;
    }
    return p;
}

// Each shim's line w(r) at the chosen force, stacked as listed from the face down, with the
// vertical scale exaggerated by a round factor that the window states.
void drawDeflection(Designer& d, const model::ValveSpec& v) {
    graphics::Graphics& g = d.app->gfx;
    graphics::Axes& ax = g.axes(d.drawing);
    ax.lines.clear();
    // A force that does not read throws Error, which refresh shows in the status line.
    const auto force = text::toNumber(control(d, "drawforce").string);
    if (!force || !std::isfinite(*force) || *force < 0) {
        throw Error("The force to draw the stack at, \"" + control(d, "drawforce").string +
                    "\", is not a number of newtons from 0 up.");
    }
    const model::PlateSolution plate(v.stack);
    // The plate gives radii in metres; the drawing works in millimetres.
    const double a = plate.clampRadius() * 1e3, b = plate.edgeRadius() * 1e3;  // mm
    double thickness = 0;
    for (const model::Shim& s : v.stack.shims) thickness += s.thickness;
    const double edge = *force * plate.edgeCompliance() * 1e3;  // mm
    // The horizontal range runs from 1.5 mm inside the clamp radius (never below 0) to 0.3 mm past
    // the edge.
    const double x0 = std::max(0.0, a - 1.5), x1 = b + 0.3;
    // The vertical scale: a round factor over the horizontal one that lets the stack, bent,
    // fill most of the drawing; the axes show true millimetres.
    const double depth0 = thickness + edge;
    // This is the ratio of mm per pixel across to the mm per pixel needed to show 1.3 times the
    // bent depth, rounded down, and never below 1. Trace: x0 = 2.5, x1 = 11.3, depth0 = 1.0 give
    // 0.0293 / 0.0065 = 4.5, so the scale is 4. ySpan is then 8.8 × 200 / 300 / 4 = 1.47 mm.
    const double scale =
        std::max(1.0, roundDownNice((x1 - x0) / kDrawing.width / (1.3 * depth0 / kDrawing.height)));
    const double ySpan = (x1 - x0) * kDrawing.height / kDrawing.width / scale;
    ax.xlim = graphics::Limits{x0, x1};
    // The stack hangs below zero, so 90% of the span lies under the axis.
    ax.ylim = graphics::Limits{-0.9 * ySpan, 0.1 * ySpan};
    constexpr int kSamples = 40;
    double depth = 0;
    for (std::size_t i = 0; i < v.stack.shims.size(); ++i) {
        const model::Shim& s = v.stack.shims[i];
        // Shims are laid from depth 0 down in list order, and each line follows its shim's middle.
        const double mid = depth + s.thickness / 2;
        depth += s.thickness;
        const double r = s.diameter / 2;
        graphics::Line line;
        // Alternating colours keep neighbouring shims apart.
        line.color = i % 2 == 0 ? graphics::Color{0, 0, 0.6} : graphics::Color{0.2, 0.45, 0.8};
        line.width = 1;
        // Flat inside the clamp, then bent.
        line.x.push_back(x0);
        line.y.push_back(-mid);
        // Each line ends at its own radius. A shim no wider than the clamp is drawn flat up to the
        // clamp radius only.
        const double end = std::max(r, a);
        for (int k = 0; k <= kSamples; ++k) {
            const double rr = a + (end - a) * k / kSamples;
            line.x.push_back(rr);
            // The same plate deflection, times the force and turned into mm, is added to each
            // shim's middle depth.
            line.y.push_back(-(mid + *force * plate.deflection(rr / 1e3) * 1e3));
        }
        ax.lines.push_back(std::move(line));
    }
    graphics::Line clamp;
    clamp.color = graphics::kBlack;
    clamp.style = graphics::LineStyle::Dotted;
    clamp.x = {a, a};
    // A dotted vertical at the clamp radius spans the full y range.
    clamp.y = {ax.ylim->min, ax.ylim->max};
    ax.lines.push_back(std::move(clamp));
    ax.title.text = "Stack deflected by " + text::numberToText(*force) + " N on its edge";
    control(d, "scale").string = "Vertical scale \u00d7" + text::numberToText(scale) +
                                 " (edge deflection " + text::format("%.3f", {edge}) + " mm)";
    g.touch(d.figure);
}

// Remove and move act on the chosen row: greyed while no row is chosen, so that a click
// never needs a message.
void enableRowButtons(Designer& d) {
    const bool chosen = chosenRow(d) != 0;
    for (const char* tag : {"removeshim", "moveup", "movedown"}) control(d, tag).enabled = chosen;
}

// Reads the window, redraws the drawing, the figures and the dashed curve. What does not read
// shows in the status line; the chart keeps the last curve that did, and nothing typed is lost.
void refresh(Designer& d) {
    // The status is cleared and turned red on each pass, so an earlier message or blue save note
    // does not outlive the next edit.
    core::App& app = *d.app;
    graphics::Graphics& g = app.gfx;
    Control& status = control(d, "status");
    status.string.clear();
    status.foreground = kStatusRed;
    const StackTexts texts = readTexts(d);
    // The roles are shown before reading, so they follow the diameters even while the stack is
    // refused.
    showRoles(d, texts.rows);
    // A stack that does not read cannot be plotted or saved: the status line says why, and
    // no message pops up over the window.
    bool reads = false;
    try {
        const model::ValveSpec v = readStack(texts);
        const bool rebound = reboundShown(d);
        const double k = model::stackStiffness(v.stack);
        const double k0 = model::stackStiffness(d.base.valve.stack);
        control(d, "stiffness").string = "Edge stiffness " + text::format("%.0f", {k}) +
                                         " N/m   (" + percent(k, k0) + d.base.name + ")";
        // Throws for a stack the synthesis refuses. Its click is used for both models, so the two
        // crack forces compare at the same setting.
        synthesis::StackCurves c = synthesis::stackCurves(app, d.base, v, rebound);
        const model::ValveModel edited(v, rebound, c.highSpeedClick);
        const model::ValveModel base(d.base.valve, rebound, c.highSpeedClick);
        control(d, "crack").string =
            "Crack force " + text::format("%.1f", {edited.crackForce()}) + " N at " +
            (rebound ? "HSR " : "HSC ") + std::to_string(c.highSpeedClick) + "   (" +
            percent(edited.crackForce(), base.crackForce()) + d.base.name + ")";
        control(d, "base").string = "Base: valve " + d.base.name +
                                    " of the data set. The curve is its measured " +
                                    (rebound ? "rebound" : "compression") + " record at " +
                                    (rebound ? "HSR " : "HSC ") + std::to_string(c.highSpeedClick) +
                                    ", moved by the model's change from its stack to this one.";
        // The curves go into the state before plot::drawDesignerCurves draws them from there.
        app.state.designerCurves = core::DesignerCurves{std::move(c.baseRawVelocity),
                                                        std::move(c.baseRawForce),
                                                        std::move(c.editedRawVelocity),
                                                        std::move(c.editedRawForce),
                                                        c.scale,
                                                        c.motionratio,
                                                        d.base.name};
        plot::drawDesignerCurves(app);
        // This is set before drawDeflection, so a force entry that does not read shows in the
        // status line while Plot and Save stay enabled.
        reads = true;
        drawDeflection(d, v);
    } catch (const std::exception& e) {
        status.string = e.what();
    }
    control(d, "plotstack").enabled = reads;
    control(d, "savevalve").enabled = reads;
    enableRowButtons(d);
    g.touch(d.figure);
}

// Keys on the texts, not the values, so retyping "0.1" as "0.10" counts as an edit. One control
// character separates fields and another opens each row, keeping the field boundaries in the key.
std::string savedKey(const StackTexts& t) {
    std::string key = t.clamp + '\x1f' + t.adjust + '\x1f' + (t.degressive ? "D" : "L");
    for (const ShimRow& r : t.rows)
        key += '\x1e' + r.thickness + '\x1f' + r.diameter + '\x1f' + r.count;
    return key;
}

// The stack as last opened or saved, kept in a hidden text of the window.
void markSaved(Designer& d) {
    // Living in a control of the window, the key can be read through the figure number alone, as
    // openDesigner does for an earlier window.
    control(d, "savedstack").string = savedKey(readTexts(d));
}

bool hasUnsavedEdits(Designer& d) {
    return control(d, "savedstack").string != savedKey(readTexts(d));
}

// The valve in the window, or the message of the entry that does not read.
model::ValveSpec editedValve(Designer& d) {
    // Throws the readStack Error of the first entry that does not read.
    return readStack(readTexts(d));
}

// Room for a valve's text in an identification line: that of a saved valve's longest name.
constexpr std::size_t kValveTextRoom = 40;

// The curve's first identification line with "name: change" in place of its valve, the
// change cut short (ending in "...") where the part would be wider than the longest name a
// saved valve may have; the chart's list is widened to show it whole, as for such a name.
std::string identification(core::App& app, double slot, bool rebound, const std::string& name,
                           const std::string& change) {
    const core::State& s = app.state;
    auto line = [&](const std::string& part) {
        return text::numberToText(slot) + "  Comp:  " + (rebound ? s.cvalve : part) + " - " +
               "LSC" + s.cbleed + " - " + "HSC" + s.chigh + "  /   Reb:  " +
               (rebound ? part : s.rvalve) + " - " + "LSR" + s.rbleed + " - " + "HSR" + s.rhigh;
    };
    const graphics::Font font = windows::identificationFont();
    // The change is trimmed one character at a time until "name: change..." fits this width. If
    // nothing of the change fits, the part is the name alone.
    const double room = graphics::textWidthPoints(std::string(kValveTextRoom, '0'), font);
    std::string body = change;
    std::string part = name + ": " + body;
    while (!body.empty() && graphics::textWidthPoints(part, font) > room) {
        body.pop_back();
        // Drops UTF-8 continuation bytes (10xxxxxx) after each cut, so no character is split.
        while (!body.empty() && (static_cast<unsigned char>(body.back()) & 0xC0) == 0x80) {
            body.pop_back();
        }
        while (!body.empty() && (body.back() == ' ' || body.back() == ',')) body.pop_back();
        // An untrimmed change keeps its ending; only a cut one gets "...".
        part = name + (body.empty() ? "" : ": " + body + "...");
    }
    // The part replaces the compression or rebound valve, depending on the branch. The other
    // fields come from the main window's state.
    const std::string out = line(part);
    // The chart's list is widened only when the chart window exists.
    if (app.gfx.exists(core::kChartWindow)) {
        windows::fitIdentificationList(app.gfx, core::kChartWindow, {out});
    }
    return out;
}

void plotThisStack(Designer& d) {
    core::App& app = *d.app;
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    const model::ValveSpec v = editedValve(d);
    const bool rebound = reboundShown(d);
    // Refused here, before Plot stores anything.
    const synthesis::StackCurves c = synthesis::stackCurves(app, d.base, v, rebound);
    const double slot = s.counter;
    g.selectFigure(core::kMainWindow);
    core::readActionInputs(app);
    synthesis::view(app, app.setup);
    // view adds a curve by raising the counter. An unchanged counter, or a slot past the records,
    // means nothing was added, and nothing is overwritten.
    if (s.counter == slot || static_cast<std::size_t>(slot) > s.plotdata.size())
        return;  // 14 curves
    // The record numbered `slot`, the one view just added, sits at index slot - 1. Only the branch
    // shown is replaced with the edited curves.
    core::OverlayRecord& r = s.plotdata[static_cast<std::size_t>(slot) - 1];
    (rebound ? r.rebvelocity : r.cmpvelocity) = c.editedRawVelocity;
    (rebound ? r.rebforce : r.cmpforce) = c.editedRawForce;
    (rebound ? r.rebound_velocity : r.compression_velocity) = c.editedVelocity;
    (rebound ? r.rebound_force : r.compression_force) = c.editedForce;
    r.curveID1 =
        identification(app, slot, rebound, d.base.name + " edited", stackChange(d.base.valve, v));
    s.curveID1 = r.curveID1;
    // The chart and held curves are redrawn so the replaced branch and new identification show.
    const plot::RedrawInputs redraw = plot::checkRedraw(app.setup, s.counter, s);
    plot::redrawChart(app, redraw);
    plot::heldCurveRedraw(app, redraw.limits, app.setup.holdImport, app.setup.holdRoehrig);
    g.selectFigure(core::kMainWindow);
    // The windows that follow the chart (Curve numbers) show the edited curve.
    if (app.afterAction) app.afterAction(app);
}

// The base valve's index in the main window's compression pop-up must also index the measured
// records. Each measured record of both branches is moved by the change from the base stack to the
// edited one. Nothing is written until both branches are done, so a StackError leaves no valve
// saved.
void saveAsValve(Designer& d) {
    core::App& app = *d.app;
    const core::State& s = app.state;
    const model::ValveSpec v = editedValve(d);
    const Control* list = app.gfx.findControl(core::kMainWindow, "CompressionValve");
    std::size_t valve = 0;
    while (list && valve < list->items.size() && list->items[valve] != d.base.name) ++valve;
    if (!list || valve >= list->items.size() || valve >= s.compvel.size() ||
        valve >= s.rebvel.size()) {
        throw Error("The valving data set holds no valve " + d.base.name +
                    " to anchor the saved valve on.");
    }
    const std::optional<std::string> name = app.services->askText(
        "Save as valve", "Name of the new valve (at most 40 characters):", d.base.name + " edited");
    // A cancelled question leaves without a message.
    if (!name) return;
    if (name->empty()) throw Error("A saved valve needs a name. The valve was not saved.");
    files::SavedValve saved;
    saved.name = *name;
    // The seat goes with the piston: the base valve's seat while its piston is kept; a D
    // piston sits on 5820-02, the L piston of most stacks on 5820-01.
    saved.seat = v.degressive == d.base.valve.degressive
                     ? model::valveSeatPart(static_cast<double>(valve + 1))
                     : (v.degressive ? "5820-02" : "5820-01");
    for (bool rebound : {false, true}) {
        const auto& vel = (rebound ? s.rebvel : s.compvel)[valve];
        const auto& force = (rebound ? s.rebforce : s.compforce)[valve];
        auto& outVel = rebound ? saved.rebVel : saved.compVel;
        auto& outForce = rebound ? saved.rebForce : saved.compForce;
        // Pairs velocity and force records up to the shorter of the two lists.
        for (std::size_t k = 0; k < vel.size() && k < force.size(); ++k) {
            model::Record r;
            try {
                r = model::anchoredRecord(vel[k], force[k], d.base.valve, v, rebound,
                                          static_cast<int>(k));
            } catch (const model::StackError& e) {
                throw Error(std::string(e.what()) + ". The valve was not saved.");
            }
            outVel.push_back(std::move(r.velocity));
            outForce.push_back(std::move(r.force));
        }
    }
    files::saveValve(app, saved);
    // Marking after the save makes the window count as unsaved again only after a later edit. A
    // failing saveValve leaves the old mark.
    markSaved(d);
    Control& status = control(d, "status");
    status.string = "Saved as valve \"" + *name + "\": it is the last item of both valve pop-ups.";
    status.foreground = windows::kLabelBlue;
    app.gfx.touch(d.figure);
}

// Used by both the close button and the window's close request.
void closeDesigner(core::App& app, int n) {
    plot::removeDesignerCurves(app);
    // Cleared only while this window is still the registered designer.
    if (app.state.stackDesigner == n) app.state.stackDesigner = 0;
    // The identification list forgets the designer's rows with a redraw of an open chart.
    if (app.gfx.isOpen(core::kChartWindow)) {
        try {
            plot::redrawChart(app);
        } catch (const std::exception&) {
            // A limit box that does not read leaves the rows until the next redraw.
        }
    }
    if (app.gfx.exists(n)) app.gfx.closeFigure(n);
}

void closeEarlier(core::App& app) {
    const int n = app.state.stackDesigner;
    // A figure is deleted only if it still carries the designer tag, so a number reused by another
    // window is left alone. The registration is cleared in every case.
    if (n != 0 && app.gfx.exists(n) && app.gfx.figure(n).tag == kDesignerTag) {
        plot::removeDesignerCurves(app);
        app.gfx.deleteFigure(n);
    }
    app.state.stackDesigner = 0;
}

// Work of a control: run guarded, as a chart menu entry is.
std::function<void()> guarded(const std::shared_ptr<Designer>& d, void (*work)(Designer&)) {
    // Each callback holds a copy of the shared pointer, so the Designer lives as long as a
    // control's callback does.
    return [d, work] { core::runGuarded(*d->app, [d, work] { work(*d); }); };
}

void buildWindow(const std::shared_ptr<Designer>& d) {
    graphics::Graphics& g = d->app->gfx;
    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    // The number is stored first: control lookups through d need it.
    d->figure = n;
    f.name = "Shim stack designer";
    f.numberTitle = false;
    f.position = {420, 80, kWidth, kHeight};
    f.units = graphics::Units::Pixels;
    f.resizable = false;
    f.color = windows::kWindowBeige;
    f.tag = kDesignerTag;
    f.openBeside = core::kChartWindow;
    core::App* app = d->app;
    // Captures the app and number, not the Designer, so closing needs nothing but the figure.
    f.closeRequest = [app, n] { closeDesigner(*app, n); };

    auto add = [&g, n](Control c) { return g.addControl(n, std::move(c)); };
    Control title = text("Shim stack designer", {12, kHeight - 30, 400, 20});
    title.font = {"arial", 11, "demi", "italic"};
    add(std::move(title));
    Control base = text("", {12, kHeight - 64, kWidth - 24, 32});
    base.tag = "base";
    add(std::move(base));

    const auto update = [d] { refresh(*d); };
    const double top = kHeight - 92;
    add(text("Thickness (mm)", {36, top, 90, 18}));
    add(text("Diameter (mm)", {132, top, 90, 18}));
    add(text("Count", {228, top, 50, 18}));
    add(text("Role in the stack", {288, top, 110, 18}));
    for (int k = 1; k <= kMaxRows; ++k) {
        // Row k sits 22 px below row k - 1, under the headings.
        const double y = top - 22 * k;
        Control choice;
        choice.style = ControlStyle::RadioButton;
        choice.tag = rowTag("row", k);
        choice.position = {12, y, 18, 18};
        choice.background = windows::kWindowBeige;
        choice.tooltip = "Choose this shim row to remove or move it";
        // Sets the clicked radio to 1 and every other radio to 0, hidden rows included, so at most
        // one row is chosen.
        choice.onClick = [d, k] {
            for (int j = 1; j <= kMaxRows; ++j)
                control(*d, rowTag("row", j)).value = j == k ? 1 : 0;
            enableRowButtons(*d);
            d->app->gfx.touch(d->figure);
        };
        add(std::move(choice));
        const std::pair<const char*, Rect> cells[] = {{"thickness", {36, y, 90, 20}},
                                                      {"diameter", {132, y, 90, 20}},
                                                      {"count", {228, y, 50, 20}}};
        for (const auto& [what, pos] : cells) {
            Control c = edit("", rowTag(what, k), pos);
            c.onClick = update;
            add(std::move(c));
        }
        Control role = text("", {288, y, 110, 18});
        role.tag = rowTag("role", k);
        role.tooltip =
            "Spacer: under the face shim, on the piston side. Face shim: the widest, "
            "it meets the seat. Stack: the shims behind it. Clamp side: the last row.";
        add(std::move(role));
    }
    // The buttons sit under the last possible row, whatever the current count.
    const double buttons = top - 22 * kMaxRows - 30;
    Control addShim = button("Add shim", "addshim", {12, buttons, 80, 22});
    addShim.onClick = guarded(d, [](Designer& x) {
        StackTexts t = readTexts(x);
        if (static_cast<int>(t.rows.size()) >= kMaxRows) {
            throw Error("The designer holds " + std::to_string(kMaxRows) +
                        " shim rows: give a row a count above 1 instead.");
        }
        // A copy of the chosen row (or the last) below it, to edit.
        const int chosen = chosenRow(x);
        // Example: with row 2 of 4 chosen, a copy of row 2 is inserted as row 3 and becomes the
        // chosen row. With no choice, the last row is copied to the end.
        const std::size_t at = chosen > 0 ? static_cast<std::size_t>(chosen) : t.rows.size();
        const ShimRow copy = at == 0 ? ShimRow{"0.10", "22", "1"} : t.rows[at - 1];
        t.rows.insert(t.rows.begin() + static_cast<std::ptrdiff_t>(at), copy);
        setRows(x, t.rows, static_cast<int>(at) + 1);
        refresh(x);
    });
    add(std::move(addShim));
    Control remove = button("Remove shim", "removeshim", {96, buttons, 90, 22});
    remove.onClick = guarded(d, [](Designer& x) {
        StackTexts t = readTexts(x);
        const int chosen = chosenRow(x);
        if (chosen == 0) throw Error("Choose the shim row to remove with its round button.");
        t.rows.erase(t.rows.begin() + (chosen - 1));
        // The choice keeps its place, or moves to the new last row. Removing row 4 of 4 leaves row
        // 3 chosen, and removing the only row leaves none.
        setRows(x, t.rows, std::min(chosen, static_cast<int>(t.rows.size())));
        refresh(x);
    });
    add(std::move(remove));
    const auto move = [](Designer& x, int by) {
        StackTexts t = readTexts(x);
        const int chosen = chosenRow(x);
        if (chosen == 0) throw Error("Choose the shim row to move with its round button.");
        const int to = chosen + by;
        // Moving past either end does nothing and shows no message.
        if (to < 1 || to > static_cast<int>(t.rows.size())) return;
        std::swap(t.rows[static_cast<std::size_t>(chosen - 1)],
                  t.rows[static_cast<std::size_t>(to - 1)]);
        // The choice follows the moved row.
        setRows(x, t.rows, to);
        refresh(x);
    };
    Control up = button("Move up", "moveup", {190, buttons, 70, 22});
    up.onClick = [d, move] { core::runGuarded(*d->app, [d, move] { move(*d, -1); }); };
    add(std::move(up));
    Control down = button("Move down", "movedown", {264, buttons, 76, 22});
    down.onClick = [d, move] { core::runGuarded(*d->app, [d, move] { move(*d, 1); }); };
    add(std::move(down));

    const double settings = buttons - 34;
    add(text("Clamp (mm)", {12, settings, 80, 18}));
    Control clamp = edit("", "clamp", {96, settings, 60, 20});
    clamp.onClick = update;
    add(std::move(clamp));
    add(text("Adj. (mm)", {170, settings, 60, 18}));
    Control adjust = edit("", "adjust", {234, settings, 60, 20});
    adjust.onClick = update;
    add(std::move(adjust));
    add(text("Piston", {12, settings - 28, 80, 18}));
    // Item 1, Degressive, until openDesigner sets the card's piston.
    Control piston = popup({"Degressive", "Linear"}, 1, "piston", {96, settings - 28, 120, 20});
    piston.onClick = update;
    add(std::move(piston));
    add(text("Branch", {12, settings - 56, 80, 18}));
    // Item 1 is Compression, so the designer opens on the compression branch.
    Control branch = popup({"Compression", "Rebound"}, 1, "branch", {96, settings - 56, 120, 20});
    branch.onClick = update;
    add(std::move(branch));

    // The deflection drawing and the stack's figures, on the right.
    graphics::Axes axes;
    axes.tag = "deflection";
    axes.units = graphics::Units::Pixels;
    axes.position = kDrawing;
    axes.box = true;
    axes.tickFont = {"arial", 8};
    axes.xlabel.text = "Radius (mm)";
    axes.xlabel.font = {"arial", 8};
    axes.ylabel.text = "Deflection (mm)";
    axes.ylabel.font = {"arial", 8};
    axes.title.font = {"arial", 9};
    // The axes' id is kept for drawDeflection.
    d->drawing = g.addAxes(n, std::move(axes));
    const double below = kDrawing.bottom - 48;
    add(text("Force on the edge (N)", {400, below, 130, 18}));
    // The drawing opens at 200 N on the edge.
    Control force = edit("200", "drawforce", {534, below, 60, 20});
    force.onClick = update;
    add(std::move(force));
    Control scale = text("", {400, below - 24, kWidth - 412, 18});
    scale.tag = "scale";
    add(std::move(scale));
    Control stiffness = text("", {400, below - 52, kWidth - 412, 18});
    stiffness.tag = "stiffness";
    add(std::move(stiffness));
    Control crack = text("", {400, below - 76, kWidth - 412, 18});
    crack.tag = "crack";
    add(std::move(crack));

    Control status = text("", {12, 44, kWidth - 24, 34});
    status.tag = "status";
    status.foreground = kStatusRed;
    add(std::move(status));
    Control plotStack = button("Plot this stack", "plotstack", {12, 12, 130, 24});
    plotStack.tooltip = "Plot the main window's set-up with this stack as the next curve";
    plotStack.onClick = guarded(d, plotThisStack);
    add(std::move(plotStack));
    Control save = button("Save as valve\u2026", "savevalve", {150, 12, 130, 24});
    save.tooltip = "Save this stack as a valve of both valve pop-ups";
    save.onClick = guarded(d, saveAsValve);
    add(std::move(save));
    // The stack as opened or last saved, to tell unsaved edits.
    Control saved = text("", {1, 1, 1, 1});
    saved.tag = "savedstack";
    saved.visible = false;
    add(std::move(saved));
    // Copies the hidden geometry. It keeps the base name, which openDesigner reads to name the
    // stack whose edits it would discard.
    Control baseName = saved;
    baseName.tag = "basename";
    baseName.string = d->base.name;
    add(std::move(baseName));
    Control close = button("Close", "closedesigner", {kWidth - 100, 12, 88, 24});
    close.onClick = [app, n] { closeDesigner(*app, n); };
    add(std::move(close));
}

}  // namespace

// The name must be a stack of the shim card. An earlier designer with unsaved edits is kept and
// raised unless the user picks the first choice. Otherwise it is closed, and a new window is built
// and filled from the card. It is marked saved before the first refresh, so the opened stack has
// no edits.
int openDesigner(core::App& app, const std::string& stackName) {
    const model::CardStack* card = model::findCardStack(stackName);
    if (!card) {
        throw Error("\"" + stackName +
                    "\" is no stack of the shim stack card: the designer starts from one of them.");
    }
    const int earlier = app.state.stackDesigner;
    if (earlier != 0 && app.gfx.isOpen(earlier) && app.gfx.figure(earlier).tag == kDesignerTag) {
        // A Designer over the earlier figure, made only to read that window's controls.
        Designer open{&app, earlier, 0, {}};
        if (hasUnsavedEdits(open)) {
            const std::string was = control(open, "basename").string;
            const std::optional<std::size_t> answer = app.services->askChoice(
                "Shim stack designer",
                "The designer holds edits of " + was + " that are not saved as a valve. Opening " +
                    stackName + " in the designer discards them.",
                {"Discard the edits, open " + stackName, "Keep the edits"});
            // Any answer but the first, a dismissed question included, keeps the earlier window.
            if (answer != std::size_t{0}) {
                app.gfx.raiseFigure(earlier);
                return earlier;
            }
        }
    }
    closeEarlier(app);
    auto d = std::make_shared<Designer>();
    d->app = &app;
    d->base = {card->name, card->valve};
    buildWindow(d);
    const StackTexts t = stackTexts(card->valve);
    setRows(*d, t.rows, 0);
    control(*d, "clamp").string = t.clamp;
    control(*d, "adjust").string = t.adjust;
    // Piston item 1 is Degressive, 2 Linear.
    control(*d, "piston").value = t.degressive ? 1 : 2;
    app.state.stackDesigner = d->figure;
    // Marking after the fill, so the card's own texts are the saved state.
    markSaved(*d);
    refresh(*d);
    return d->figure;
}

// Starts from the main window's selected compression valve. A saved valve is refused, and
// openDesigner refuses a name that is not on the card.
int openDesignerOnMainValve(core::App& app) {
    const Control* c = app.gfx.findControl(core::kMainWindow, "CompressionValve");
    const std::string name = c ? c->selectedItem() : std::string();
    const auto& saved = app.state.savedValves;
    if (std::find(saved.begin(), saved.end(), name) != saved.end()) {
        throw Error("The compression valve " + name +
                    " is a saved valve: the designer starts from a stack of the card. Choose a "
                    "valve of the data set in the main window.");
    }
    return openDesigner(app, name);
}

}  // namespace kelmodex::designer
