// The "Click sweep" window: one adjuster's whole range for the main window's set-up.
#include "workflow/clicksweep.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "core/kelmodex_processor.h"
#include "core/setup.h"
#include "core/windows.h"
#include "model/scanpositions.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/windowkit.h"
#include "synthesis/clicksweep.h"
#include "workflow/preview.h"

namespace kelmodex::workflow {

namespace {

using plot::kit::button;

// The window's texts are the tool windows' labels.
graphics::Control text(std::string s, graphics::Rect pos, std::string tag = {}) {
    return plot::kit::label(std::move(s), pos, std::move(tag));
}

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;
using model::ScanAdjuster;

// The 52 table rows are split into two blocks of 26 side by side: table row r sits in block 1 for
// r up to 26, and in block 2 for rows 27 to 52.
constexpr int kBlockRows = kClickSweepRows / 2;
constexpr double kRowHeight = 17, kClickWidth = 56, kBlockWidth = 392, kBlockGap = 20;
// Two 12-wide margins around two blocks and the gap between them: 12 + 784 + 20 + 12 = 828.
constexpr double kWidth = 12 + 2 * kBlockWidth + kBlockGap + 12;
constexpr double kTableTop = 500;                                 // top of the column headings
// 500 + 17 + 6 + 34 + 40 = 597. Y grows upward: the pop-up row sits at kHeight - 34, the status
// text just above the headings, and the table rows run down from kTableTop.
constexpr double kHeight = kTableTop + kRowHeight + 6 + 34 + 40;  // status, then the pop-up row
using plot::kit::kLabel;
constexpr graphics::Color kProblem{0.6, 0, 0};
constexpr graphics::Color kOwnMark{0.1, 0.1, 0.1};
const graphics::Font kCellFont{"arial", 8};

const ScanAdjuster kAdjusters[] = {ScanAdjuster::LSC, ScanAdjuster::HSC, ScanAdjuster::LSR,
                                   ScanAdjuster::HSR};

// The sweep each open window shows, for the row clicks and the table texts.
std::map<const core::App*, std::optional<synthesis::ClickSweep>>& shown() {
    // There is one slot per App. The slot is empty while the last sweep failed, so Copy, CSV and
    // row clicks refuse to act on a table that shows nothing.
    static std::map<const core::App*, std::optional<synthesis::ClickSweep>> m;
    return m;
}

// Throws instead of returning null, so callers can bind the control to a reference. A window
// missing any tagged control stops the whole refresh.
Control& control(core::App& app, const std::string& tag) {
    Control* c = app.gfx.findControl(clickSweepWindow(app), tag);
    if (!c) throw Error("The Click sweep window has no control '" + tag + "'.");
    return *c;
}

std::string cellTag(int row, int col) {
    return "cell" + std::to_string(row) + "_" + std::to_string(col);
}

ScanAdjuster chosenAdjuster(core::App& app) {
    const double v = control(app, "adjuster").value;
    // Pop-up values 1 to 4 pick LSC, HSC, LSR or HSR in the order of kAdjusters; any other value
    // falls back to LSC. For example, v = 3 gives LSR.
    const int i = v >= 1 && v <= 4 ? static_cast<int>(v) - 1 : 0;
    return kAdjusters[i];
}

const char* velocityUnit(model::Units u) {
    return model::isSI(u) ? "m/s" : "inches/s";
}
const char* forceUnit(model::Units u) {
    return model::isSI(u) ? "N" : "lbs";
}

std::string speedHeading(double v, model::Units u) {
    return text::numberToText(v) + " " + velocityUnit(u);
}

// Light yellow for the smallest force of a column, deep orange for the largest.
graphics::Color heat(double f, double lo, double hi) {
    // t is the force's place between the column's smallest and largest force. With lo = 100, hi =
    // 300 and f = 200, t = 0.5 and the colour is {0.98, 0.715, 0.52}. When all forces are equal,
    // every cell gets the light colour.
    const double t = hi > lo ? std::clamp((f - lo) / (hi - lo), 0.0, 1.0) : 0.0;
    const graphics::Color cold{1.0, 0.98, 0.82}, hot{0.96, 0.45, 0.22};
    return {cold.r + (hot.r - cold.r) * t, cold.g + (hot.g - cold.g) * t,
            cold.b + (hot.b - cold.b) * t};
}

std::string shownForce(double f) {
    char buf[32];
    // The cell shows one decimal; the tooltip and the copied text carry the full value.
    std::snprintf(buf, sizeof buf, "%.1f", f);
    return buf;
}

// Places the headings and cells for `columns` speed points and hides those not used.
void layout(core::App& app, int columns) {
    // The speed columns share what the click column leaves of the block: 4 columns give (392 - 56)
    // / 4 = 84 each. max() keeps a sweep without speed points from dividing by zero.
    const double cellWidth = (kBlockWidth - kClickWidth) / std::max(columns, 1);
    for (int b = 0; b < 2; ++b) {
        const double left = 12 + b * (kBlockWidth + kBlockGap);
        // Controls exist for all 6 speed columns; those past `columns` are only hidden, never
        // removed.
        for (int c = 0; c <= kClickSweepColumns; ++c) {
            const double x = c == 0 ? left : left + kClickWidth + (c - 1) * cellWidth;
            const double w = c == 0 ? kClickWidth - 2 : cellWidth - 2;
            Control& h = control(app, "head" + std::to_string(b + 1) + "_" + std::to_string(c));
            // The heading is two rows tall because its text holds two lines: the speed and its
            // unit.
            h.position = {x, kTableTop - kRowHeight, w, kRowHeight * 2 - 2};
            h.visible = c <= columns;
            for (int r = 1; r <= kBlockRows; ++r) {
                Control& cell = control(app, cellTag(b * kBlockRows + r, c));
                // Row r of block b is table row b*26 + r. Its y falls as r grows, so row 1 is at
                // 500 - 34 - 2 = 464 and row 26 is at 39.
                cell.position = {x, kTableTop - kRowHeight * (r + 1) - 2, w, kRowHeight - 1};
                cell.visible = c <= columns;
            }
        }
    }
}

// Clears all 52 rows, hidden ones included, so a shorter sweep leaves no text, colour or tooltip
// from the last one.
void clearTable(core::App& app) {
    for (int r = 1; r <= kClickSweepRows; ++r) {
        for (int c = 0; c <= kClickSweepColumns; ++c) {
            Control& cell = control(app, cellTag(r, c));
            cell.string.clear();
            cell.background = plot::kWindowBeige;
            cell.tooltip.clear();
        }
    }
}

void showSweep(core::App& app, const synthesis::ClickSweep& s) {
    // At most 6 speed points are shown; the rest appear only in Copy and CSV.
    const int columns = std::min<int>(static_cast<int>(s.speeds.size()), kClickSweepColumns);
    layout(app, columns);
    clearTable(app);
    // The adjuster's name heads the click column. chooseSweepRow also uses it as the tag of the
    // main window's pop-up.
    const char* tag = model::scanName(s.adjuster);
    for (int b = 1; b <= 2; ++b) {
        control(app, "head" + std::to_string(b) + "_0").string = std::string(tag) + "\nclick";
        for (int c = 1; c <= columns; ++c) {
            control(app, "head" + std::to_string(b) + "_" + std::to_string(c)).string =
                text::numberToText(s.speeds[static_cast<std::size_t>(c - 1)]) + "\n" +
                velocityUnit(s.units);
        }
    }
    const std::size_t rows = std::min<std::size_t>(s.rows.size(), kClickSweepRows);
    for (int c = 1; c <= columns; ++c) {
        // Each column's shading range covers only the shown rows, so the colours contrast within
        // the visible table.
        double lo = s.rows.front().force[static_cast<std::size_t>(c - 1)], hi = lo;
        for (std::size_t r = 0; r < rows; ++r) {
            lo = std::min(lo, s.rows[r].force[static_cast<std::size_t>(c - 1)]);
            hi = std::max(hi, s.rows[r].force[static_cast<std::size_t>(c - 1)]);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const double f = s.rows[r].force[static_cast<std::size_t>(c - 1)];
            Control& cell = control(app, cellTag(static_cast<int>(r) + 1, c));
            cell.string = shownForce(f);
            cell.background = heat(f, lo, hi);
            // Set for every filled cell, because clearTable resets the text, background and
            // tooltip but not the colour of the text.
            cell.foreground = graphics::kBlack;
            cell.tooltip = std::string(tag) + " " + s.rows[r].text + ": " + text::numberToText(f) +
                           " " + forceUnit(s.units) + " at " +
                           speedHeading(s.speeds[static_cast<std::size_t>(c - 1)], s.units) +
                           "; click to set this click";
        }
    }
    for (std::size_t r = 0; r < rows; ++r) {
        // s.own is an index into s.rows. A set-up whose own click lies past the shown rows gets no
        // mark.
        const bool own = s.own && *s.own == r;
        const int row = static_cast<int>(r) + 1;
        Control& click = control(app, cellTag(row, 0));
        click.string = (own ? "\u25B6 " : "") + s.rows[r].text;
        click.foreground = own ? kOwnMark : kLabel;
        click.background = own ? graphics::Color{0.82, 0.88, 0.97} : plot::kWindowBeige;
        click.tooltip = own ? "The set-up's own click"
                            : "Click to set " + std::string(tag) + " " + s.rows[r].text;
        for (int c = 0; c <= columns; ++c) {
            // Every shown row gets its weight set again, so the bold moves off the row that was
            // the set-up's own before.
            control(app, cellTag(row, c)).font.weight = own ? "bold" : "normal";
        }
    }
}

void refresh(core::App& app) {
    const ScanAdjuster a = chosenAdjuster(app);
    // The set-up is read from the main window's controls, not from app.setup, so the sweep follows
    // edits that have not been plotted.
    const core::Setup setup = core::readSetup(app.gfx);
    const bool si = model::isSI(setup.units);
    const std::vector<double> speeds = plot::speedPoints(app, si);
    Control& status = control(app, "status");
    // operator[] makes an empty slot the first time this App refreshes.
    auto& entry = shown()[&app];
    try {
        synthesis::ClickSweep s = synthesis::clickSweep(app, setup, a, speeds);
        showSweep(app, s);
        const bool rebound = model::scansRebound(a);
        std::string note = std::string(rebound ? "Rebound" : "Compression") + " force (" +
                           forceUnit(setup.units) + ") for every " + model::scanName(a) +
                           " click the data set serves, the rest of the set-up as in the main "
                           "window. Click a row to set it.";
        if (s.rows.size() > static_cast<std::size_t>(kClickSweepRows)) {
            note += " The first " + std::to_string(kClickSweepRows) + " of " +
                    std::to_string(s.rows.size()) + " clicks are shown; Copy and CSV hold all.";
        }
        if (s.speeds.size() > static_cast<std::size_t>(kClickSweepColumns)) {
            note += " The first " + std::to_string(kClickSweepColumns) + " of " +
                    std::to_string(s.speeds.size()) +
                    " speed points are shown; Copy and CSV "
                    "hold all.";
        }
        status.string = note;
        status.foreground = kLabel;
        // The sweep is stored only after it is shown, so shown() always matches the table that row
        // clicks index into.
        entry = std::move(s);
    } catch (const std::exception& e) {
        entry.reset();
        // On failure the table keeps the columns the next sweep would have, but it is emptied and
        // the entry is dropped.
        layout(app, std::min<int>(static_cast<int>(speeds.size()), kClickSweepColumns));
        clearTable(app);
        status.string = std::string("No sweep: ") + e.what();
        status.foreground = kProblem;
    }
    // Marks the window to be drawn again after all the control changes above.
    app.gfx.touch(clickSweepWindow(app));
}

// The header reads, for example, "LSC click<sep>Force at 0.5 m/s (N)". Then comes one line per
// click with every speed point and every row, none capped.
std::string tableText(const synthesis::ClickSweep& s, char sep) {
    std::string out = std::string(model::scanName(s.adjuster)) + " click";
    for (double v : s.speeds) {
        out += sep + std::string("Force at ") + speedHeading(v, s.units) + " (" +
               forceUnit(s.units) + ")";
    }
    out += '\n';
    char buf[40];
    for (const synthesis::SweepRow& r : s.rows) {
        out += r.text;
        for (double f : r.force) {
            // The separator comes before each force, giving "text<sep>f1<sep>f2". %.17g keeps all
            // the digits of a double.
            std::snprintf(buf, sizeof buf, "%c%.17g", sep, f);
            out += buf;
        }
        out += '\n';
    }
    return out;
}

const synthesis::ClickSweep& currentSweep(core::App& app) {
    if (clickSweepWindow(app) == 0) throw Error("The Click sweep window is not open.");
    // Reached only while the window is open; a failed last sweep is reported with the status text
    // that gave its reason.
    const auto& entry = shown()[&app];
    if (!entry)
        throw Error("The Click sweep window shows no sweep: " + control(app, "status").string);
    return *entry;
}

void saveCsv(core::App& app) {
    const synthesis::ClickSweep& s = currentSweep(app);
    // *s.own indexes all the rows, so the comment names the own click even when it lies past the
    // shown rows.
    std::string csv = "# The set-up's own click: " +
                      (s.own ? s.rows[*s.own].text : std::string("not served by the data set")) +
                      "\n";
    plot::saveTableCsv(app, csv + tableText(s, ','), "The click sweep table");
}

// The handler holds the App by pointer, so the App must outlive the window. It does nothing once
// the window is closed, and runGuarded handles any Error the work throws.
std::function<void()> guarded(core::App& app, void (*work)(core::App&)) {
    core::App* a = &app;
    return [a, work] {
        core::runGuarded(*a, [a, work] {
            if (clickSweepWindow(*a) != 0) work(*a);
        });
    };
}

}  // namespace

// The window is found by its tag, not by a stored number; the first open figure with that tag
// wins. 0 means closed to every caller.
int clickSweepWindow(const core::App& app) {
    for (int n : app.gfx.openFigures()) {
        if (app.gfx.figure(n).tag == kClickSweepTag) return n;
    }
    return 0;
}

int openClickSweep(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // An open window is raised and refreshed instead of being built twice, which keeps its tags
    // unique.
    if (const int open = clickSweepWindow(app)) {
        g.raiseFigure(open);
        refresh(app);
        return open;
    }
    graphics::Figure& f = plot::kit::newToolWindow(app, "Click sweep", kClickSweepTag, kWidth,
                                                          kHeight, 60);
    const int n = f.number;
    core::App* a = &app;
    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    double y = kHeight - 34;
    add(text("Adjuster:", {12, y, 62, 20}));
    Control adjuster;
    adjuster.style = ControlStyle::PopupMenu;
    adjuster.tag = "adjuster";
    adjuster.items = {"LSC", "HSC", "LSR", "HSR"};
    // Value 1 is LSC, the first item; the item order matches kAdjusters, which chosenAdjuster
    // relies on.
    adjuster.value = 1;
    adjuster.position = {76, y, 70, 22};
    adjuster.tooltip = "The adjuster whose clicks the table sweeps";
    adjuster.onClick = guarded(app, refresh);
    add(adjuster);
    Control copy = button("copytable", "Copy table", {kWidth - 262, y, 110, 24},
                          "Copy the table to the clipboard");
    // clickSweepText throws when no sweep is shown; runGuarded reports that instead of copying.
    copy.onClick = guarded(app, [](core::App& x) { x.services->copyText(clickSweepText(x)); });
    add(copy);
    Control csv = button("savecsv", "Save as CSV\u2026", {kWidth - 142, y, 130, 24},
                         "Save the table as a CSV file");
    csv.onClick = guarded(app, saveCsv);
    add(csv);
    // The status text sits at 500 + 17 + 6 = 523, just above the headings.
    Control status = text("", {12, kTableTop + kRowHeight + 6, kWidth - 24, 34}, "status");
    status.font = {"arial", 8};
    add(status);
    for (int b = 1; b <= 2; ++b) {
        for (int c = 0; c <= kClickSweepColumns; ++c) {
            Control h =
                text("", {0, 0, 10, 10}, "head" + std::to_string(b) + "_" + std::to_string(c));
            h.font = kCellFont;
            h.font.weight = "bold";
            h.align = c == 0 ? Align::Left : Align::Right;
            add(h);
        }
    }
    for (int r = 1; r <= kClickSweepRows; ++r) {
        for (int c = 0; c <= kClickSweepColumns; ++c) {
            Control cell = text("", {0, 0, 10, 10}, cellTag(r, c));
            cell.font = kCellFont;
            cell.align = c == 0 ? Align::Left : Align::Right;
            // Every cell of a row, click column included, chooses that table row. r counts 1 to 52
            // across both blocks, like cellTag.
            cell.onClick = [a, r] { core::runGuarded(*a, [a, r] { chooseSweepRow(*a, r); }); };
            add(cell);
        }
    }
    // The refresh runs last, because layout and clearTable throw on any tagged control not yet
    // added.
    refresh(app);
    return n;
}

void followClickSweep(core::App& app) {
    if (clickSweepWindow(app) == 0) {
        // Drops the closed window's sweep so the map keeps no stale entry for this App.
        shown().erase(&app);
        return;
    }
    try {
        // refresh catches sweep errors itself; this outer catch covers the rest, such as a missing
        // control.
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* s = app.gfx.findControl(clickSweepWindow(app), "status")) {
            s->string = e.what();
        }
    }
}

void chooseSweepRow(core::App& app, int row) {
    const synthesis::ClickSweep& s = currentSweep(app);
    // The bound is the full row count, not the 52 shown, so rows past the table can be chosen by
    // number.
    if (row < 1 || static_cast<std::size_t>(row) > s.rows.size()) {
        throw Error("The click sweep table has no row " + std::to_string(row) + ".");
    }
    const char* tag = model::scanName(s.adjuster);
    Control* popup = app.gfx.findControl(core::kMainWindow, tag);
    if (!popup) throw Error(std::string("The main window has no pop-up menu \"") + tag + "\".");
    // The pop-up takes the row's item number, which can differ from the row's position in the
    // table.
    popup->value = s.rows[static_cast<std::size_t>(row) - 1].item;
    app.gfx.touch(core::kMainWindow);
    // The set-up is read back from the controls before the preview and the refresh, so the preview
    // draws the new click and the own-click mark moves to this row.
    app.setup = core::readSetup(app.gfx);
    previewMainWindow(app);
    refresh(app);
}

std::string clickSweepText(core::App& app) {
    // Tab-separated, and without the own-click comment line that the CSV starts with.
    return tableText(currentSweep(app), '\t');
}

}  // namespace kelmodex::workflow
