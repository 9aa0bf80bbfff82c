// The program's shared state, the 57 named globals, composed of typed parts. A computation
// takes the part it needs (the valving data set, the overlays, the measured curves); a
// handler holds the whole. Data files replace globals by name through the table of the files
// layer (files/globaltable.h), the only place that knows the names.
#pragma once

#include <optional>
#include <string>

#include "core/car.h"
#include "core/dialogmemory.h"
#include "core/dynoruns.h"
#include "core/measured.h"
#include "core/overlays.h"
#include "core/tracklog.h"
#include "core/valvingdata.h"
#include "core/windowrefs.h"
#include "core/workflow.h"
#include "platform/datafile/value.h"

namespace kelmodex::core {

// Refreshed from the main window at the start of every action.
struct ActionInputs {
    std::string path;       // the working folder
    std::string directory;  // its data folder
    std::optional<double> xmin, xmax, ymin, ymax;  // the limit boxes, as numbers
    std::optional<double> siunits, usunits;        // the two unit buttons' values
};

// The damper configuration of the last "view": the items chosen and their texts.
struct DamperConfig {
    std::optional<double> CompressionValve, ReboundValve;
    std::string cvalve, rvalve;
    std::optional<double> LSC, LSR, HSC, HSR;
    std::string cbleed, rbleed, chigh, rhigh;
    std::optional<double> cbleedvalue;
    std::string mrstr;
};

// Declared, never assigned by the program; a data file may set them.
struct FileOnlyVariables {
    datafile::Value filename, mr, compression_velocity, compression_force, rebound_velocity,
        rebound_force;
};

struct State : ActionInputs,
               DamperConfig,
               ValvingDataSet,
               Overlays,
               MeasuredCurves,
               WindowRefs,
               DialogMemory,
               FileOnlyVariables,
               TrackData,
               CarState,
               DynoRunsState,
               WorkflowState {};

}  // namespace kelmodex::core
