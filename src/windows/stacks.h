// The "Shim Stacks" reference card.
#pragma once

#include <filesystem>

#include "platform/graphics/graphics.h"
#include "platform/graphics/services.h"

namespace kelmodex::windows {

// Opens one more shim stack card from the resource file `stacks` in dir; its
// PRINT button prints the card through services. Returns the card's figure.
int stacks(graphics::Graphics& g, const std::filesystem::path& dir, graphics::Services& services);

}  // namespace kelmodex::windows
