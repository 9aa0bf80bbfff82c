// Whole-file reading and appending for the curve files, closed on every path.
#pragma once

#include <filesystem>
#include <string>

namespace kelmodex::files {

// Every byte of the file; kelmodex::Error naming the file and the reason when
// it cannot be opened or read (missing, a folder, no permission).
std::string readWholeFile(const std::filesystem::path& file);

// Appends bytes at the end of a file that must exist already; it is never
// created or truncated. A write that fails part-way is undone (the file is cut
// back to its former length). kelmodex::Error naming the file and the reason.
void appendToExistingFile(const std::filesystem::path& file, const std::string& bytes);

// A text from a file for a message: control characters and bytes that are
// not printable ASCII shown as '?'.
std::string printable(const std::string& text);

}  // namespace kelmodex::files
