// The one entry of every user action: refresh the shared inputs from the
// current window, then run the handler of the action word.
#pragma once

#include <functional>
#include <string>

#include "core/app.h"

namespace kelmodex::core {

// The prologue: reads the main window into app.setup, once, and refreshes the shared inputs
// (working folder, limit boxes, unit buttons) of the state from it. Work that acts like an
// action without being one (a button of the shim stack designer) starts with it too.
void readActionInputs(App& app);

// Runs a handler as an action of its own, called by its function rather than by its word:
// the prologue, the handler and what follows every action (windows that follow the chart).
// For work that is not an action word but does what one does (a chart menu entry, the
// results window's Plot). Errors pass through to the caller.
void runHandler(App& app, const Handler& handler);

// Runs the prologue and the handler of the first matching word. A word that
// matches no row does nothing after the prologue. Errors of a handler pass
// through to the caller.
void kelmodex_processor(App& app, const std::string& action);

// The entry for the event loop: runs kelmodex_processor and, when it fails,
// puts every pointer back to "arrow", makes the window that was current
// before the action current again (with its current axes) and shows the
// message; the program stays ready for the next action. Returns whether the
// action succeeded.
bool runAction(App& app, const std::string& action);

// The same guard for work that is not an action word (a chart menu entry).
bool runGuarded(App& app, const std::function<void()>& work);

}  // namespace kelmodex::core
