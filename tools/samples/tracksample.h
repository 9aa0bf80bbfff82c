// The sample data logger export of data/data: the four damper positions of a car over a lap,
// simulated with the curves of the sample dampers.
#pragma once

#include <string>

#include "model/trackdata.h"

namespace kelmodex::samples {

// One damper as the car feels it: the chart's branches in SI units (velocity and force at the
// wheel, rebound forces negative) and the motion ratio that turns wheel travel into damper travel
// (damper travel = wheel travel / motionRatio).
struct CornerDamper {
    model::CurveBranch compression, rebound;
    double motionRatio = 1;
};

// The export of a lap of about sixty seconds at 500 Hz: a road with kerbs, braking and corners,
// random road roughness from a fixed seed (the same text every time). Quoted metadata lines, a
// header row with Time, the four damper positions (mm, rising in compression), speed and brake
// pressure, a units row, then the rows.
std::string trackSampleLog(const CornerDamper& front, const CornerDamper& rear);

}  // namespace kelmodex::samples
