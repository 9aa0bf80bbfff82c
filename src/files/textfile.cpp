// Whole-file reading and appending for the curve files, closed on every path.
#include "files/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/error.h"

namespace kelmodex::files {

namespace fs = std::filesystem;

namespace {

// A POSIX descriptor that is closed whatever path the code takes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close (a full disk on a network file system) is seen.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

}  // namespace

std::string readWholeFile(const fs::path& file) {
    const std::string cannot = "Cannot read the file " + quoted(file) + ": ";
    // Without O_NONBLOCK a pipe would hold the program until someone writes into it.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == EISDIR) throw Error(cannot + "it is a folder.");
        throw Error(cannot + std::strerror(errno) + ".");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Error(cannot + std::strerror(errno) + ".");
    if (S_ISDIR(st.st_mode)) throw Error(cannot + "it is a folder.");
    if (!S_ISREG(st.st_mode)) {
        // A device such as /dev/zero never ends; a pipe may never start.
        throw Error(cannot + "it is " + (S_ISFIFO(st.st_mode) ? "a pipe" : "a device") +
                    ", not a regular file. Choose a text file.");
    }
    const std::string tooLarge = cannot + "it is larger than " +
                                 std::to_string(kMaxTextFileBytes >> 20) +
                                 " MB, far more than a curve file holds. Choose the curve file.";
    if (static_cast<std::uint64_t>(st.st_size) > kMaxTextFileBytes) throw Error(tooLarge);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(cannot + std::strerror(errno) + ".");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (bytes.size() > kMaxTextFileBytes) throw Error(tooLarge);
    }
    return bytes;
}

void appendToExistingFile(const fs::path& file, const std::string& bytes) {
    const std::string cannot = "Cannot append to the file " + quoted(file) + ": ";
    std::error_code ec;
    if (!fs::exists(file, ec)) throw Error(cannot + "it does not exist.");
    if (fs::is_directory(file, ec)) throw Error(cannot + "it is a folder.");
    // No O_CREAT and no O_TRUNC: the file must be there, and what it holds stays.
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0) throw Error(cannot + std::strerror(errno) + ".");
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0) throw Error(cannot + std::strerror(errno) + ".");

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            // Half a block would leave the file looking complete but wrong.
            if (written > 0 && ::ftruncate(fd.get(), before.st_size) != 0) {
                throw Error(cannot + reason + "; the file now ends in an incomplete block.");
            }
            throw Error(cannot + reason + "; nothing was added.");
        }
        written += static_cast<std::size_t>(n);
    }
    if (fd.close() != 0) throw Error(cannot + std::strerror(errno) + ".");
}

std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '?';
    }
    return out;
}

}  // namespace kelmodex::files
