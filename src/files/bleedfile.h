// The bleed data file (kelmo_bleed_2007_v1): its one reader, and a memory of the file as last
// read that knows when the file on disk has changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/valvingdata.h"
#include "platform/datafile/value.h"

namespace kelmodex::files {

// The bleed data file of a working directory, located as every data file is.
std::filesystem::path bleedFilePath(const std::filesystem::path& workingDirectory);

// What the bleed data file holds: every variable, and the two bleed tables converted from
// them where they convert (nullopt when one is missing or of the wrong kind; assigning the
// variables then says what is wrong).
struct BleedFileContent {
    std::filesystem::path file;
    std::map<std::string, datafile::Value> variables;
    std::optional<core::BleedTable> bleedvel, bleedforce;

    // The two tables, or kelmodex::Error naming the file and what is missing or wrong.
    std::pair<core::BleedTable, core::BleedTable> tables() const;
};

// Reads the whole file; a missing or unreadable file throws kelmodex::Error.
BleedFileContent readBleedFile(const std::filesystem::path& file);

// The file as last read, served again while the file on disk is the same one: the same path,
// device, inode and size, the same modification time to the nanosecond, and that time at least
// two seconds in the past (a rewrite within the file system's clock tick keeps the time, so a
// file changed that recently is always read again). May be shared between threads.
class BleedFileCache {
  public:
    std::shared_ptr<const BleedFileContent> read(const std::filesystem::path& file);
    void clear();
    // How many times the file was read from disk (for tests of the memory).
    std::uint64_t diskReads() const;

  private:
    struct Identity {
        std::filesystem::path file;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    mutable std::mutex lock_;
    Identity identity_;
    std::shared_ptr<const BleedFileContent> content_;
    std::uint64_t reads_ = 0;
};

}  // namespace kelmodex::files
