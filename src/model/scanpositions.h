// Clicker scans: which neighbouring adjuster positions a scan draws, and in which order.
#pragma once

#include <vector>

namespace kelmodex::model {

// The four adjusters a scan can turn.
enum class ScanAdjuster { LSC, HSC, LSR, HSR };

inline constexpr int kScanLowerBound = 6;
inline constexpr int kLowSpeedScanUpperBound = 35;   // bleed records
inline constexpr int kHighSpeedScanUpperBound = 46;  // reference curve records
inline constexpr int kScanReach = 5;

// Whether the adjuster acts on the rebound branch, and whether it selects a bleed record
// (low speed) rather than a reference curve record (high speed).
bool scansRebound(ScanAdjuster a);
bool scansBleed(ScanAdjuster a);
int scanUpperBound(ScanAdjuster a);
// "LSC", "HSC", "LSR", "HSR".
const char* scanName(ScanAdjuster a);

// Records drawn around the centre c, in drawing order: c-1 .. c-5 then c+1 .. c+5 when
// lower < c <= upper; c+1 .. c+5 when c <= lower; c-1 .. c-5 when c > upper. The centre
// itself is never drawn.
std::vector<int> scanPositions(int centre, int lower, int upper);
std::vector<int> scanPositions(ScanAdjuster a, int centre);

}  // namespace kelmodex::model
