// The "Ride" window: what the curves on the chart do to the car. One corner of the car as a
// quarter car rides on each curve: its body and tyre-load responses to the road over 0.5 to
// 30 Hz, a kerb strike in time, and a table of each curve's damping, modes and kerb figures.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::car {

// Tag of the window, and of its controls: the pop-ups "corner" (LF, RF, LR, RR) and "baseline"
// (first item "None"); the text "cornerride" (the corner's masses and rates); the boxes
// "height", "length", "speed", "duration" (labels "heightLabel" ... name the unit); the buttons
// "copytable", "savecsv"; the text "status"; the axes "bodygain", "tyregain", "kerbbody",
// "kerbtyre"; the texts "header", "headerunits", "row1".."row14".
inline constexpr const char* kRideWindowTag = "Ride";
inline constexpr int kRideRows = 14;  // one per overlay

// Opens the window beside the chart (raises it when open) and returns its number.
int openRideWindow(core::App& app);

// After every action: when the window is open, brings its plots and table up to date with the
// chart (its curves, its units) and the car. Curves already computed for the same corner and
// kerb are not computed again. Never throws.
void followRide(core::App& app);

// The table as "Copy table" puts it on the clipboard: a header line, then one line per curve,
// cells separated by tabs, numbers in full precision. Throws kelmodex::Error when the window is
// not open.
std::string rideText(core::App& app);

}  // namespace kelmodex::car
