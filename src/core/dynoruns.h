// The raw dynamometer runs read in this session: each run's samples, its analysis and the
// measured curve it put on the chart. The "Dyno runs" window shows them; its gas box analyses
// a run again with the gas force typed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/dynorun.h"

namespace kelmodex::core {

struct DynoRunEntry {
    std::string label;   // as the Run pop-up and the chart's list name it
    std::string source;  // the file it was read from
    model::RawRun run;   // SI, as read
    model::DynoAnalysis analysis;
    std::optional<double> gasOverride;  // N; none: the estimate
    int measuredId = 0;  // its peak-velocity curve in the measured list (gone when removed)
};

struct DynoRunsState {
    std::vector<DynoRunEntry> dynoRuns;  // in the order read
    int dynoRunsWindow = 0;              // the "Dyno runs" window's figure (0: none open)
};

}  // namespace kelmodex::core
