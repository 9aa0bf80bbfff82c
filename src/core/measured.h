// The measured curves: the imported text curve and the dynamometer curves.
#pragma once

#include <vector>

#include "platform/datafile/value.h"

namespace kelmodex::core {

using Row = std::vector<double>;
using NumberMatrix = datafile::NumberMatrix;

// A dynamometer recording in record form: ShockData.Speed_1.{Force,Velocity}.Data.
struct ShockRecording {
    Row forceData{0.0};
    Row velocityData{0.0};
};

struct MeasuredCurves {
    // The imported curve: velocity, compression force, rebound force.
    NumberMatrix import;
    // The dynamometer text curve, per branch.
    Row Cvel, Cforce, Rvel, Rforce;
    ShockRecording ShockData;
};

}  // namespace kelmodex::core
