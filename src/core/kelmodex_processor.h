// The one entry of every user action: refresh the shared inputs from the
// current window, then run the handler of the action word.
#pragma once

#include <functional>
#include <string>

#include "core/app.h"

namespace kelmodex::core {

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
