// The working folder: the current folder, the build tree's data folder or
// the per-user copy of the installed data files.
#include "app/userfolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace fs = std::filesystem;

namespace kelmodex::app {

namespace {

using Manifest = std::map<std::string, std::string>;  // relative path -> checksum

Manifest readManifest(const fs::path& user) {
    Manifest m;
    std::ifstream in(user / kManifestName);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos || space == 0) continue;
        m[line.substr(space + 1)] = line.substr(0, space);
    }
    return m;
}

void writeManifest(const fs::path& user, const Manifest& m) {
    const fs::path file = user / kManifestName;
    const fs::path temp = user / (std::string(kManifestName) + ".new");
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [name, sum] : m) out << sum << ' ' << name << '\n';
        if (!out) throw Error("Cannot write the file '" + temp.string() + "'.");
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) throw Error("Cannot write the file '" + file.string() + "': " + ec.message());
}

void copyWritable(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // Copied to a temporary name first: a start that is interrupted never
    // leaves a half-written data file under its real name.
    const fs::path temp = to.parent_path() / (to.filename().string() + ".kelmodex-new");
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    }
    if (!ec) fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw Error("Cannot copy the data file '" + from.string() + "' to '" + to.string() +
                    "'. Check that the folder '" + to.parent_path().string() +
                    "' can be written.");
    }
}

}  // namespace

bool holdsDataFiles(const fs::path& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(datafile::locateDataFile(dir / "kelmodex_interface_v22"), ec);
}

fs::path installedDataFolder(const fs::path& exe) {
    if (exe.empty()) return {};
    const fs::path share = exe.parent_path().parent_path() / "share" / "kelmodex";
    return holdsDataFiles(share) ? share : fs::path();
}

fs::path userFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "kelmodex";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "kelmodex";
    return {};
}

std::string fileChecksum(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::uint64_t h = 14695981039346656037ull;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

SyncReport syncUserFolder(const fs::path& installed, const fs::path& user) {
    SyncReport report;
    std::error_code ec;
    fs::create_directories(user, ec);
    if (!fs::is_directory(user)) {
        throw Error("Cannot make the working folder '" + user.string() +
                    "'. Check that it can be written, or set XDG_DATA_HOME to a folder that can.");
    }
    Manifest manifest = readManifest(user);
    bool changed = false;
    for (fs::recursive_directory_iterator it(installed, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string name = fs::relative(it->path(), installed).generic_string();
        const fs::path target = user / name;
        const std::string shipped = fileChecksum(it->path());
        const auto known = manifest.find(name);
        if (!fs::exists(target)) {
            // First start, or a data file the user removed: the program needs it.
            copyWritable(it->path(), target);
            report.copied.push_back(name);
        } else if (known == manifest.end()) {
            // A file of that name that was not copied by the program: the user's own.
            continue;
        } else if (known->second == shipped) {
            continue;  // the package brings what was copied before
        } else if (fileChecksum(target) == known->second) {
            copyWritable(it->path(), target);  // a newer file over an unchanged copy
            report.replaced.push_back(name);
        } else {
            report.kept.push_back(name);  // the user changed it: theirs wins
            continue;
        }
        manifest[name] = shipped;
        changed = true;
    }
    if (ec) {
        throw Error("Cannot read the installed data folder '" + installed.string() +
                    "': " + ec.message());
    }
    if (changed) writeManifest(user, manifest);
    return report;
}

fs::path chooseWorkingFolder(const fs::path& current, const fs::path& exe, SyncReport* report) {
    if (holdsDataFiles(current)) return current;
    if (!exe.empty() && holdsDataFiles(exe.parent_path() / "data")) return exe.parent_path() / "data";
    const fs::path installed = installedDataFolder(exe);
    if (installed.empty()) return {};
    const fs::path user = userFolder();
    if (user.empty()) {
        throw Error("Neither XDG_DATA_HOME nor HOME is set: the program has no folder of its "
                    "own to work in. Set HOME and start it again.");
    }
    SyncReport r = syncUserFolder(installed, user);
    if (report) *report = std::move(r);
    return user;
}

}  // namespace kelmodex::app
