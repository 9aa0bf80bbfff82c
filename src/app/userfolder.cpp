// The working folder: the current folder, the build tree's data folder or
// the per-user copy of the installed data files.
#include "app/userfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace fs = std::filesystem;

namespace kelmodex::app {

namespace {

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A POSIX descriptor that is closed whatever path the code takes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a failing close (a full disk on a network file system) is seen.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Opens a regular file for reading without waiting on a pipe, and in the per-user folder
// without following a symbolic link: a descriptor, or -1 with errno set (ENODEV for a pipe,
// a device, a folder).
int openRegular(const fs::path& file, bool followLink = false) {
    const int fd = ::open(file.c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

bool readAll(int fd, char* buffer, std::size_t size, std::size_t& got) {
    while (true) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        got = static_cast<std::size_t>(n);
        return true;
    }
}

void writeAll(int fd, const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::write(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            throw std::system_error(errno, std::generic_category());
        }
        at += static_cast<std::size_t>(n);
    }
}

// A checksum list holds a line per shipped data file; one far larger is not the program's.
constexpr std::size_t kMaxManifestBytes = std::size_t(1) << 20;

// The checksum list as the folder holds it. One that is missing, not a regular file (a pipe,
// a link to a device), or too large to be one is taken as empty: every file already in the
// folder then counts as the user's own. False when a list of that name is there but was not
// read, so that it is written anew.
bool readManifest(const fs::path& user, Manifest& manifest) {
    manifest.clear();
    const fs::path file = user / kManifestName;
    Descriptor fd(openRegular(file));
    if (fd.get() < 0) {
        std::error_code ec;
        return !fs::exists(fs::symlink_status(file, ec));
    }
    std::string text;
    char buffer[1 << 16];
    while (true) {
        std::size_t n = 0;
        if (!readAll(fd.get(), buffer, sizeof buffer, n)) return false;
        if (n == 0) break;
        text.append(buffer, n);
        if (text.size() > kMaxManifestBytes) return false;
    }
    manifest = parseManifest(text);
    return true;
}

// A new file of the given name in the folder dir, made by this call alone: a name already
// there (a leftover of an interrupted start, or a link someone planted to a file elsewhere)
// is removed first, never written through. Returns the descriptor, or -1 with errno set.
int createFresh(int dir, const std::string& name, mode_t mode) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd =
            ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        // unlinkat removes a link itself, not what it points to; a folder of that name stays.
        if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The folder `relative` below the open folder `root`, made where missing, each step opened
// without following a symbolic link: a link planted in the per-user folder never leads a
// copy out of it. Returns the descriptor, or -1 with errno set.
int openFolderBelow(int root, const fs::path& relative) {
    Descriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            errno = EINVAL;
            return -1;
        }
        if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
        Descriptor next(::openat(current.get(), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return -1;
        current = std::move(next);
    }
    return current.release();
}

// Writes bytes into a fresh temporary file beside the target in the folder dir and renames it
// over the target, so that an interrupted start never leaves half a file under the real name
// and a link of the target's name is replaced, not followed. The temporary file is removed
// again on every failure. Throws std::system_error.
template <class Fill>
void replaceFile(int dir, const std::string& target, const std::string& temp, mode_t mode,
                 const Fill& fill) {
    Descriptor out(createFresh(dir, temp, mode));
    if (out.get() < 0) throw std::system_error(errno, std::generic_category());
    try {
        fill(out.get());
        if (out.close() != 0) throw std::system_error(errno, std::generic_category());
        if (::renameat(dir, temp.c_str(), dir, target.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (...) {
        ::unlinkat(dir, temp.c_str(), 0);
        throw;
    }
}

void writeManifest(const fs::path& user, const Manifest& m) {
    const fs::path file = user / kManifestName;
    const std::string text = manifestText(m);
    try {
        Descriptor dir(::open(user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) throw std::system_error(errno, std::generic_category());
        struct stat st {};
        if (::fstatat(dir.get(), kManifestName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            throw Error("Cannot write the list of copied data files " + quoted(file) +
                        ": a folder has that name. Remove or rename that folder and start the "
                        "program again.");
        }
        replaceFile(dir.get(), kManifestName, std::string(kManifestName) + ".new", 0644,
                    [&](int fd) { writeAll(fd, text.data(), text.size()); });
    } catch (const std::system_error& e) {
        throw Error("Cannot write the list of copied data files " + quoted(file) + ": " +
                    std::strerror(e.code().value()) + ". Check that the folder " + quoted(user) +
                    " can be written.");
    }
}

void copyWritable(const fs::path& from, const fs::path& user, const std::string& name) {
    const fs::path to = user / name;
    auto fail = [&](int error) {
        if (error == ELOOP || error == ENOTDIR) {
            return Error("Cannot copy the data file " + quoted(from) + " to " + quoted(to) +
                         ": a symbolic link or a file stands where the working folder needs a "
                         "folder of its own on the way. Remove it and start the program again.");
        }
        return Error("Cannot copy the data file " + quoted(from) + " to " + quoted(to) + ": " +
                     std::strerror(error) + ". Check that the folder " +
                     quoted(to.parent_path()) + " can be written.");
    };
    // The installed tree is the package's: a link there (one file shipped under two names)
    // is followed, to a regular file only.
    Descriptor in(openRegular(from, true));
    if (in.get() < 0) {
        const int error = errno;
        throw Error("Cannot read the installed data file " + quoted(from) + ": " +
                    (error == ENODEV || error == ELOOP ? "it is not a regular file"
                                                       : std::strerror(error)) +
                    ". Reinstall the program.");
    }
    Descriptor root(::open(user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) throw fail(errno);
    const fs::path relative(name);
    Descriptor dir(relative.has_parent_path() ? openFolderBelow(root.get(), relative.parent_path())
                                              : ::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
    if (dir.get() < 0) throw fail(errno);
    const std::string leaf = relative.filename().string();
    try {
        // Readable and writable by the user whatever the installed file's mode: Export appends
        // to the copy of export.txt.
        replaceFile(dir.get(), leaf, leaf + ".kelmodex-new", 0644, [&](int out) {
            char buffer[1 << 16];
            while (true) {
                std::size_t n = 0;
                if (!readAll(in.get(), buffer, sizeof buffer, n)) {
                    throw std::system_error(errno, std::generic_category());
                }
                if (n == 0) break;
                writeAll(out, buffer, n);
            }
        });
    } catch (const std::system_error& e) {
        throw fail(e.code().value());
    }
}

// Whether an absolute path is set in the environment variable.
const char* absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

}  // namespace

Manifest parseManifest(std::string_view text) {
    Manifest m;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0 || space + 1 == line.size()) continue;
        m[std::string(line.substr(space + 1))] = std::string(line.substr(0, space));
    }
    return m;
}

std::string manifestText(const Manifest& m) {
    std::string out;
    for (const auto& [name, sum] : m) {
        // A name that a line cannot hold is not a file the program copied.
        if (name.empty() || name.find('\n') != std::string::npos || sum.empty() ||
            sum.find_first_of(" \n") != std::string::npos) {
            continue;
        }
        out += sum;
        out += ' ';
        out += name;
        out += '\n';
    }
    return out;
}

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
    // Relative values are invalid and ignored, as the XDG rules ask: a relative folder would
    // move with the folder the program is started in.
    if (const char* xdg = absoluteEnv("XDG_DATA_HOME")) return fs::path(xdg) / "kelmodex";
    if (const char* home = absoluteEnv("HOME")) return fs::path(home) / ".local" / "share" / "kelmodex";
    return {};
}

namespace {

std::string checksumOf(const fs::path& file, bool followLink) {
    Descriptor fd(openRegular(file, followLink));
    if (fd.get() < 0) return {};
    std::uint64_t h = 14695981039346656037ull;
    char buffer[65536];
    while (true) {
        std::size_t n = 0;
        if (!readAll(fd.get(), buffer, sizeof buffer, n)) return {};
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string installedChecksum(const fs::path& file) {
    return checksumOf(file, true);
}

}  // namespace

std::string fileChecksum(const fs::path& file) {
    return checksumOf(file, false);
}

SyncReport syncUserFolder(const fs::path& installed, const fs::path& user) {
    SyncReport report;
    std::error_code ec;
    fs::create_directories(user, ec);
    std::error_code isDir;
    if (!fs::is_directory(user, isDir)) {
        const std::error_code& why = ec ? ec : isDir;
        fs::path parent = user.parent_path();
        while (!parent.empty() && parent != parent.root_path() && !fs::exists(parent, isDir)) {
            parent = parent.parent_path();
        }
        throw Error("Cannot make the working folder " + quoted(user) +
                    (why ? " (" + why.message() + ")" : std::string(" (a file has that name)")) +
                    ". Check that " + quoted(parent) +
                    " is a folder you can write, or set XDG_DATA_HOME to one that is, and start "
                    "the program again.");
    }
    Manifest manifest;
    bool changed = !readManifest(user, manifest);
    try {
        for (fs::recursive_directory_iterator it(installed, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code kind;
            if (!it->is_regular_file(kind)) continue;
            const std::string name = it->path().lexically_relative(installed).generic_string();
            const fs::path target = user / name;
            const std::string shipped = installedChecksum(it->path());
            const auto known = manifest.find(name);
            std::error_code there;
            // A link that leads nowhere counts as missing: the copy replaces the link itself.
            const bool present = fs::exists(target, there);
            if (!present) {
                // First start, or a data file the user removed: the program needs it.
                copyWritable(it->path(), user, name);
                report.copied.push_back(name);
            } else if (known == manifest.end()) {
                // A file of that name that was not copied by the program: the user's own.
                continue;
            } else if (known->second == shipped) {
                continue;  // the package brings what was copied before
            } else if (fileChecksum(target) == known->second) {
                copyWritable(it->path(), user, name);  // a newer file over an unchanged copy
                report.replaced.push_back(name);
            } else {
                report.kept.push_back(name);  // the user changed it: theirs wins
                continue;
            }
            manifest[name] = shipped;
            changed = true;
        }
        if (ec) {
            throw Error("Cannot read the installed data folder " + quoted(installed) + ": " +
                        ec.message() + ". Reinstall the program, or start it in a folder that "
                        "holds its data files.");
        }
    } catch (const Error&) {
        // What was copied before the failure is listed, so that the next start knows it.
        if (changed) {
            try {
                writeManifest(user, manifest);
            } catch (const Error&) {
            }
        }
        throw;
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
        throw Error("Neither XDG_DATA_HOME nor HOME names an absolute folder, so the program has "
                    "no folder of its own to work in. Set HOME to your home folder (such as "
                    "/home/you) and start it again.");
    }
    SyncReport r = syncUserFolder(installed, user);
    if (report) *report = std::move(r);
    return user;
}

}  // namespace kelmodex::app
