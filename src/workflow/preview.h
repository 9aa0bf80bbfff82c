// The live preview: while the "Preview" tick is on, the curve of the set-up now in the main window
// drawn dashed on the chart in no slot, following every change of a main-window control.
#pragma once

#include "core/app.h"

namespace kelmodex::workflow {

// Computes and draws the preview of the main window's set-up as it stands (or takes it off the
// chart when the tick is off or the set-up cannot be computed, with a short note why). Call after
// changing a main-window control from code. Never throws.
void previewMainWindow(core::App& app);

}  // namespace kelmodex::workflow
