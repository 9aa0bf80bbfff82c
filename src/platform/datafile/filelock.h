// An exclusive lock on a data file, held through a lock file beside it, so that copies of the
// program that read, change and write one file take turns instead of losing each other's
// changes.
#pragma once

#include <filesystem>

namespace kelmodex::datafile {

// Holds a POSIX record lock (fcntl F_SETLKW, write lock on the whole file) on lockFile for its
// lifetime; the lock file is created when missing and left in place (removing it would let
// a waiting copy lock a file that a third copy no longer sees). The lock is released when the
// object is destroyed or the process ends, however it ends. Blocks until the lock is free.
// Throws kelmodex::Error naming the file when it cannot be opened or locked.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace kelmodex::datafile
