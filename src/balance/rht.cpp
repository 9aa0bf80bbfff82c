// The right-hand-turn window: the left-hand one with its own names and a
// smaller "Compression" marker.
#include "balance/rht.h"

#include "balance/lht.h"

namespace kelmodex::balance {

int rht(graphics::Graphics& g, const std::filesystem::path& workingDirectory) {
    return buildTurnWindow(
        g, workingDirectory,
        {"rht", "Right Hand Turn", {0.08463541667, 0.9245283019, 0.08333333333, 0.02935010482}, 8});
}

}  // namespace kelmodex::balance
