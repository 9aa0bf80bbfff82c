// Scanning a Level 5 MAT-file: every element inside its file, every packed
// variable unpacking whole, and no listed variable larger than the program
// will ever read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/datafile/mat_layout.h"
#include "platform/datafile/matfile_internal.h"
#include "platform/error.h"

namespace kelmodex::datafile::detail {

namespace fs = std::filesystem;

namespace {

// What a variable the program reads may unpack to, alone and all of one file
// together. The largest variable of the shipped data files unpacks to 0.6 MB, the
// largest file to 2.3 MB; a dynamometer recording of a million samples is 16 MB.
constexpr std::size_t kMaxVariableBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxListedBytes = std::size_t(256) << 20;
// Enough of a variable's start to hold its flags, size and name.
constexpr std::size_t kHeadBytes = std::size_t(64) << 10;

std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Reads the file's bytes by ranges, so a variable nobody asked for is never held whole. The
// file is opened once and checked to be a regular file on that descriptor: a pipe or device
// put in its place after the caller looked is refused, not waited on or read without end.
class Bytes {
  public:
    explicit Bytes(const fs::path& file) : file_(file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) damaged(file, std::strerror(errno));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int error = errno;
            ::close(fd_);
            damaged(file, std::strerror(error));
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            damaged(file, "it is not a regular file");
        }
        size_ = static_cast<std::size_t>(st.st_size);
    }
    ~Bytes() { ::close(fd_); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    std::size_t size() const { return size_; }
    std::string read(std::size_t at, std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, out.data() + got, n - got,
                                      static_cast<off_t>(at + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (got != n) damaged(file_, "it could not be read whole (it changed while being read?)");
        return out;
    }

  private:
    const fs::path& file_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

class Scanner {
  public:
    Scanner(const fs::path& file, const NameFilter& wanted)
        : file_(file), wanted_(wanted), bytes_(file) {}

    std::optional<FileScan> scan() {
        FileScan out;
        if (bytes_.size() < 128) damaged(file_, "it is not a MAT-file");
        out.header = bytes_.read(0, 128);
        const std::string& h = out.header;
        const bool little = h[126] == 'I' && h[127] == 'M';
        const bool big = h[126] == 'M' && h[127] == 'I';
        if (!little && !big) damaged(file_, "it is not a MAT-file");
        const unsigned version = little ? (unsigned char)h[124] | (unsigned char)h[125] << 8
                                        : (unsigned char)h[124] << 8 | (unsigned char)h[125];
        if (version == 0x0200) return std::nullopt;  // HDF5-based (7.3): left to matio
        if (version != 0x0100) damaged(file_, "it is not a Level 5 MAT-file");
        little_ = little;

        const std::size_t size = bytes_.size();
        std::size_t pos = 128;
        for (; pos + 8 <= size; ++out.count) {
            const std::string tag = bytes_.read(pos, 8);
            const Layout layout(little_, false);
            const std::uint32_t type = layout.u32(tag, 0);
            const std::size_t end = pos + 8 + layout.u32(tag, 4);
            which_ = "variable " + std::to_string(out.count + 1);
            if (type != 14 && type != 15) {  // miMATRIX, miCOMPRESSED
                damaged(file_, "it is damaged at byte " + std::to_string(pos));
            }
            if (end > size) damaged(file_, "it is cut short inside " + which_);
            if (type == 14) {
                plain(pos, end, out);
                pos += (end - pos + 7) / 8 * 8;  // plain ones are padded
            } else {
                packed(pos, end, out);
                pos = end;
            }
        }
        if (pos < size) {
            const std::string rest = bytes_.read(pos, size - pos);
            if (rest.find_first_not_of('\0') != std::string::npos) {
                damaged(file_, "it is cut short after variable " + std::to_string(out.count));
            }
        }
        return out;
    }

  private:
    // Whether the program reads this variable: listed, and the first of its name.
    // Asked once per variable.
    bool listed(const std::string& name) {
        return isValidName(name) && wanted_(name) && taken_.insert(name).second;
    }

    void plain(std::size_t pos, std::size_t end, FileScan& out) {
        if (end - pos > kMaxVariableBytes) {
            const std::string head = bytes_.read(pos, std::min(end - pos, kHeadBytes));
            const std::string name = Layout(little_, false).nameOf(head);
            if (listed(name)) tooLarge(name);
            return;  // not read, so not checked
        }
        const std::string element = bytes_.read(pos, end - pos);
        take(element, out, listed(Layout(little_, false).nameOf(element)));
    }

    // A packed variable is unpacked only as far as needed: its head tells its
    // name and the size it claims, and neither a variable that is not read nor
    // one that claims too much is unpacked further. A stream that gives more
    // than its variable claims is damaged, so a lying size cannot lead far.
    void packed(std::size_t pos, std::size_t end, FileScan& out) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) damaged(file_, "zlib could not start");
        struct Ender {
            z_stream* z;
            ~Ender() { inflateEnd(z); }
        } ender{&z};
        const Layout layout(little_, false);
        std::string unpacked;
        std::size_t total = 0;
        std::size_t claimed = SIZE_MAX;  // the variable element's size, once its tag is in
        int decided = -1;                // whether the variable is listed: -1 until its head is in
        std::string name;
        std::array<char, 1 << 16> in;
        std::array<char, 1 << 16> buf;
        int rc = Z_OK;
        for (std::size_t at = pos + 8; rc == Z_OK;) {
            if (z.avail_in == 0) {
                if (at >= end) break;  // the stream ends early
                const std::size_t n = std::min(in.size(), end - at);
                const std::string chunk = bytes_.read(at, n);
                std::memcpy(in.data(), chunk.data(), n);
                at += n;
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = static_cast<uInt>(buf.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_BUF_ERROR) rc = Z_OK;  // needs more input
            const std::size_t got = buf.size() - z.avail_out;
            total += got;
            if (decided != 0) unpacked.append(buf.data(), got);
            if (claimed == SIZE_MAX && unpacked.size() >= 8) {
                claimed = 8 + std::size_t(layout.u32(unpacked, 4));
            }
            if (decided < 0 && claimed != SIZE_MAX &&
                (unpacked.size() >= std::min(claimed, kHeadBytes) || rc == Z_STREAM_END)) {
                name = layout.nameOf(unpacked);
                decided = listed(name) ? 1 : 0;
                if (claimed > kMaxVariableBytes) {
                    if (decided == 1) tooLarge(name);
                    return;  // not read, so not unpacked and not checked further
                }
                if (decided == 1) unpacked.reserve(claimed + 8);
                if (decided == 0) unpacked = unpacked.substr(0, kHeadBytes);
            }
            if (total > claimed + kHeadBytes || total > kMaxVariableBytes + kHeadBytes) {
                rc = Z_DATA_ERROR;  // more than the variable claims
            }
        }
        if (rc != Z_STREAM_END) {
            if (decided < 0) name = layout.nameOf(unpacked);
            damaged(file_, which_ + (isValidName(name) ? " ('" + name + "')" : "") + " is damaged");
        }
        // Unpacked whole, its sum checked: an unlisted variable longer than its
        // head was not kept, and is not checked further, for it is not read.
        if (decided < 0) {
            const bool isListed = listed(layout.nameOf(unpacked));
            take(std::move(unpacked), out, isListed);
        } else if (decided == 1) {
            take(std::move(unpacked), out, true);
        } else if (unpacked.size() == total) {
            take(std::move(unpacked), out, false);
        }
    }

    // A variable element whole in memory: checked, and kept when listed.
    void take(std::string element, FileScan& out, bool isListed) {
        const std::string name = Layout(little_, false).nameOf(element);
        const Layout layout(little_, isListed);
        if (Problem p = layout.checkVariable(element)) {
            if (p.kind == Problem::UnknownKind) {
                throw Error("Cannot read variable '" + name + "' of data file " + quoted(file_) +
                            ": it is of an unknown kind " + p.detail);
            }
            damaged(file_, which_ + (isValidName(name) ? " ('" + name + "')" : "") + " is damaged" +
                               (p.detail.empty() ? "" : ": " + p.detail));
        }
        if (!isListed) return;
        listedBytes_ += element.size();
        if (listedBytes_ > kMaxListedBytes) {
            throw Error("Cannot read data file " + quoted(file_) +
                        ": it is too large (its variables that the program reads unpack to "
                        "more than " +
                        megabytes(kMaxListedBytes) + ")");
        }
        element.resize((element.size() + 7) / 8 * 8, '\0');
        out.listed.push_back({name, std::move(element)});
    }

    [[noreturn]] void tooLarge(const std::string& name) const {
        throw Error("Cannot read variable '" + name + "' of data file " + quoted(file_) +
                    ": it is too large (it unpacks to more than " + megabytes(kMaxVariableBytes) +
                    ", the most the program reads of one variable)");
    }

    const fs::path& file_;
    const NameFilter& wanted_;
    Bytes bytes_;
    bool little_ = true;
    std::string which_;
    std::size_t listedBytes_ = 0;
    std::set<std::string> taken_;
};

}  // namespace

std::optional<FileScan> scanFile(const fs::path& file, const NameFilter& wanted) {
    return Scanner(file, wanted).scan();
}

std::optional<std::size_t> checkFileLayout(const fs::path& file) {
    const auto scan = scanFile(file, [](const std::string&) { return false; });
    if (!scan) return std::nullopt;
    return scan->count;
}

}  // namespace kelmodex::datafile::detail
