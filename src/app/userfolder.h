// Where the program works: the folder whose data files it reads and into
// which it writes export.txt and damper files.
//
// Started in a folder that holds the data files (scripts/run.sh, a build
// tree's data folder), it works there. Started from a build tree elsewhere,
// it works in the data folder beside the executable. Started from an install
// prefix (the executable in PREFIX/bin, the data files read-only in
// PREFIX/share/kelmodex), it works in a per-user copy, $XDG_DATA_HOME/kelmodex
// (~/.local/share/kelmodex by default), never in the installed files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelmodex::app {

// True when `dir` holds the program's data files.
bool holdsDataFiles(const std::filesystem::path& dir);

// The installed data folder for an executable at `exe`: ../share/kelmodex
// beside its folder, when that holds the data files; empty otherwise.
std::filesystem::path installedDataFolder(const std::filesystem::path& exe);

// The per-user working folder: $XDG_DATA_HOME/kelmodex, else
// $HOME/.local/share/kelmodex (a value that is not an absolute path is
// ignored, as the XDG rules ask). Empty when neither variable helps.
std::filesystem::path userFolder();

// The manifest in the user folder: one line per file copied from the
// installed data, "<checksum> <relative path>", the checksum of the copy as
// it was made. It tells a file the user changed from one only copied.
inline constexpr const char* kManifestName = ".kelmodex-copied";

// The manifest's content: relative path -> checksum.
using Manifest = std::map<std::string, std::string>;

// The manifest's lines as the file holds them; a line without a checksum, a
// blank and a name is passed over (the last line of a name counts).
Manifest parseManifest(std::string_view text);

// The text of a manifest, one line per entry, which parseManifest reads back
// as the same entries; an entry that no line can hold (an empty name or one
// with a line break, a checksum with a blank) is left out.
std::string manifestText(const Manifest& manifest);

// What bringing the user folder up to date did, for the tests and for a
// line on standard error.
struct SyncReport {
    std::vector<std::string> copied;    // new in the user folder (first start, or missing)
    std::vector<std::string> replaced;  // newer installed file over an unchanged copy
    std::vector<std::string> kept;      // newer installed file, but the user changed the copy
};

// Copies every installed regular file into `user` (made when missing). A file
// already there is replaced only when the installed one changed since it was
// copied and the user's copy is still what was copied; a copy the user
// changed (export.txt with exported blocks, an edited data file) is kept.
// Copies are writable by the user whatever the installed files' modes.
// Every file is written under a fresh temporary name in its own folder and
// renamed over its target: a symbolic link of the target's or the temporary
// name is replaced, never written through, and no folder is entered through
// a link. A manifest that is not a regular file (a pipe, a link to a device)
// or too large to be one is taken as empty, so nothing waits on it.
// Throws kelmodex::Error when the folder cannot be made or written; what was
// copied before the failure is in the manifest, and no temporary file stays.
SyncReport syncUserFolder(const std::filesystem::path& installed,
                          const std::filesystem::path& user);

// The checksum the manifest keeps (64-bit FNV-1a of the bytes, in hex);
// empty for anything but a regular file (a link is not followed).
std::string fileChecksum(const std::filesystem::path& file);

// Picks the folder to work in, as above, given the current folder and the
// executable; for the installed case brings the user folder up to date
// first. Returns an empty path when no folder with data files was found
// (the start-up then says which file is missing).
std::filesystem::path chooseWorkingFolder(const std::filesystem::path& current,
                                          const std::filesystem::path& exe,
                                          SyncReport* report = nullptr);

}  // namespace kelmodex::app
