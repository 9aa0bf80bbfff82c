// The "Measured curves" window, built from the graphics model's ordinary controls.
#include "plot/measuredwindow.h"

#include <algorithm>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "plot/measuredlist.h"
#include "plot/rescale.h"
#include "plot/speedlabels.h"
#include "plot/windowkit.h"

namespace kelmodex::plot {

namespace {

using plot::kit::label;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

using plot::kit::kLabel;
// Layout constants in pixels; rows are stacked downward from just below the column headings at the
// top of the window.
constexpr double kRowHeight = 26, kTop = 70, kWidth = 760;
// With kMeasuredRows at 12 this is 70 + 26 × 12 + 52 = 434 pixels.
constexpr double kHeight = kTop + kRowHeight * kMeasuredRows + 52;

// Figure number 0 means the window was never opened. The tag check keeps a figure that reuses the
// stored number for another window from being taken for this one.
bool isOpen(const core::App& app) {
    const int n = app.state.measuredWindow;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kMeasuredTag;
}

// Looks the tag up in the window whose number the state holds; refresh dereferences the result for
// the controls of rows in use.
Control* control(core::App& app, const std::string& tag) {
    return app.gfx.findControl(app.state.measuredWindow, tag);
}

// The table's names in table order, so pop-up item k (1-based) is table entry k − 1.
std::vector<std::string> styleItems() {
    std::vector<std::string> out;
    for (const MeasuredStyle& s : measuredStyles()) out.emplace_back(s.name);
    return out;
}

// The pop-up's item of an entry's colour and style; one more item "Own style" when the pair is
// none of the table's.
double styleValue(const core::MeasuredCurve& c) {
    // Example: a colour and style matching table entry 2 gives item 3. A pair matching no entry
    // gives table.size() + 1, the "Own style" item that refresh appends.
    const auto& table = measuredStyles();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (c.color == table[i].color && c.lineStyle == table[i].lineStyle) {
            return static_cast<double>(i + 1);
        }
    }
    return static_cast<double>(table.size() + 1);
}

const char* kindName(core::MeasuredKind k) {
    switch (k) {
        case core::MeasuredKind::Import: return "import";
        case core::MeasuredKind::Roehrig: return "Roehrig";
        case core::MeasuredKind::DynoRun: return "dyno run";
        case core::MeasuredKind::Recording: return "recording";
    }
    // Reached only for a value outside the four kinds; the source text then starts with ": ".
    return "";
}

std::string fileName(const std::string& path) {
    // Keeps the text after the last forward or back slash, so "runs/a\\b.txt" gives "b.txt"; a
    // path with neither is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry of row i (1-based), or 0.
int rowEntry(core::App& app, int i) {
    // Rows follow list order: row 3 is list[2]. Rows past the end give 0, which every caller
    // treats as nothing to do.
    const auto& list = app.state.measured;
    return i >= 1 && static_cast<std::size_t>(i) <= list.size()
               ? list[static_cast<std::size_t>(i - 1)].id
               : 0;
}

// The curves a baseline can be chosen from: {row name, text in the pop-up}.
std::vector<std::pair<std::string, std::string>> baselineOptions(core::App& app) {
    const core::State& s = app.state;
    // The chart's current unit system decides which baseline choices are offered.
    const bool si = model::isSI(core::unitsOf(app.gfx));
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name :
         baselineChoices(s, si, app.setup.holdImport, app.setup.holdRoehrig)) {
        std::string shown = name;
        // A name starting with a digit is shown as "Curve " plus the name, so "3" appears as
        // "Curve 3".
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') shown = "Curve " + name;
        for (const core::MeasuredCurve& c : s.measured) {
            // An entry whose row name equals the choice shows its own label instead; when several
            // match, the last one wins.
            if (measuredRowName(s, c) == name) shown = c.label;
        }
        out.emplace_back(name, shown);
    }
    // A baseline chosen before stays offered while it is off the chart.
    if (!s.differenceBaseline.empty() &&
        std::none_of(out.begin(), out.end(),
                     [&s](const auto& o) { return o.first == s.differenceBaseline; })) {
        // Without this, the pop-up could not show the current baseline, and choosing would
        // silently drop it.
        out.emplace_back(s.differenceBaseline, s.differenceBaseline + " (not on the chart)");
    }
    return out;
}

void refresh(core::App& app) {
    if (!isOpen(app)) return;
    core::State& s = app.state;
    const auto& list = s.measured;
    const auto& setup = app.setup;
    // Every row is visited, so rows freed by a removal are hidden again.
    for (int i = 1; i <= kMeasuredRows; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const bool used = k < list.size();
        const std::string n = std::to_string(i);
        for (const char* part : {"show", "label", "style", "find", "remove", "source"}) {
            // Checked for null because this runs for all rows, including unused ones.
            if (Control* c = control(app, part + n)) c->visible = used;
        }
        if (!used) continue;
        const core::MeasuredCurve& c = list[k];
        control(app, "show" + n)->value = c.show ? 1 : 0;
        Control* box = control(app, "label" + n);
        if (box->string != c.label) box->string = c.label;
        Control* style = control(app, "style" + n);
        // The items are rebuilt each time, so "Own style" is present only while this entry's pair
        // is outside the table.
        style->items = styleItems();
        if (styleValue(c) > static_cast<double>(style->items.size())) style->items.push_back("Own style");
        style->value = styleValue(c);
        // The suffix names the Hold box that rules this entry: Import entries under Import, every
        // other kind under Roehrig.
        const bool held = measuredHeld(c, setup.holdImport, setup.holdRoehrig);
        control(app, "source" + n)->string =
            std::string(kindName(c.kind)) + ": " + fileName(c.source) +
            (held ? "" : c.kind == core::MeasuredKind::Import ? "  (Hold beside Import is off)"
                                                              : "  (Hold beside Roehrig is off)");
    }
    Control* note = control(app, "note");
    if (note) {
        // There are three cases: more entries than rows gives a warning with the count, an empty
        // list gives a hint, otherwise the note is blank.
        note->string = list.size() > static_cast<std::size_t>(kMeasuredRows)
                           ? "The list holds " + std::to_string(list.size()) +
                                 " curves; the window shows the first " +
                                 std::to_string(kMeasuredRows) + ". Remove some to see the rest."
                           : list.empty() ? "No measured curve yet: use Import, Roehrig or Dyno run."
                                          : "";
    }
    // The baseline: every curve the chart labels, the chosen one kept while it is there.
    Control* base = control(app, "baseline");
    // Item 1 is "None", and option i sits at item i + 2. Example: a baseline matching the first
    // option gives value 2. An empty baseline leaves the value at 1.
    const auto options = baselineOptions(app);
    base->items = {"None"};
    base->value = 1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        base->items.push_back(options[i].second);
        if (options[i].first == s.differenceBaseline) base->value = static_cast<double>(i + 2);
    }
    control(app, "labels")->value = s.differenceLabels ? 1 : 0;
    app.gfx.touch(s.measuredWindow);
}

