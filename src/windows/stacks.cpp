// The "Shim Stacks" reference card.
#include "windows/stacks.h"

#include "platform/error.h"

namespace kelmodex::windows {

int stacks(graphics::Graphics&, const std::filesystem::path&, graphics::Services&) {
    throw Error("The action \"stacks\" is not available yet in this version.");
}

}  // namespace kelmodex::windows
