// The support contact line, shown as the tooltip of the version and Help labels.
#pragma once

namespace kelmodex::windows {

inline constexpr const char* kSupportContact =
    "For questions or comments please email support@kelmodex.org";

}  // namespace kelmodex::windows