void toggleShow(core::App& app, int i) {
    const int id = rowEntry(app, i);
    if (id == 0) return;
    // The tick already shows the new state when this runs, so its value is the requested one.
    const bool show = control(app, "show" + std::to_string(i))->value != 0;
    try {
        setMeasuredShown(app, id, show);
    } catch (...) {
        // On failure the window is reset to the stored state, so the tick and the entry agree, and
        // the error still reaches the caller.
        refresh(app);
        throw;
    }
}

void relabel(core::App& app, int i) {
    const int id = rowEntry(app, i);
    if (id == 0) return;
    try {
        setMeasuredLabel(app, id, control(app, "label" + std::to_string(i))->string);
    } catch (...) {
        refresh(app);  // the box shows the label kept
        throw;
    }
}

void restyle(core::App& app, int i) {
    const int id = rowEntry(app, i);
    if (id == 0) return;
    const auto& table = measuredStyles();
    // The chosen item is 1-based.
    const double v = control(app, "style" + std::to_string(i))->value;
    // A value outside the table, such as the "Own style" item, changes nothing; refresh puts the
    // pop-up back to the entry's own item.
    if (v < 1 || v > static_cast<double>(table.size())) {
        refresh(app);
        return;
    }
    const MeasuredStyle& st = table[static_cast<std::size_t>(v) - 1];
    try {
        setMeasuredStyle(app, id, st.color, st.lineStyle);
    } catch (...) {
        refresh(app);
        throw;
    }
}

void removeRow(core::App& app, int i) {
    const int id = rowEntry(app, i);
    if (id == 0) return;
    removeMeasuredCurve(app, id);
    // Later entries each move up one row, so every row is rewritten.
    refresh(app);
}

void chooseBaseline(core::App& app) {
    // The options are rebuilt here, so the pop-up index is read against the same list that refresh
    // showed as long as nothing changed in between.
    const auto options = baselineOptions(app);
    const double v = control(app, "baseline")->value;
    std::string chosen;
    // Item 1, "None", or an index past the options, leaves the choice empty, which turns the
    // baseline off.
    if (v >= 2 && v - 2 < static_cast<double>(options.size())) {
        chosen = options[static_cast<std::size_t>(v) - 2].first;
    }
    // The pop-up and the tick share this handler, so each change sends both values together.
    setSpeedDifferences(app, chosen, control(app, "labels")->value != 0);
}

}  // namespace

// Both fields are set before the redraw because rescale reads them from the state.
void setSpeedDifferences(core::App& app, const std::string& baseline, bool show) {
    core::State& s = app.state;
    const std::string before = s.differenceBaseline;
    const bool wasShown = s.differenceLabels;
    s.differenceBaseline = baseline;
    s.differenceLabels = show;
    try {
        core::runHandler(app, rescale);
    } catch (...) {
        // A failed redraw restores both fields, so the state keeps describing the chart that is
        // still shown.
        s.differenceBaseline = before;
        s.differenceLabels = wasShown;
        refresh(app);
        throw;
    }
    refresh(app);
}

