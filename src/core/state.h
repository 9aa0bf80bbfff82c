// The program's shared state: the 57 named globals as typed members, with a
// name table through which a data-file load replaces a global by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/datafile/value.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::core {

using Row = std::vector<double>;
// Reference curves: [valve][high-speed record][sample], all 0-based here.
using CurveTable = std::vector<std::vector<Row>>;
// Bleed curves: [low-speed record][sample].
using BleedTable = std::vector<Row>;
using NumberMatrix = datafile::NumberMatrix;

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

// A dynamometer recording in record form: ShockData.Speed_1.{Force,Velocity}.Data.
struct ShockRecording {
    Row forceData{0.0};
    Row velocityData{0.0};
};

// The shim stack designer's curves of one branch, drawn on the chart beside the overlays in no
// slot of theirs: the base valve's and the edited stack's (dashed). Raw, as an overlay holds a
// branch (rebound forces negative), with the scale and motion ratio of their display.
struct DesignerCurves {
    Row baseVelocity, baseForce, editedVelocity, editedForce;
    double scale = 1, motionratio = 1;
    std::string baseName;
};

struct State {
    // Shared inputs, refreshed by every action.
    std::string path;
    std::string directory;
    std::optional<double> xmin, xmax, ymin, ymax;
    std::optional<double> siunits, usunits;

    // Damper configuration of the last "view".
    std::optional<double> CompressionValve, ReboundValve;
    std::string cvalve, rvalve;
    std::optional<double> LSC, LSR, HSC, HSR;
    std::string cbleed, rbleed, chigh, rhigh;
    std::optional<double> cbleedvalue;
    std::string mrstr;

    // Reference valving data and the bleed table.
    CurveTable compvel, compforce, rebvel, rebforce;
    BleedTable bleedvel, bleedforce;
    // The saved valves (valve library), in library order: the last entries of the curve
    // tables and of both valve pop-ups. Never taken from a file.
    std::vector<std::string> savedValves;
    // Their valve seat parts, in the same order ("5820-02"); empty where the library does not
    // say (a library written before seats were kept).
    std::vector<std::string> savedValveSeats;

    // Unit factors of the last "view".
    std::optional<double> sitous_vel, sitous_force;

    // Overlays.
    std::vector<OverlayRecord> plotdata;
    double counter = 1;
    double counter2 = 1;
    std::string curveID1, curveID2;

    // Window references (never taken from a file).
    graphics::ObjectId plothandle = 0, IDhandle = 0;
    graphics::ObjectId plothandle_lht = 0, balance_lht = 0, ID_lht = 0;
    graphics::ObjectId plothandle_rht = 0, balance_rht = 0, ID_rht = 0;
    // Windows opened by actions: the shim stack cards and the Find valving
    // results window (0: none open).
    std::vector<int> shimCards;
    int findResults = 0;
    // The "Curve numbers" window (0: none open), and the overlay numbers whose Show tick in
    // it is cleared: the chart leaves those curves and their identification out.
    int curveNumbers = 0;
    std::vector<int> hiddenCurves;
    // The shim stack designer (0: none open), its curves and the chart lines last drawn of them.
    int stackDesigner = 0;
    std::optional<DesignerCurves> designerCurves;
    std::vector<graphics::Line> designerLines;
    // The names the identification list gives, below the overlays, to the
    // other curves the chart shows (imported, dynamometer, linear, third element).
    std::vector<std::string> chartNotes;

    // Measured curves. import: velocity, compression force, rebound force.
    NumberMatrix import;
    Row Cvel, Cforce, Rvel, Rforce;
    ShockRecording ShockData;

    // File dialog state; no value means the last dialog was cancelled (0).
    std::optional<std::string> fn = std::string();
    std::optional<std::string> pn = std::string();

    // Declared, never assigned by the program; a data file may set them.
    datafile::Value filename, mr, compression_velocity, compression_force, rebound_velocity,
        rebound_force;
};

// The names of the 57 globals.
const std::vector<std::string>& globalNames();

// The load list of the two start-up data files: 45 globals and mat0..mat20.
const std::vector<std::string>& startupLoadList();

// Replaces the global `name` by value, read from file `file` (for messages).
// Returns false when name is not a global or is a window reference (those are
// never taken from a file). A value of the wrong kind throws kelmodex::Error
// naming the file and the variable.
bool assignGlobal(State& state, const std::string& name, const datafile::Value& value,
                  const std::string& file);

// Converts the nested form of a reference curve table (a column of cells,
// each an array of records with the field `data`) and of a bleed table.
CurveTable toCurveTable(const datafile::Value& value, const std::string& variable,
                        const std::string& file);
BleedTable toBleedTable(const datafile::Value& value, const std::string& variable,
                        const std::string& file);

}  // namespace kelmodex::core
