// Whole-file reading and appending for the curve files, closed on every path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelmodex::files {

// The most a curve text file may hold: a million samples of a dynamometer
// run take some 40 MB.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t(64) << 20;

// Every byte of the file; kelmodex::Error naming the file and the reason when
// it cannot be opened or read (missing, a folder, no permission), when it is
// not a regular file (a pipe, a device: never waited on) or when it holds
// more than kMaxTextFileBytes.
std::string readWholeFile(const std::filesystem::path& file);

// Appends bytes at the end of a file that must exist already; it is never
// created or truncated. A write that fails part-way is undone (the file is cut
// back to its former length). kelmodex::Error naming the file and the reason.
void appendToExistingFile(const std::filesystem::path& file, const std::string& bytes);

// A text from a file for a message: control characters and bytes that are
// not printable ASCII shown as '?'.
std::string printable(const std::string& text);

}  // namespace kelmodex::files
