// Level 5 MAT-files through matio: reading by a load list, writing a whole file.
#include "platform/datafile/matfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "platform/datafile/matfile_internal.h"
#include "platform/error.h"

namespace kelmodex::datafile {

namespace fs = std::filesystem;

namespace detail {

namespace {

// matio gives its reasons only to a log hook; keep the last one for our messages.
thread_local std::string matioMessage;

void captureMatioLog(int level, char* message) {
    if ((level & (MATIO_LOG_LEVEL_ERROR | MATIO_LOG_LEVEL_CRITICAL | MATIO_LOG_LEVEL_WARNING)) &&
        message != nullptr) {
        matioMessage = message;
    }
}

}  // namespace

void startMatio() {
    static std::once_flag once;
    std::call_once(once, [] { Mat_LogInitFunc("kelmodex", captureMatioLog); });
    matioMessage.clear();
}

std::string matioReason() {
    std::string r = matioMessage.empty() ? "" : " (" + matioMessage + ")";
    matioMessage.clear();
    return r;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

bool isValidName(const std::string& s) {
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.empty() || s.size() > 63 || !alpha(s[0])) return false;
    for (char c : s) {
        if (!alpha(c) && !digit(c) && c != '_') return false;
    }
    return true;
}

const char* const kNameRule = "letters, digits and '_', starting with a letter, at most 63 long";

[[noreturn]] void damaged(const fs::path& file, const std::string& why) {
    throw Error("Cannot read data file " + quoted(file) + ": " + why);
}

}  // namespace detail

namespace {

using namespace detail;

// The number of variables of an HDF5-based (7.3) file, as matio lists them;
// a file it cannot list is damaged, not empty.
std::size_t countHdf5Variables(mat_t* mat, const fs::path& file) {
    std::size_t n = 0;
    char** names = Mat_GetDir(mat, &n);
    if (!names && n != 0)
        damaged(file, "its HDF5 (version 7.3) content cannot be read" + matioReason());
    if (!names) {
        // matio answers an unreadable HDF5 body and an empty one alike; only a file that
        // holds no variable at all is empty, and such a file is refused as well, for it
        // cannot be told from a damaged one.
        damaged(file, "its HDF5 (version 7.3) content cannot be read or holds no variable" +
                          matioReason());
    }
    Mat_Rewind(mat);
    return n;
}

// The variables of an HDF5-based (7.3) file, read by matio alone.
NamedValues readHdf5File(mat_t* mat, const fs::path& file, const NameFilter& wanted) {
    const std::size_t expected = countHdf5Variables(mat, file);
    NamedValues result;
    std::set<std::string> taken;
    auto take = [&](const std::string& name) {
        return !name.empty() && !taken.count(name) && wanted(name);
    };
    for (std::size_t k = 0; k < expected; ++k) {
        VarPtr v(Mat_VarReadNext(mat));
        if (v) {
            const std::string name = v->name ? v->name : "";
            if (take(name)) {
                result.emplace_back(name, fromMatVar(v.get(), name, file));
                taken.insert(name);
            }
            continue;
        }
        // Variable k could not be read: find its name, and pass over it if unlisted.
        const std::string reason = matioReason();
        std::string name;
        Mat_Rewind(mat);
        for (std::size_t i = 0; i <= k; ++i) {
            VarPtr info(Mat_VarReadNextInfo(mat));
            if (!info) {
                damaged(file, "variable " + std::to_string(i + 1) + " of " +
                                  std::to_string(expected) + " is damaged" + reason);
            }
            name = info->name ? info->name : "";
        }
        if (take(name)) {
            throw Error("Cannot read variable '" + name + "' of data file " + quoted(file) +
                        ": its data are damaged" + reason);
        }
    }
    return result;
}

// A file in memory that matio can open by name: the listed variables only, so
// that matio never reads (or unpacks) a variable the program does not take.
class MemoryFile {
  public:
    explicit MemoryFile(const std::string& bytes) {
        fd_ = ::memfd_create("kelmodex-mat", MFD_CLOEXEC);
        if (fd_ >= 0) {
            path_ = "/proc/self/fd/" + std::to_string(fd_);
        } else {  // no memfd: an unnamed file in the temporary folder
            std::string name = (fs::temp_directory_path() / "kelmodex-mat-XXXXXX").string();
            fd_ = ::mkstemp(name.data());
            if (fd_ < 0)
                throw Error(std::string("Cannot make a temporary file: ") + std::strerror(errno));
            path_ = name;
            unlinkPath_ = true;
        }
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                throw Error(std::string("Cannot make a temporary file: ") + std::strerror(errno));
            }
            at += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() {
        if (unlinkPath_) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
    bool unlinkPath_ = false;
};

NamedValues readFile(const fs::path& file, const std::set<std::string>* wantedNames) {
    startMatio();
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        throw Error("Cannot open data file " + quoted(file) + ": file not found");
    }
    if (fs::is_directory(status)) {
        throw Error("Cannot open data file " + quoted(file) + ": it is a folder");
    }
    if (!fs::is_regular_file(status)) {  // a pipe would block, a device never end
        throw Error("Cannot open data file " + quoted(file) + ": it is not a regular file");
    }
    const NameFilter wanted = [wantedNames](const std::string& name) {
        return !wantedNames || wantedNames->count(name) > 0;
    };
    const std::optional<FileScan> scan = scanFile(file, wanted);
    if (!scan) {
        MatPtr mat(Mat_Open(file.string().c_str(), MAT_ACC_RDONLY));
        if (!mat) damaged(file, "it is not a readable MAT-file" + matioReason());
        return readHdf5File(mat.get(), file, wanted);
    }
    NamedValues result;
    if (scan->listed.empty()) return result;