int openMeasuredCurves(core::App& app, FindForEntry find) {
    graphics::Graphics& g = app.gfx;
    // A second open does not build a second window; it raises the one that is open and brings it
    // up to date.
    if (isOpen(app)) {
        g.raiseFigure(app.state.measuredWindow);
        refresh(app);
        return app.state.measuredWindow;
    }
    std::optional<Rect> main;
    // The main window's position is used only when it is measured in pixels, the unit this window
    // is laid out in.
    if (g.isOpen(core::kMainWindow) &&
        g.figure(core::kMainWindow).units == graphics::Units::Pixels) {
        main = g.figure(core::kMainWindow).position;
    }
    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    app.state.measuredWindow = n;
    f.name = "Measured curves";
    f.tag = kMeasuredTag;
    // Placed as Curve numbers is: right of the main window where the screen has room.
    f.position = curveNumbersPlace(kWidth, kHeight, main,
                                   app.services ? app.services->screenArea() : std::nullopt);
    f.resizable = false;
    f.color = kWindowBeige;

    // The handlers capture the App by pointer and a row number, not an entry id, so a click finds
    // its entry through rowEntry at the time of the click.
    core::App* a = &app;
    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    // Example: top = 434 − 34 = 400; row i sits at 392 − 26 × i, so row 1 is at 366 and row 12 at
    // 80, above the note at 40.
    const double top = kHeight - 34;
    add(label("Show", {12, top, 40, 20}));
    add(label("Label", {56, top, 200, 20}));
    add(label("Colour and line", {270, top, 150, 20}));
    add(label("From", {600, top, 150, 20}));
    for (int i = 1; i <= kMeasuredRows; ++i) {
        const std::string k = std::to_string(i);
        const double y = top - 8 - kRowHeight * i;
        Control show;
        show.style = ControlStyle::CheckBox;
        show.tag = "show" + k;
        show.position = {18, y + 3, 18, 16};
        show.background = kWindowBeige;
        show.tooltip = "Draw this curve while its Hold box is ticked";
        show.onClick = [a, i] { toggleShow(*a, i); };
        add(show);
        Control box;
        box.style = ControlStyle::Edit;
        box.tag = "label" + k;
        box.position = {56, y, 200, 22};
        box.align = Align::Left;
        box.tooltip = "The curve's name in the identification list; press Return to apply";
        box.onClick = [a, i] { relabel(*a, i); };
        add(box);
        Control style;
        style.style = ControlStyle::PopupMenu;
        style.tag = "style" + k;
        style.items = styleItems();
        style.value = 1;
        style.position = {270, y, 150, 22};
        style.onClick = [a, i] { restyle(*a, i); };
        add(style);
        Control findButton;
        findButton.style = ControlStyle::PushButton;
        findButton.tag = "find" + k;
        findButton.string = "Find valving\u2026";
        findButton.position = {430, y, 96, 22};
        findButton.font = {"arial"};
        findButton.tooltip = "The set-ups of the data set whose curves match this one";
        // Without a handler the button is greyed out, and the click also checks the handler before
        // calling it.
        findButton.enabled = static_cast<bool>(find);
        findButton.onClick = [a, i, find] {
            const int id = rowEntry(*a, i);
            if (id != 0 && find) find(*a, id);
        };
        add(findButton);
        // The Remove button starts as a copy of the Find button, so it shares its style and font.
        // It is then enabled whatever the Find button's state.
        Control remove = findButton;
        remove.tag = "remove" + k;
        remove.string = "Remove";
        remove.position = {530, y, 64, 22};
        remove.tooltip = "Take this curve out of the list and off the chart";
        remove.enabled = true;
        remove.onClick = [a, i] { removeRow(*a, i); };
        add(remove);
        // The text fills the rest of the row: 760 − 606 = 154 pixels.
        Control source = label("", {600, y + 2, kWidth - 606, 18}, "source" + k);
        source.font = {"arial", 8};
        add(source);
    }
    const double bottom = 14;
    add(label("% at the speed points against:", {12, bottom, 180, 20}));
    Control baseline;
    baseline.style = ControlStyle::PopupMenu;
    baseline.tag = "baseline";
    baseline.items = {"None"};
    baseline.value = 1;
    baseline.position = {196, bottom, 200, 22};
    baseline.tooltip = "The curve every other curve is compared with at the speed points of Curve numbers";
    baseline.onClick = [a] { chooseBaseline(*a); };
    add(baseline);
    Control labels;
    labels.style = ControlStyle::CheckBox;
    labels.tag = "labels";
    labels.string = "Show on the chart";
    labels.position = {410, bottom, 150, 20};
    labels.background = kWindowBeige;
    labels.tooltip = "Small labels at the speed points: each curve's % difference to the baseline";
    labels.onClick = [a] { chooseBaseline(*a); };
    add(labels);
    Control note = label("", {12, bottom + 26, kWidth - 24, 18}, "note");
    note.font = {"arial", 8};
    add(note);
    // The first refresh fills the rows in use, hides the rest and builds the baseline pop-up.
    refresh(app);
    return n;
}

void followMeasured(core::App& app) {
    if (!isOpen(app)) return;
    try {
        // Only std::exception is caught, and its message goes into the note.
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* r = control(app, "note")) r->string = e.what();
    }
}

}  // namespace kelmodex::plot
