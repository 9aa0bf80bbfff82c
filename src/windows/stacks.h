// The "Shim Stacks" reference card.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/graphics/services.h"

namespace kelmodex::windows {

// Opens one more shim stack card from the resource file `stacks` in dir; its
// PRINT button prints the card through services. A click on a stack's name
// (the texts tagged "stackname") runs openStack with that name, when given.
// Returns the card's figure.
using OpenStack = std::function<void(const std::string& name)>;
int stacks(graphics::Graphics& g, const std::filesystem::path& dir, graphics::Services& services,
           OpenStack openStack = nullptr);

}  // namespace kelmodex::windows
