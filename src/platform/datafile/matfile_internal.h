// Pieces shared by the MAT-file sources: matio handles and messages, the
// layout check of Level 5 files, conversions between matio variables and Values.
#pragma once

#include <matio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/datafile/value.h"

namespace kelmodex::datafile::detail {

struct MatCloser {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
using MatPtr = std::unique_ptr<mat_t, MatCloser>;

struct VarFreer {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using VarPtr = std::unique_ptr<matvar_t, VarFreer>;

// Hooks matio's log (once) and forgets its last message.
void startMatio();
// " (matio's reason)" when matio gave one since; forgets it.
std::string matioReason();

std::string quoted(const std::filesystem::path& p);

// Variable and field names as MATLAB accepts them.
bool isValidName(const std::string& s);
extern const char* const kNameRule;

[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& why);

// Whether the program reads a variable of this name.
using NameFilter = std::function<bool(const std::string&)>;

struct ListedVariable {
    std::string name;
    std::string element;  // the whole miMATRIX element, unpacked, padded to 8 bytes
};

struct FileScan {
    std::string header;  // the file's 128 header bytes
    std::size_t count = 0;
    std::vector<ListedVariable> listed;  // the first variable of each wanted name, in file order
};

// Checks the layout of a Level 5 file, so a cut-off or garbled file is refused:
// matio cannot tell such a file from one that simply ends, and reads damaged
// packed data, or data stored as another type than the class says, as garbage.
// Keeps the variables the filter wants, unpacked and checked, each within a size
// no data file of the program reaches ("too large" past it). The others are not
// kept: a packed one is unpacked only to check its stream, and not at all when
// it claims more than that size. An HDF5-based (7.3) file is left to matio: nullopt.
std::optional<FileScan> scanFile(const std::filesystem::path& file, const NameFilter& wanted);

// The number of variables of a Level 5 file whose layout holds; nullopt for 7.3.
std::optional<std::size_t> checkFileLayout(const std::filesystem::path& file);

// The Value of a variable read by matio; path names it in messages
// ("ShockData.Speed_1.Force"). Throws kelmodex::Error naming path and file.
Value fromMatVar(matvar_t* v, const std::string& path, const std::filesystem::path& file);

// A matio variable holding value; name is null for cells and struct fields.
VarPtr toMatVar(const char* name, const Value& value, const std::string& path,
                const std::filesystem::path& file);

}  // namespace kelmodex::datafile::detail
