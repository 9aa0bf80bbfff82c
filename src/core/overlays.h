// The overlays: the curves stored in the chart's 14 slots, and what the chart shows beside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelmodex::core {

using Row = std::vector<double>;

// One stored curve pair. Raw fields are at the reference area, shaft
// velocities in m/s and forces in N; rebound forces are stored negative.
struct OverlayRecord {
    Row cmpvelocity, cmpforce, rebvelocity, rebforce;
    // Empty until "view" writes the record (a record skipped over when the
    // array was lengthened stays empty and draws nothing).
    std::optional<double> compscale, rebscale, gasforce, motionratio;
    // Snapshot converted with the unit selection of the moment of computation.
    Row compression_velocity, compression_force, rebound_velocity, rebound_force;
    std::string curveID1, curveID2;

    bool isEmpty() const { return !compscale.has_value(); }
};

// The shim stack designer's curves of one branch, drawn on the chart beside the overlays in no
// slot of theirs: the base valve's and the edited stack's (dashed). Raw, as an overlay holds a
// branch (rebound forces negative), with the scale and motion ratio of their display.
struct DesignerCurves {
    Row baseVelocity, baseForce, editedVelocity, editedForce;
    double scale = 1, motionratio = 1;
    std::string baseName;
};

struct Overlays {
    std::vector<OverlayRecord> plotdata;
    // The slot the next Plot fills (1 to 14; 15 means all are in use), and its twin.
    double counter = 1;
    double counter2 = 1;
    // The identification texts of the last curve computed.
    std::string curveID1, curveID2;
    // Unit factors of the last "view".
    std::optional<double> sitous_vel, sitous_force;
    // The overlay numbers whose Show tick in the "Curve numbers" window is cleared: the chart
    // leaves those curves and their identification out.
    std::vector<int> hiddenCurves;
    // The names the identification list gives, below the overlays, to the
    // other curves the chart shows (imported, dynamometer, linear, third element).
    std::vector<std::string> chartNotes;
    // The shim stack designer's curves, while it is open.
    std::optional<DesignerCurves> designerCurves;
};

}  // namespace kelmodex::core
