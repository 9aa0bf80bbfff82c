// The list of measured curves on the chart: text imports, Roehrig exports, the peak-velocity
// curves of raw dynamometer runs and a damper file's dynamometer recording, each with its own
// label, colour, line style and Show tick.
//
// The held rules. The Hold box beside Import keeps the entries Import added; the Hold box beside
// Roehrig keeps the entries Roehrig added and the peak-velocity curves of raw runs. A redraw of
// the chart draws every shown entry whose Hold box is ticked; an entry whose box is not ticked
// leaves the chart at the redraw, as the single imported or dynamometer curve always did, but
// stays in the list: ticking the box brings it back at the next redraw. The last import and the
// last Roehrig export are also the globals `import` and `Cvel`..`Rforce` (data files and damper
// files know them); the entry equal to them is drawn where and as often as they always were
// (the chart's redraw and the held-curve redraw), in its own colour and under its own label.
// The damper file's recording (`ShockData`) is drawn as before, from its global.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"
#include "core/measured.h"

namespace kelmodex::plot {

// Adds a curve to the list (giving it an id, and a colour, line style and label of its own when
// it has none) and draws it over the chart at once, as Import and Roehrig draw theirs; returns
// its id. The curve is in the units it names; it is converted to the chart's units first.
int addMeasuredCurve(core::App& app, core::MeasuredCurve curve);

// The same without drawing: for Import and Roehrig, which draw the curve themselves.
int appendMeasuredCurve(core::State& s, core::MeasuredCurve curve, model::Units chartUnits);

// Removes the entry with that id (nothing when there is none) and draws the chart again.
void removeMeasuredCurve(core::App& app, int id);

// The entry with that id, or nullptr.
const core::MeasuredCurve* findMeasuredCurve(const core::State& s, int id);

// Changes an entry's Show tick, label, or colour and line style, and draws the chart again.
// A label already another entry's, or empty, is refused with a message (the identification
// list tells the curves apart by their labels); so is a colour or style it cannot draw.
void setMeasuredShown(core::App& app, int id, bool show);
void setMeasuredLabel(core::App& app, int id, const std::string& label);
void setMeasuredStyle(core::App& app, int id, const std::string& color,
                      const std::string& lineStyle);

// The entries the globals hold now: the last Import entry equal to `import`, the last Roehrig
// entry equal to `Cvel`..`Rforce`; nullptr when the globals hold none (start-up, or a data file
// set them).
const core::MeasuredCurve* importEntry(const core::MeasuredCurves& s);
const core::MeasuredCurve* roehrigEntry(const core::MeasuredCurves& s);

// Whether an entry is kept by the Hold boxes.
bool measuredHeld(const core::MeasuredCurve& c, bool holdimport, bool holdroehrig);

// The entries a redraw draws besides the globals' own: shown, held, not held in the globals.
std::vector<const core::MeasuredCurve*> extraMeasuredCurves(const core::State& s,
                                                           bool holdimport, bool holdroehrig);

// Draws one entry into the chart (both branches, its colour and style) and names it in the
// identification list.
void drawMeasuredCurve(core::App& app, const core::MeasuredCurve& c);

// Draws extraMeasuredCurves into the chart.
void drawMeasuredCurves(core::App& app, bool holdimport, bool holdroehrig);

// Converts every entry to the other unit system with the chart's factors.
void convertMeasuredCurves(core::State& s, bool toSI);

// An entry's line as drawn. Throws kelmodex::Error naming the colour or style it cannot read.
graphics::Line measuredLine(const core::MeasuredCurve& c);

// The colours and styles offered for entries, as {name, colour, style}: never solid, so they
// stand apart from the overlays' solid lines.
struct MeasuredStyle {
    const char* name;
    const char* color;
    const char* lineStyle;
};
const std::vector<MeasuredStyle>& measuredStyles();

// Draws the chart again from the main window as it is now (overlays, held globals, entries).
// Everything is checked first: a refusal leaves the chart as it was.
void redrawWithHeldCurves(core::App& app);

}  // namespace kelmodex::plot
