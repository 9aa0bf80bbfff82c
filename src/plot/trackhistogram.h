// The logged damper velocity histogram behind the curves of the comparison chart: the chart
// corner's bins as light filled bars on the chart's velocity axis, the knee as thin vertical
// lines and the four zone shares in the identification list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/graphics/graphics.h"
#include "plot/chart.h"

namespace kelmodex::plot {

inline constexpr graphics::Color kTrackBarColor{0.80, 0.86, 0.94};
inline constexpr graphics::Color kTrackKneeColor{0.45, 0.52, 0.62};

// A line the track histogram draws (a bar outline or a knee line): not a curve, so fitting the
// limits to the curves passes over it.
bool isTrackLine(const graphics::Line& line);

// The motion ratio typed in the main window's box as a positive number, else nothing.
std::optional<double> chartMotionRatio(const std::optional<std::string>& typed);

// What the chart shows of the track.
struct TrackChart {
    // Compression bars upward, rebound bars hanging down at |v|; staircases filled to y = 0.
    graphics::Line compression, rebound;
    std::vector<graphics::Line> knees;
    std::vector<std::string> notes;  // the identification list's rows
};

// The chart corner's histogram on a chart of these units and limits, with chart velocity =
// logged velocity × motionRatio; nothing when the tick is off, no log or channel is held for
// the corner, there is no usable motion ratio, or the window or settings are refused. Computes
// the histogram only when what it depends on changed since the last call (kept in app.state).
std::optional<TrackChart> trackChart(core::App& app, bool si, const ChartLimits& limits,
                                     std::optional<double> motionRatio);

// Draws the bars and knee lines into the current axes (the chart), before the curves: the first
// line replaces the axes' content when hold is off; hold is on afterwards when anything was
// drawn. Returns the rows for noteTrackChart.
std::vector<std::string> drawTrackChart(core::App& app, bool si, const ChartLimits& limits,
                                        std::optional<double> motionRatio);
// Adds the zone rows to the identification list.
void noteTrackChart(core::App& app, const std::vector<std::string>& notes);

}  // namespace kelmodex::plot