    std::string bytes = scan->header;
    for (const auto& v : scan->listed) bytes += v.element;
    const MemoryFile copy(bytes);
    bytes = {};
    MatPtr mat(Mat_Open(copy.path().c_str(), MAT_ACC_RDONLY));
    if (!mat) damaged(file, "it is not a readable MAT-file" + matioReason());
    for (const auto& listed : scan->listed) {
        VarPtr v(Mat_VarReadNext(mat.get()));
        if (!v || !v->name || listed.name != v->name) {
            throw Error("Cannot read variable '" + listed.name + "' of data file " + quoted(file) +
                        ": its data are damaged" + matioReason());
        }
        result.emplace_back(listed.name, fromMatVar(v.get(), listed.name, file));
    }
    return result;
}

std::map<std::string, Value> toMap(NamedValues values) {
    std::map<std::string, Value> out;
    for (auto& [name, value] : values) out.emplace(name, std::move(value));
    return out;
}

// Temporary files are named after their target with ".tmp-" and six letters or
// digits, and locked while they are written: a file of that name that nobody
// holds locked is left over from a write that was killed.
constexpr char kTempMark[] = ".tmp-";
constexpr char kTempLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTempLetterCount = 6;

bool isTempName(const std::string& name) {
    const std::size_t mark = sizeof kTempMark - 1;
    if (name.size() <= mark + kTempLetterCount) return false;
    const std::size_t at = name.size() - kTempLetterCount - mark;
    if (name.compare(at, mark, kTempMark) != 0) return false;
    return name.find_first_not_of(kTempLetters, at + mark) == std::string::npos;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of killed writes from folder; errors are no reason
// to stop a save.
void removeLeftoverTempFiles(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!isTempName(p.filename().string())) continue;
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            S_ISREG(opened.st_mode) && ::lstat(p.c_str(), &named) == 0 && sameFile(opened, named)) {
            ::unlink(p.c_str());
        }
        ::close(fd);
    }
}

// A new file beside the target, locked while it lives, removed again unless
// it was renamed over the target.
class TempFile {
  public:
    explicit TempFile(const fs::path& target) {
        std::mt19937 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string suffix = kTempMark;
            for (std::size_t i = 0; i < kTempLetterCount; ++i)
                suffix += kTempLetters[random() % 36];
            fs::path candidate = target;
            candidate += suffix;
            // O_EXCL: never reuse a file that someone else made; 0666 follows the umask.
            const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                const int error = errno;
                if (error == EACCES || error == EROFS) {
                    const fs::path folder = target.has_parent_path() ? target.parent_path() : ".";
                    throw Error("Cannot write data file " + quoted(target) + ": its folder " +
                                quoted(folder) + " is read-only");
                }
                throw Error("Cannot write data file " + quoted(target) + ": " +
                            std::strerror(error));
            }
            // Another save's clean-up may have taken the name between open and lock.
            struct stat opened {
            }, named{};
            if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 &&
                ::lstat(candidate.c_str(), &named) == 0 && sameFile(opened, named)) {
                fd_ = fd;
                path_ = candidate;
                return;
            }
            ::close(fd);
        }
        throw Error("Cannot write data file " + quoted(target) + ": no free temporary name");
    }
    ~TempFile() {
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
        if (fd_ >= 0) ::close(fd_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const fs::path& path() const { return path_; }
    int descriptor() const { return fd_; }
    // Gives the new file the mode (and, where allowed, the owner) of the one it replaces.
    void takeOverFrom(const struct stat& old, const fs::path& target) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
        if (::fchmod(fd_, old.st_mode & 0777) != 0) {
            throw Error("Cannot write data file " + quoted(target) +
                        ": its permissions could not be kept: " + std::strerror(errno));
        }
    }
    void renameTo(const fs::path& target) {
        std::error_code ec;
        fs::rename(path_, target, ec);
        if (ec) throw Error("Cannot write data file " + quoted(target) + ": " + ec.message());
        path_.clear();
    }

  private:
    int fd_ = -1;
    fs::path path_;
};

