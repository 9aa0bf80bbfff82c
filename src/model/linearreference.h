// Linear reference line: force = slope x speed through whole forces, with its label point.
#pragma once

#include <cstddef>
#include <vector>

namespace kelmodex::model {

// The line runs to 1 m/s in SI and to 20 inches/s in US units.
inline constexpr double kLinearRangeEndSI = 1;
inline constexpr double kLinearRangeEndUS = 20;
// The smallest slopes whose label index is at least 1.
inline constexpr double kSmallestLabelledSlopeSI = 4;    // N per m/s
inline constexpr double kSmallestLabelledSlopeUS = 0.1;  // lbs per inch/s
// Beyond this many whole forces the line is kept to its start, label point and end.
inline constexpr double kMostLinePoints = 1'000'001;

// The label index k, counting from 1: slope / 8 in SI, 5 x slope in US, rounded half away
// from zero. Below 1 the line has no label point.
double linearLabelIndex(double slope, bool si);

struct LinearReference {
    std::vector<double> velocity;              // (j - 1) / slope
    std::vector<double> force;                 // j - 1, whole forces up to slope x range end
    double labelVelocity = 0, labelForce = 0;  // point k
};

// The points j = 1 .. n + 1 with n the whole part of slope x range end, and the label point
// (k - 1) / slope, k - 1. The slope must be finite, give k >= 1 and a finite force at the
// range end, else std::invalid_argument. A line of more than kMostLinePoints points keeps only its
// first point, its label point and its last point: it is straight either way.
LinearReference linearReference(double slope, bool si);

}  // namespace kelmodex::model
