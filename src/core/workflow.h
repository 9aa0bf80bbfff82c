// The set-up workflow's state: the live preview of the main window's set-up and the history of
// the set-ups plotted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/overlays.h"
#include "core/setup.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::core {

// One plotted set-up: the main window's damper (valves, clicks, piston and shaft texts, motion
// ratio; never the units, limits or ticks), the curve's identification line and the local time
// of the Plot ("2026-12-17 14:03:52").
struct SetupHistoryEntry {
    Setup setup;
    std::string idLine;
    std::string time;
};

struct WorkflowState {
    // The "Preview" tick of the chart menu (remembered between sessions).
    bool previewOn = true;
    // The curve of the main window's set-up as Plot would compute it now, in no slot: raw as an
    // overlay record holds it. None while the tick is off or the set-up cannot be computed.
    std::optional<OverlayRecord> previewCurve;
    // Why the set-up cannot be computed, shown on the chart in place of the preview (empty: none).
    std::string previewNote;
    // The preview's lines as last drawn on the chart, to be taken off again.
    std::vector<graphics::Line> previewLines;
    // The identification list's row naming the preview (or its note) as last drawn, and its
    // height in the list, to be taken out again (empty: none).
    std::string previewRow;
    double previewRowY = 0;

    // Every Plot's set-up, oldest first, for the whole session (and saved with a car file).
    std::vector<SetupHistoryEntry> history;
    // The entry the main window was last set to or plotted from; history.size() when none.
    std::size_t historyPosition = 0;
    int historyWindow = 0;  // the "History" window's figure (0: none open)
};

}  // namespace kelmodex::core
