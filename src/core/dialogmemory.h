// What the file dialogs remember between actions.
#pragma once

#include <optional>
#include <string>

namespace kelmodex::core {

struct DialogMemory {
    // The file name and folder of the last file dialog; no value means it was cancelled (0).
    std::optional<std::string> fn = std::string();
    std::optional<std::string> pn = std::string();
};

}  // namespace kelmodex::core
