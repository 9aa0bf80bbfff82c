// The user's settings file: where it lives, and whether it is safe to read.
// A settings file that is a FIFO or a device would block (or never end) the
// first read, so only a regular file (or none yet) is opened.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelmodex::qtui {

// The settings file of this program: the user's configuration folder, then
// the organization's folder and the application's name with ".conf"
// (~/.config/kelmodex/kelmodex.conf).
std::filesystem::path settingsFilePath();

// Why file cannot serve as the settings file (it exists and is no regular
// file: a FIFO, a device, a socket, a folder), with what to do; nothing when
// it is a regular file or does not exist yet. A link counts as what it points to.
std::optional<std::string> settingsFileProblem(const std::filesystem::path& file);

}  // namespace kelmodex::qtui
