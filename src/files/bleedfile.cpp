// The bleed data file: one reader, and a memory that never serves a rewritten file.
#include "files/globaltable.h"
#include "files/bleedfile.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::files {

namespace {

// Minimum age in seconds of a file's modification time before its content is remembered. A file
// changed one second ago (age 1), or stamped ahead of the clock (negative age), is read from disk
// on every call.
constexpr std::int64_t kSettledSeconds = 2;

}  // namespace

// Joins the fixed name onto the working directory and lets datafile::locateDataFile decide the
// actual path.
std::filesystem::path bleedFilePath(const std::filesystem::path& workingDirectory) {
    return datafile::locateDataFile(workingDirectory / "kelmo_bleed_2007_v1");
}

// Prefers the table converted when the file was read. When that conversion failed or the variable
// was absent, converting the raw variable again produces the error that names the cause, so
// tables() throws where readBleedFile stayed silent.
std::pair<core::BleedTable, core::BleedTable> BleedFileContent::tables() const {
    auto take = [this](const char* name, const std::optional<core::BleedTable>& table) {
        if (table) return *table;
        const auto it = variables.find(name);
        if (it == variables.end()) {
            throw Error("The bleed data file '" + file.string() + "' has no variable '" + name +
                        "'.");
        }
        return files::toBleedTable(it->second, name, file.string());  // throws, saying why
    };
    // The pair holds velocity first, then force. Velocity is taken first, so when both tables are
    // bad the error names bleedvel.
    return {take("bleedvel", bleedvel), take("bleedforce", bleedforce)};
}

// A table that does not convert is left as nullopt rather than thrown, so a file with one bad
// table still reads. Only readAllVariables failing makes this throw.
BleedFileContent readBleedFile(const std::filesystem::path& file) {
    BleedFileContent content;
    content.file = file;
    content.variables = datafile::readAllVariables(file);
    auto convert = [&](const char* name, std::optional<core::BleedTable>& table) {
        const auto it = content.variables.find(name);
        if (it == content.variables.end()) return;
        try {
            table = files::toBleedTable(it->second, name, file.string());
        } catch (const Error&) {
            table.reset();
        }
    };
    convert("bleedvel", content.bleedvel);
    convert("bleedforce", content.bleedforce);
    return content;
}

// The stat and the disk read run outside the lock, so two threads may read at once; whichever
// finishes last decides what is remembered. When stat fails or the path is no regular file, the
// content is returned but never kept.
std::shared_ptr<const BleedFileContent> BleedFileCache::read(const std::filesystem::path& file) {
    Identity id;
    id.file = file;
    struct stat st {};
    bool known = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (known) {
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
        id.size = static_cast<std::uint64_t>(st.st_size);
        id.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        id.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Changed in the last two seconds, or stamped in the future: not settled yet.
        const std::int64_t age = static_cast<std::int64_t>(now.tv_sec) - id.seconds;
        // Example: a modification time of 100 s read at 101 s gives age 1, not settled; read at
        // 102 s it gives 2, settled.
        known = age >= kSettledSeconds;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A hit needs all six identity fields equal, including the path string, so the same file
        // reached by another spelling of its path is read again.
        if (known && content_ && identity_ == id) return content_;
    }
    auto content = std::make_shared<const BleedFileContent>(readBleedFile(file));
    std::lock_guard<std::mutex> guard(lock_);
    // Counts every disk read, including those whose result is not remembered.
    ++reads_;
    // A file not yet settled may still be rewritten under the same identity: not remembered.
    identity_ = id;
    content_ = known ? content : nullptr;
    return content;
}

// Only the content is dropped and identity_ stays. With content_ null, the next read always goes
// to disk.
void BleedFileCache::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    content_.reset();
}

std::uint64_t BleedFileCache::diskReads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

}  // namespace kelmodex::files
