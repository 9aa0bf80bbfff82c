// Checks a valving data set against everything the curve synthesis and the scans need of it.
#pragma once

#include <string>
#include <vector>

namespace kelmodex::model {

using CurveTable = std::vector<std::vector<std::vector<double>>>;  // [valve][record][sample]
using BleedTable = std::vector<std::vector<double>>;               // [record][sample]

// The reference curves (velocities m/s, forces N, both positive) and the bleed family, 0-based.
struct ValvingData {
    CurveTable compvel, compforce, rebvel, rebforce;
    BleedTable bleedvel, bleedforce;
};

// The item texts of the six pop-up menus that select from the data.
struct ItemLists {
    std::vector<std::string> compressionValves, reboundValves, hsc, lsc, lsr, hsr;
};

// Requirement numbers of a violation.
inline constexpr int kRequirementLargestForce = 1;   // largest force at least 99 N
inline constexpr int kRequirementDistinctCurve = 2;  // distinct velocities, distinct forces
inline constexpr int kRequirementBleed = 3;          // distinct bleed velocities and forces
inline constexpr int kRequirementReachable = 4;      // every reachable row and record exists
inline constexpr int kRequirementWholeItems = 5;     // adjuster items read as whole numbers
// Every computed curve, at the reference geometry and motion ratio 1, has a sample beyond
// 0.3 m/s (the third element reads the curves up to there).
inline constexpr int kRequirementTopVelocity = 6;

struct Violation {
    std::string where;  // "compression valve 3 (D30), record 12", "bleed record 11", "HSC item 2"
    int requirement;
    std::string detail;
};

// Checks every selection the item lists can make and every record the four scans reach from
// them (high-speed scans up to 5 records either side of a centre from 6 to 46, low-speed scans
// from 6 to 35), and synthesizes every such curve. An empty result means the data set serves
// every action. Valves are reported by their position in the list and their item text.
std::vector<Violation> checkValvingData(const ValvingData& data, const ItemLists& items);

}  // namespace kelmodex::model
