// The "Dyno runs" window: raw dynamometer runs read by "Dyno run…", each analysed into its test
// speeds, with the gas force, the loops of chosen speeds and repeat statistics over runs.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::dyno {

// Tag of the window, and of its controls: the pop-up "run" (one item per run read); the buttons
// "openruns", "addtochart", "copytable", "export"; the edit box "gas" (the gas force in the
// chart's force unit; empty: the estimate) with its label "gaslabel" and the text "gasnote";
// the text "status"; the ticks "speed1".."speed16" (the loops drawn) with their swatches
// "speedswatch1".."speedswatch16" (the loops' colour) and texts "speedlabel1".."speedlabel16"
// (the speed's peak velocity); the axes "forceposition"
// and "forcevelocity"; the texts "header", "headerunits", "row1".."row16".
inline constexpr const char* kDynoRunsTag = "DynoRuns";
inline constexpr int kDynoSpeedRows = 16;  // speeds shown per run

// "Dyno run…": asks for one raw run or several, reads and analyses each, adds each run's
// peak-velocity curve to the chart's measured curves and opens (or brings up to date) the
// window on the last run read. A file that cannot be read or analysed is named in one message
// after the others are read; nothing changes for it.
void importDynoRuns(core::App& app);

// Opens the window beside the chart (raises it when open) and returns its number.
int openDynoRuns(core::App& app);

// After every action: when the window is open, brings it up to date with the chart's units
// and the measured curves. Never throws.
void followDynoRuns(core::App& app);

// The chosen run's table as "Copy table" puts it on the clipboard: a header line, then one line
// per speed, cells separated by tabs, numbers in full precision, in the chart's units (energy in
// joules). Throws kelmodex::Error when the window is not open.
std::string dynoRunsText(core::App& app);

}  // namespace kelmodex::dyno
