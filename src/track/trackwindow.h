// The "Track data" window: a data logger's export of the four dampers' positions, the velocity
// histogram of each corner with its zones, and every curve on the chart weighted by the
// velocities the car logged.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::track {

// Tag of the window, and of its controls: the button "openlog" and the text "logfile"; the
// corner pop-ups "corner1".."corner4" (LF, RF, LR, RR; first item "(none)"); the boxes "from",
// "to" (seconds, empty: the whole log), "bin", "knee", "range" (labels "binLabel", "kneeLabel",
// "rangeLabel" name the unit) and the tick "invert"; the tick "showonchart" and the pop-up
// "chartcorner"; the axes "hist1".."hist4"; the texts "status", "cornerheader",
// "cornerrow1".."cornerrow12", "balance"; the pop-ups "weightcorner" and "baseline"; the texts
// "curveheader", "curveunits", "curverow1".."curverow14"; the buttons "copytable", "savecsv".
inline constexpr const char* kTrackWindowTag = "TrackData";
inline constexpr int kCornerRows = 12;
inline constexpr int kCurveRows = 14;

// Opens the window beside the chart (raises it when open) and returns its number.
int openTrackWindow(core::App& app);

// Asks for a log with the file dialog and reads it: its channel names, the corners guessed from
// them and those channels' velocities. A file that cannot be read throws kelmodex::Error with
// its one message and changes nothing; a cancelled dialog changes nothing.
void openLog(core::App& app);

// After every action: when the window is open, brings it up to date with the chart (its units,
// its curves). Never throws.
void followChart(core::App& app);

// Everything the window shows as tab-separated text (corner table, balance, weighted curves),
// as "Copy table" puts it on the clipboard. Throws kelmodex::Error when the window is not open.
std::string trackDataText(core::App& app);

}  // namespace kelmodex::track
