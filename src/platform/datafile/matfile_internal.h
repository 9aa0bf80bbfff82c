// Pieces shared by the MAT-file sources: matio handles and messages, the
// layout check of Level 5 files, conversions between matio variables and Values.
#pragma once

#include <matio.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

// Checks the layout of a Level 5 file and returns its number of variables, so
// a cut-off or garbled file is refused: matio cannot tell such a file from one
// that simply ends, and reads damaged packed data as garbage. An HDF5-based
// (7.3) file is left to matio: nullopt.
std::optional<std::size_t> checkFileLayout(const std::filesystem::path& file);

// The Value of a variable read by matio; path names it in messages
// ("ShockData.Speed_1.Force"). Throws kelmodex::Error naming path and file.
Value fromMatVar(matvar_t* v, const std::string& path, const std::filesystem::path& file);

// A matio variable holding value; name is null for cells and struct fields.
VarPtr toMatVar(const char* name, const Value& value, const std::string& path,
                const std::filesystem::path& file);

}  // namespace kelmodex::datafile::detail
