// The measured curves: the imported text curve and the dynamometer curves.
#pragma once

#include <string>
#include <vector>

#include "model/units.h"
#include "platform/datafile/value.h"

namespace kelmodex::core {

using Row = std::vector<double>;
using NumberMatrix = datafile::NumberMatrix;

// A dynamometer recording in record form: ShockData.Speed_1.{Force,Velocity}.Data.
struct ShockRecording {
    Row forceData{0.0};
    Row velocityData{0.0};
};

// Where a measured curve came from: the Import button (a text curve), the Roehrig button (a
// dynamometer export), the peak-velocity curve of a raw dynamometer run, or the dynamometer
// recording a damper file brought.
enum class MeasuredKind { Import, Roehrig, DynoRun, Recording };

// One entry of the list of measured curves. Both branches at positive velocities, rebound forces
// negative, in the units named by `units` (the chart's units; they follow the unit switch).
struct MeasuredCurve {
    MeasuredKind kind = MeasuredKind::Import;
    std::string label;   // in the identification list and the list of measured curves
    std::string source;  // the file it was read from
    Row compressionVelocity, compressionForce, reboundVelocity, reboundForce;
    model::Units units = model::Units::SI;
    std::string color;      // a graphics colour ("b", "k", "#1f77b4", ...)
    std::string lineStyle;  // "--", ":", "-.", "-"
    bool show = true;       // the Show tick
    int id = 0;             // unique in the session, never reused (0: not yet in the list)
};

struct MeasuredCurves {
    // Every measured curve, in the order added. The globals below keep the last import and the
    // last Roehrig export as data files and damper files know them.
    std::vector<MeasuredCurve> measured;
    int nextMeasuredId = 1;
    // The % differences at the speed points on the chart: the baseline curve (a row name of
    // Curve numbers: "1", "Import", "Run 5"; empty for none) and the tick that shows them.
    std::string differenceBaseline;
    bool differenceLabels = false;
    // The "Measured curves" window's figure number (0: never opened).
    int measuredWindow = 0;

    // The imported curve: velocity, compression force, rebound force.
    NumberMatrix import;
    // The dynamometer text curve, per branch.
    Row Cvel, Cforce, Rvel, Rforce;
    ShockRecording ShockData;
};

}  // namespace kelmodex::core
