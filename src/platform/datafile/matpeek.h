// The size of a variable of a Level 5 MAT-file, read from the variable's header alone: a
// caller that bounds what it takes (so many elements at most) refuses a file before
// reading any of its data.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kelmodex::datafile {

// The number of elements (the product of its dimensions) of the first variable named name,
// from its header only (a packed variable is unpacked no further than its name). Nothing
// when the file has no such variable or its layout cannot be followed (an HDF5-based
// file, a big-endian one, a damaged one): the caller then reads the file as usual, whose
// checks refuse a damaged file.
std::optional<std::size_t> peekElementCount(const std::filesystem::path& file,
                                            const std::string& name);

}  // namespace kelmodex::datafile
