// Reading and writing named variables in Level 5 MAT-files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/datafile/value.h"

namespace kelmodex::datafile {

using NamedValues = std::vector<std::pair<std::string, Value>>;

// The file name as given, or with ".mat" added when the name has no
// extension and only the completed name exists. When neither exists, the
// completed name, so that the read error names a concrete file.
std::filesystem::path locateDataFile(const std::filesystem::path& name);

// Reads the variables of the file whose names are on loadList; names the file
// lacks are simply absent from the result, variables not listed are skipped.
// A missing or unreadable file throws kelmodex::Error naming the file; so
// does a version 7.3 (HDF5) file whose content matio cannot list.
std::map<std::string, Value> readVariables(const std::filesystem::path& file,
                                           const std::vector<std::string>& loadList);

// The same in the file's order (the first of two variables of one name).
NamedValues readVariablesInOrder(const std::filesystem::path& file,
                                 const std::vector<std::string>& loadList);

// Every variable of the file.
std::map<std::string, Value> readAllVariables(const std::filesystem::path& file);

// Whether file exists and the user may not write it: writeVariables refuses it.
bool isReadOnly(const std::filesystem::path& file);

// Writes the variables in the given order, replacing the file whole. The new
// file is written beside the old one and renamed over it, so a failed write
// leaves the old file as it was; it takes the old file's permissions. A file
// the user may not write is refused. Temporary files that a killed write left
// in the folder are removed first. Throws kelmodex::Error naming the file.
void writeVariables(const std::filesystem::path& file, const NamedValues& variables);

// Writes bytes as the whole file, in the same safe way: beside the old file, flushed to disk,
// then renamed over it with the old file's permissions; a failed write leaves the old file as
// it was. Throws kelmodex::Error naming the file.
void writeFileBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kelmodex::datafile
