// The live preview: while the "Preview" tick is on, the curve of the set-up now in the main window
// drawn dashed on the chart in no slot, following every change of a main-window control.
#pragma once

#include "core/app.h"

namespace kelmodex::workflow {

// Computes and draws the preview of the main window's set-up as it stands (or takes it off the
// chart when the tick is off or the set-up cannot be computed, with a short note why). Call after
// changing a main-window control from code. Never throws.
void previewMainWindow(core::App& app);

// The curve Plot would store for the main window's set-up now, computed without changing
// anything: the bleed data file read and checked as Plot reads it, its globals taken into a
// copy only. Throws kelmodex::Error with Plot's message when the set-up cannot be computed.
core::OverlayRecord previewCurveOf(core::App& app);

// The "Preview" tick: sets it, remembers it between sessions (setting "preview") and draws or
// takes off the preview at once.
void setPreviewOn(core::App& app, bool on);

// At start-up: the tick as remembered, the four clickers stepping with the wheel and keys, the
// preview following every change of a main-window control. Draws nothing yet (the program draws
// the first preview once its windows are up).
void installPreview(core::App& app);

// The setting that remembers the tick.
inline constexpr const char* kPreviewSetting = "preview";

}  // namespace kelmodex::workflow
