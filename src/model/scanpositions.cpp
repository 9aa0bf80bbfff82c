// Clicker scan positions.
#include "model/scanpositions.h"

namespace kelmodex::model {

bool scansRebound(ScanAdjuster a) {
    return a == ScanAdjuster::LSR || a == ScanAdjuster::HSR;
}

bool scansBleed(ScanAdjuster a) {
    return a == ScanAdjuster::LSC || a == ScanAdjuster::LSR;
}

// The two low-speed adjusters, LSC and LSR, stop at 35; HSC and HSR stop at 46.
int scanUpperBound(ScanAdjuster a) {
    return scansBleed(a) ? kLowSpeedScanUpperBound : kHighSpeedScanUpperBound;
}

const char* scanName(ScanAdjuster a) {
    switch (a) {
        case ScanAdjuster::LSC:
            return "LSC";
        case ScanAdjuster::HSC:
            return "HSC";
        case ScanAdjuster::LSR:
            return "LSR";
        case ScanAdjuster::HSR:
            return "HSR";
    }
    return "";
}

std::vector<int> scanPositions(int centre, int lower, int upper) {
    std::vector<int> out;
    // Steps down only from above lower, and up only while centre is at most upper; the drawn
    // positions are not clipped to the bounds, so centre 7 with lower 6 draws 6, 5, 4, 3, 2, then
    // 8 .. 12.
    if (centre > lower) {
        for (int d = 1; d <= kScanReach; ++d) out.push_back(centre - d);
    }
    if (centre <= upper) {
        for (int d = 1; d <= kScanReach; ++d) out.push_back(centre + d);
    }
    return out;
}

// The lower bound is 6 for every adjuster, so HSC at 47 draws only 46 .. 42.
std::vector<int> scanPositions(ScanAdjuster a, int centre) {
    return scanPositions(centre, kScanLowerBound, scanUpperBound(a));
}

}  // namespace kelmodex::model
