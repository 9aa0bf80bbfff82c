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

// What a scan turns: one branch's valve item and high- and low-speed records, and the stored
// curve whose geometry (working area scale, gas force, motion ratio) its curves take.
struct ScanStart {
    double valve, highSpeed, lowSpeed;
    const core::OverlayRecord* geometry;
};

// The start of a scan of adjuster a after Plot: the configuration of the last Plot and the
// most recent stored curve. A scan before any Plot throws kelmodex::Error saying so.
ScanStart scanStart(const core::State& s, model::ScanAdjuster a);

// The curves a scan of adjuster a draws from start, in drawing order: that branch with the
// one record swept, converted to the units given. A record the data set does not hold throws
// kelmodex::Error, before any work. Reads no window.
std::vector<ScanCurve> scan(const ScanStart& start, model::ScanAdjuster a,
                            const model::ValvingData& data, model::Units units);

// scan from scanStart, in SI or US units.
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
