// The clicker scans (the four scan buttons).
#pragma once

#include <vector>

#include "core/app.h"
#include "model/scanpositions.h"

namespace kelmodex::synthesis {

// One scanned curve: the record it was computed for and the branch as the chart draws it.
struct ScanCurve {
    int position;  // record of the bleed table or of the valve's reference curves
    std::vector<double> velocity, force;
};

// The curves a scan of adjuster a draws, in drawing order: the branch of the last Plot with
// that one record swept, at the geometry of the most recent stored curve, converted to the
// units si selects. A scan before any Plot, or one that reaches a record the data set does
// not hold, throws kelmodex::Error.
std::vector<ScanCurve> scanCurves(const core::State& s, model::ScanAdjuster a, bool si);

// Draws those curves into the chart one by one as light grey lines; stores nothing.
void drawScan(core::App& app, const std::vector<ScanCurve>& curves);

// "lscscan": the curves of the low-speed compression adjuster's neighbours.
void lscscan(core::App& app);

// "hscscan": the same for high-speed compression.
void hscscan(core::App& app);

// "lsrscan": the same for low-speed rebound.
void lsrscan(core::App& app);

// "hsrscan": the same for high-speed rebound.
void hsrscan(core::App& app);

}  // namespace kelmodex::synthesis
