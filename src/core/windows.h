// The program's windows by name. The main window and the comparison chart
// are always the first two figures; every other window (turn windows, the
// shim stack card, results windows) is reached through a reference that the
// State holds, never through whichever window happens to be current.
#pragma once

namespace kelmodex::core {

inline constexpr int kMainWindow = 1;
inline constexpr int kChartWindow = 2;

}  // namespace kelmodex::core