// The file a write replaces: what a link points to (not the link), whether it exists and its
// mode; a folder or a read-only file is refused. Leftovers of killed writes beside it go.
struct Replaced {
    fs::path target;
    struct stat old {};
    bool replacing = false;
};

Replaced replacedFile(const fs::path& file) {
    std::error_code ec;
    Replaced r;
    r.target = file;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        r.target = fs::canonical(file, ec);  // replace what the link points to, not the link
        if (ec) r.target = file;
    }
    if (fs::is_directory(r.target, ec)) {
        throw Error("Cannot write data file " + quoted(file) + ": it is a folder");
    }
    if (isReadOnly(r.target)) {
        throw Error("Cannot write data file " + quoted(file) + ": it is read-only");
    }
    r.replacing = ::stat(r.target.c_str(), &r.old) == 0;
    removeLeftoverTempFiles(r.target.has_parent_path() ? r.target.parent_path() : fs::path("."));
    return r;
}

}  // namespace

fs::path locateDataFile(const fs::path& name) {
    std::error_code ec;
    if (!name.has_extension() && !fs::is_regular_file(name, ec)) {
        fs::path completed = name;
        completed += ".mat";
        if (fs::is_regular_file(completed, ec) || !fs::exists(name, ec)) return completed;
    }
    return name;
}

std::map<std::string, Value> readVariables(const fs::path& file,
                                           const std::vector<std::string>& loadList) {
    return toMap(readVariablesInOrder(file, loadList));
}

NamedValues readVariablesInOrder(const fs::path& file, const std::vector<std::string>& loadList) {
    const std::set<std::string> wanted(loadList.begin(), loadList.end());
    return readFile(file, &wanted);
}

std::map<std::string, Value> readAllVariables(const fs::path& file) {
    return toMap(readFile(file, nullptr));
}

bool isReadOnly(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

void writeVariables(const fs::path& file, const NamedValues& variables) {
    startMatio();
    // Every value is converted before the file is touched: a value that cannot be
    // stored fails without leaving anything behind.
    std::vector<VarPtr> vars;
    std::set<std::string> seen;
    for (const auto& [name, value] : variables) {
        if (!isValidName(name)) {
            throw Error("Cannot write data file " + quoted(file) + ": '" + name +
                        "' is not a valid variable name (" + kNameRule + ")");
        }
        if (!seen.insert(name).second) {
            throw Error("Cannot write data file " + quoted(file) + ": variable '" + name +
                        "' is given twice");
        }
        vars.push_back(toMatVar(name.c_str(), value, name, file));
    }

    const Replaced replaced = replacedFile(file);
    const fs::path& target = replaced.target;
    TempFile temp(target);
    {
        MatPtr mat(Mat_CreateVer(temp.path().string().c_str(), nullptr, MAT_FT_MAT5));
        if (!mat) {
            throw Error("Cannot write data file " + quoted(file) + ": it could not be created" +
                        matioReason());
        }
        for (const auto& v : vars) {
            if (Mat_VarWrite(mat.get(), v.get(), MAT_COMPRESSION_NONE) != 0) {
                throw Error("Cannot write variable '" + std::string(v->name) + "' to data file " +
                            quoted(file) + matioReason());
            }
        }
        if (Mat_Close(mat.release()) != 0) {
            throw Error("Cannot write data file " + quoted(file) + ": it could not be completed" +
                        matioReason());
        }
    }
    // matio does not check every write; a short file (disk full) shows in its layout.
    try {
        if (checkFileLayout(temp.path()) != vars.size()) throw Error("");
    } catch (const Error&) {
        throw Error("Cannot write data file " + quoted(file) +
                    ": the new file came out incomplete");
    }
    if (replaced.replacing) temp.takeOverFrom(replaced.old, file);
    temp.renameTo(target);
}

void writeFileBytes(const fs::path& file, const std::string& bytes) {
    const Replaced replaced = replacedFile(file);
    TempFile temp(replaced.target);
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temp.descriptor(), at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            throw Error("Cannot write file " + quoted(file) + ": " +
                        std::strerror(written < 0 ? errno : EIO));
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(temp.descriptor()) != 0) {
        throw Error("Cannot write file " + quoted(file) + ": " + std::strerror(errno));
    }
    if (replaced.replacing) temp.takeOverFrom(replaced.old, file);
    temp.renameTo(replaced.target);
}

}  // namespace kelmodex::datafile
