// The set-up history: every Plot records the main window's damper (valves, clicks, piston and
// shaft texts, motion ratio) with its identification line and time; Back and Forward put a
// recorded set-up into the main window again without plotting, and the "History" window lists
// them all.
#pragma once

#include <cstddef>
#include <string>

#include "core/app.h"

namespace kelmodex::workflow {

// The damper part of a set-up, as the history keeps it: the units, limit boxes, curve number
// and ticks left at their defaults.
core::Setup damperPart(const core::Setup& setup);

// After a Plot: records the main window's set-up when the Plot stored a curve (the counter moved
// on from counterBefore), with the curve's identification line and the time now.
void recordPlot(core::App& app, double counterBefore);

// Whether Back or Forward has a set-up to go to.
bool canGoBack(const core::State& s);
bool canGoForward(const core::State& s);

// Back: the set-up of the entry the main window was last set to, when the controls have been
// changed since; else the entry before it. Forward: the entry after it. Either puts the set-up
// into the main window (the preview follows); nothing is plotted. Nothing happens when there is
// nowhere to go. kelmodex::Error, nothing changed, when a pop-up no longer holds a recorded item.
void historyBack(core::App& app);
void historyForward(core::App& app);

// Puts entry `index` (0-based) into the main window and makes it the current entry.
void restoreHistoryEntry(core::App& app, std::size_t index);

// Opens (or raises) the "History" window: each entry's identification line and time, newest
// first; clicking a row restores that entry.
int openHistoryWindow(core::App& app);
// Rebuilds the window's rows when it is open.
void refreshHistoryWindow(core::App& app);

// The chart menu's entries and the main and chart windows' Alt+Left / Alt+Right.
void installHistoryShortcuts(core::App& app);

}  // namespace kelmodex::workflow
