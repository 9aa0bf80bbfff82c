// The lock file of a data file: fcntl record locks, which the system drops when the holder
// closes the file or dies, so a killed copy never leaves the file locked.
#include "platform/datafile/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace kelmodex::datafile {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile) {
    // No link is followed and nothing but a regular file is taken as the lock file.
    do {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw Error("The lock file '" + lockFile.string() + "' cannot be opened: " + reason(errno));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw Error("The lock file '" + lockFile.string() + "' is not a regular file.");
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    int rc = 0;
    do {
        rc = ::fcntl(fd_, F_SETLKW, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw Error("The lock file '" + lockFile.string() + "' cannot be locked: " + reason(error));
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace kelmodex::datafile
