// The shim stack designer window: edit a stack of the card and see its predicted curve on the
// comparison chart, dashed beside the base valve's curve, at the main window's set-up.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::designer {

// Tag of the window. Its controls: shim rows "thickness1", "diameter1", "count1", "row1"
// (the row's choice), "role1" (the row's role: spacer, face shim, stack, clamp side) ... up
// to kMaxRows; "addshim", "removeshim", "moveup", "movedown";
// "clamp", "adjust", "piston" (Degressive, Linear), "branch" (Compression, Rebound),
// "drawforce"; texts "base", "stiffness", "crack", "scale", "status"; the axes "deflection";
// buttons "plotstack", "savevalve", "closedesigner" (the first two greyed while the stack
// does not read); hidden texts "basename" and "savedstack" (the stack as opened or saved).
inline constexpr const char* kDesignerTag = "StackDesigner";
inline constexpr int kMaxRows = 12;

// Opens the designer on the card's stack of that name (a valve of the data set), in place of
// one left open; returns its figure. When the open one holds edits not saved as a valve, asks
// first and, unless told to discard them, leaves it as it is (raised) and returns it.
// Refuses a name that is no stack of the card.
int openDesigner(core::App& app, const std::string& stackName);

// The chart menu's entry: opens the designer on the compression valve selected in the main
// window. Refuses a saved valve (no stack of the card is known for it).
int openDesignerOnMainValve(core::App& app);

}  // namespace kelmodex::designer
