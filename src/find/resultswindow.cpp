// The results window of a valving search, built from the graphics model's ordinary controls.
#include "find/resultswindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "plot/valveseat.h"
#include "find/search.h"
#include "platform/text/textutil.h"
#include "windows/resources.h"

namespace kelmodex::find {
namespace {

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Font;
using graphics::Rect;

// Each branch always takes kRows row slots of 18 pixels, even when it has fewer matches, so the
// window's layout does not depend on how many set-ups were found.
constexpr int kRows = 10;
// Sizes in pixels; the window is kBaseHeight tall, or kNoteHeight taller when the thinning note is
// shown.
constexpr double kWidth = 600, kBaseHeight = 560;

// A fixed-width font, so the space padding of rowText and headerText lines the columns up.
const Font kRowFont{"courier", 9};

Control label(std::string text, Rect pos, Font font, Align align = Align::Left) {
    Control c;
    c.style = ControlStyle::Text;
    c.string = std::move(text);
    c.position = pos;
    c.background = windows::kWindowBeige;
    c.foreground = windows::kLabelBlue;
    c.font = std::move(font);
    c.align = align;
    return c;
}

Control button(std::string text, std::string tag, Rect pos) {
    Control c;
    c.style = ControlStyle::PushButton;
    c.string = std::move(text);
    c.tag = std::move(tag);
    c.position = pos;
    c.background = windows::kWindowBeige;
    c.foreground = windows::kLabelBlue;
    c.font = {"arial"};
    return c;
}

// Formats one number with a printf format; output longer than the 64-byte buffer is cut short by
// snprintf. For example, "%.3f" with 12.3456 gives "12.346".
std::string fixed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Strings longer than width come back unchanged, which is why the valve column width is taken from
// the longest valve text.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// For example, rightAligned("7", 2) gives " 7"; a text longer than width is kept whole and pushes
// the later columns right.
std::string rightAligned(const std::string& s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// One row: rank, valve, low-speed and high-speed item, both errors.
std::string rowText(std::size_t rank, const model::Match& m, std::size_t valveWidth) {
    // Column widths are rank 2, valve valveWidth, low and high 4, and each error 12, with two
    // spaces between columns; headerText uses the same widths so the header sits over the rows.
    return rightAligned(std::to_string(rank), 2) + "  " + padded(m.valve.text, valveWidth) + "  " +
           rightAligned(m.lowSpeed.text, 4) + "  " + rightAligned(m.highSpeed.text, 4) + "  " +
           rightAligned(fixed("%.3f", m.rms), 12) + "  " + rightAligned(fixed("%.3f", m.max), 12);
}

// low and high are the branch's pop-up tags, such as "LSC" and "HSC", which serve as column
// titles; si picks the force unit shown in the error columns.
std::string headerText(std::size_t valveWidth, bool si, const char* low, const char* high) {
    const std::string unit = si ? "(N)" : "(lbs)";
    return " #  " + padded("Valve", valveWidth) + "  " + rightAligned(low, 4) + "  " +
           rightAligned(high, 4) + "  " + rightAligned("RMS " + unit, 12) + "  " +
           rightAligned("Max " + unit, 12);
}

// The upper bound is cut to the fastest sample either branch holds. A chart reaching 10 with
// samples only up to 6 therefore reads "0 to 6 m/s".
std::string rangeText(const model::SearchSettings& s, double fastest) {
    const std::string unit = s.geometry.si ? " m/s" : " inches/s";
    const double to = std::min(s.to, fastest);
    return text::numberToText(s.from) + " to " + text::numberToText(to) + unit;
}

// The shared state of the window's controls: which pop-ups a branch's rows set.
struct BranchRows {
    // Every radio button's onClick shares one copy of this through a shared_ptr. The matches are
    // copied out of the result, so they stay valid after showResults returns.
    const char* name;  // "compression", "rebound"
    const char* valveTag;
    const char* lowTag;
    const char* highTag;
    std::vector<model::Match> matches;
};

// A window is closed only if it still exists and carries kResultsTag. If the user closed the
// results window and another window later got its number, that window is left alone. The stored
// number is reset to 0 in every case.
void closeEarlierResults(core::App& app) {
    int& n = app.state.findResults;
    if (n != 0 && app.gfx.exists(n) && app.gfx.figure(n).tag == kResultsTag) app.gfx.closeFigure(n);
    n = 0;
}

}  // namespace

// Controls are placed with y counted up from the bottom of the window. The title sits near the top
// at height - 32 and the buttons at y 12.
int showResults(core::App& app, const Target& target, const model::SearchResult& result,
                const model::SearchSettings& settings, std::function<void()> plot) {
    graphics::Graphics& g = app.gfx;
    closeEarlierResults(app);
    const bool si = settings.geometry.si;

    // A thinned target adds a line under the settings, and the window grows to hold it.
    const std::string thinned = thinningNote(result);
    constexpr double kNoteHeight = 30;
    const double height = thinned.empty() ? kBaseHeight : kBaseHeight + kNoteHeight;

    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    f.name = "Find valving";
    f.numberTitle = false;
    f.position = {760, 120, kWidth, height};
    f.units = graphics::Units::Pixels;
    f.resizable = false;
    f.color = windows::kWindowBeige;
    f.tag = kResultsTag;

    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    std::string lowerName = target.name;
    // For example, "The imported curve" gives "Find valving for the imported curve".
    if (!lowerName.empty()) lowerName[0] = static_cast<char>(std::tolower(lowerName[0]));
    add(label("Find valving for " + lowerName, {12, height - 32, kWidth - 24, 22},
              {"arial", 10, "demi", "italic"}));
    const model::SearchGeometry& geo = settings.geometry;
    const std::string info = "Best " + std::to_string(settings.top) + " of each branch over " +
                             rangeText(settings, std::max(result.compression.fastestSample,
                                                          result.rebound.fastestSample)) +
                             ". Piston " + text::numberToText(geo.piston) + ", internal shaft " +
                             text::numberToText(geo.internalshaft) + ", external shaft " +
                             text::numberToText(geo.externalshaft) + " mm, motion ratio " +
                             text::numberToText(geo.motionratio) +
                             ". Choose a row to set its pop-ups in the main window.";
    add(label(info, {12, height - 68, kWidth - 24, 34}, {"arial", 8}));
    // top is the y of the next control, counting down. With the base height, the compression
    // heading sits at 468, its header at 450 and its rows from 432 down to 270. The rebound
    // heading then sits at 242, and the rebound rows end at 44, above the buttons.
    double top = height - 92;
    // The note goes just under the info text, and top moves down by kNoteHeight. Since the window
    // also grew by kNoteHeight, the headings and rows keep the same distance from the bottom.
    if (!thinned.empty()) {
        Control note =
            label(thinned, {12, height - 68 - kNoteHeight, kWidth - 24, kNoteHeight - 2},
                  {"arial", 8});
        note.tag = "thinning";
        add(std::move(note));
        top -= kNoteHeight;
    }

    auto rows = std::make_shared<std::vector<BranchRows>>(std::vector<BranchRows>{
        {"compression", "CompressionValve", "LSC", "HSC", result.compression.matches},
        {"rebound", "ReboundValve", "LSR", "HSR", result.rebound.matches}});
    // The starting width of 5 is the length of the header word "Valve", so the header never
    // overflows its column.
    std::size_t valveWidth = 5;
    for (const BranchRows& b : *rows) {
        for (const model::Match& m : b.matches)
            valveWidth = std::max(valveWidth, m.valve.text.size());
    }

    // The click handlers hold raw pointers, so app and its graphics must outlive the window's
    // controls.
    graphics::Graphics* gp = &g;
    core::App* ap = &app;
    for (std::size_t b = 0; b < rows->size(); ++b) {
        const BranchRows& branch = (*rows)[b];
        const model::BranchResult& br = b == 0 ? result.compression : result.rebound;
        std::string heading = b == 0 ? "Compression" : "Rebound";
        // For example: "Compression  (2000 target samples, 37 of 120 set-ups reach them)".
        heading += "  (" + std::to_string(br.samples) + " target samples, " +
                   std::to_string(br.reaching) + " of " + std::to_string(br.candidates) +
                   " set-ups reach them)";
        add(label(heading, {12, top, kWidth - 24, 18}, {"arial", 9, "demi", "italic"}));
        top -= 18;
        add(label(headerText(valveWidth, si, branch.lowTag, branch.highTag),
                  {34, top, kWidth - 46, 16}, kRowFont));
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
            top -= 18;
            // top has already stepped down, so a missing match leaves an empty slot rather than
            // closing up the rows.
            if (r >= branch.matches.size()) continue;
            const std::string index = std::to_string(r + 1);
            Control radio;
            radio.style = ControlStyle::RadioButton;
            // For example, "compressionChoice3" for the third row. The click handler rebuilds
            // these tags to find the other radio buttons of the same branch.
            radio.tag = std::string(branch.name) + "Choice" + index;
            radio.position = {12, top, 18, 16};
            radio.background = windows::kWindowBeige;
            radio.tooltip = "Set the main window's " + std::string(branch.name) +
                            " valve and clickers to this set-up";
            // Sets this row's choices into the main window and marks it as the branch's one.
            radio.onClick = [ap, gp, n, rows, b, r] {
                const BranchRows& br = (*rows)[b];
                // Acts as a radio group by hand: the clicked row is set to 1 and every other row
                // of the same branch to 0. The other branch's buttons are not touched.
                for (std::size_t k = 0; k < br.matches.size(); ++k) {
                    const std::string tag = std::string(br.name) + "Choice" + std::to_string(k + 1);
                    if (Control* c = controlIn(*gp, n, tag)) c->value = k == r ? 1 : 0;
                }
                const model::Match& m = br.matches[r];
                // The three main-window pop-ups named by the branch's tags are set to the chosen
                // match's items. A tag that cannot be found in the main window is skipped.
                const std::pair<const char*, std::size_t> sets[] = {{br.valveTag, m.valve.item},
                                                                    {br.lowTag, m.lowSpeed.item},
                                                                    {br.highTag, m.highSpeed.item}};
                for (const auto& [tag, item] : sets) {
                    if (Control* c = controlIn(*gp, core::kMainWindow, tag)) {
                        c->value = static_cast<double>(item);
                    }
                }
                // The valve seat display follows the valve just chosen.
                if (b == 0) {
                    plot::valveseatcompression(*ap);
                } else {
                    plot::valveseatrebound(*ap);
                }
                // Both figures are touched so the radio buttons and the changed pop-ups are
                // redrawn.
                gp->touch(n);
                gp->touch(core::kMainWindow);
            };
            add(std::move(radio));
            Control row = label(rowText(r + 1, branch.matches[r], valveWidth),
                                {34, top, kWidth - 46, 16}, kRowFont);
            row.tag = std::string(branch.name) + "Row" + index;
            add(std::move(row));
        }
        top -= 28;
    }

    Control plotButton = button("Plot chosen set-up", "plotchosen", {kWidth - 292, 12, 160, 26});
    plotButton.tooltip = "Plot the set-up in the main window over the target curve";
    // The caller's plot callback is moved in, so the button runs it each time it is pressed.
    plotButton.onClick = std::move(plot);
    add(std::move(plotButton));
    Control close = button("Close", "closefind", {kWidth - 120, 12, 108, 26});
    // Closing leaves state.findResults holding the old number. closeEarlierResults later checks
    // that number against exists and the tag before closing anything.
    close.onClick = [gp, n] { gp->closeFigure(n); };
    add(std::move(close));
    g.touch(n);
    app.state.findResults = n;
    return n;
}

}  // namespace kelmodex::find
