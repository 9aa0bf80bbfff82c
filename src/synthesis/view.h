// The "view" action (the Plot button).
#pragma once

#include <optional>

#include "core/app.h"

namespace kelmodex::synthesis {

// Computes the compression and rebound curves of the damper set up in the
// current (main) window, stores them as overlay `counter` and redraws the
// chart; opens the overlay limit warning instead when 14 curves are stored.
// A selection without data, a non-numeric adjuster, a piston no larger than a
// shaft, a motion ratio that is not a positive number, a geometry whose curve
// is not finite, or a limit box without a number or with its minimum not
// below its maximum stops the action with a message, storing and drawing
// nothing.
void view(core::App& app);
// The same for a set-up read by the running action (an action that runs Plot within itself).
void view(core::App& app, const core::Setup& setup);

// Plot without the windows: what view does to the state for a set-up (the bleed data file
// read and taken, the curve computed and stored as overlay `counter`, the counters moved on),
// without the limit boxes and without drawing. Returns the slot filled, or no value where Plot
// shows the overlay warning instead (all 14 slots in use). Throws what Plot throws, storing
// nothing. The command-line tool computes its curves with it.
std::optional<double> storeCurve(core::App& app, const core::Setup& setup);

// The Plot's computation without storing or drawing: reads the main window
// (the current window) and the bleed data file, sets the configuration
// globals as Plot does, and returns overlay record `counter` with its
// identification texts. Refuses, before any global changes, what view
// refuses for the controls, and a geometry whose curve is not finite.
core::OverlayRecord computeOverlay(core::App& app);

// The bleed tables of the bleed data file in the working directory, as the
// next Plot will read them (through the App's memory when it has one),
// without assigning any global.
struct BleedTables {
    core::BleedTable bleedvel, bleedforce;
};
BleedTables readBleedTables(const core::App& app);

// Forgets the App's remembered bleed data file and resampled curves (for
// timing a Plot that starts cold).
void clearPlotMemory(core::App& app);

}  // namespace kelmodex::synthesis
