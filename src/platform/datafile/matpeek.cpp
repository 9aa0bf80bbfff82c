// Following the top-level elements of a Level 5 file by their tags, and the first bytes of
// each variable (array flags, dimensions, name), inflating a packed one only that far.
#include "platform/datafile/matpeek.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace kelmodex::datafile {

namespace {

// The Level 5 data-type codes this walk needs: int32 data for the dimensions, an uncompressed
// matrix element, and a compressed element whose inflated stream begins with a matrix element of
// its own.
constexpr std::uint32_t kInt32 = 5, kMatrix = 14, kCompressed = 15;

std::uint32_t word(const unsigned char* p) {
    std::uint32_t v;
    // The 4 bytes are copied as they lie, so the value is right only for a file written in this
    // machine's byte order.
    std::memcpy(&v, p, 4);  // little-endian files only (checked by the caller)
    return v;
}

// The element count and name of a miMATRIX from its first bytes (its own tag first).
bool matrixHeader(const unsigned char* p, std::size_t n, std::size_t& count, std::string& name) {
    // tag (8), array flags (8 + 8), dimensions tag (8) at least.
    if (n < 32 || word(p) != kMatrix) return false;
    // The dimensions sub-element comes after the matrix's own 8-byte tag and the 16-byte
    // array-flags sub-element (8 tag plus 8 data).
    std::size_t at = 8 + 16;
    const std::uint32_t dimsType = word(p + at), dimsBytes = word(p + at + 4);
    // Between 8 and 64 bytes in whole int32s means 2 to 16 dimensions, and the 64-byte cap keeps
    // the name within the 256 bytes the caller supplies.
    if (dimsType != kInt32 || dimsBytes < 8 || dimsBytes > 64 || dimsBytes % 4 != 0) return false;
    at += 8;
    if (at + dimsBytes > n) return false;
    std::size_t product = 1;
    for (std::uint32_t i = 0; i < dimsBytes / 4; ++i) {
        std::int32_t d;
        std::memcpy(&d, p + at + 4 * i, 4);
        if (d < 0) return false;
        const auto dim = static_cast<std::size_t>(d);
        // A zero dimension skips the division and makes the product 0, and an overflowing product
        // refuses the header instead of wrapping; dimensions 3 x 4 x 2 give 24.
        if (dim != 0 && product > SIZE_MAX / dim) return false;
        product *= dim;
    }
    // Pads the dimension data to 8 bytes: three dimensions are 12 bytes and take 16, so the name
    // tag starts at 24 + 8 + 16 = 48.
    at += (dimsBytes + 7) / 8 * 8;
    if (at + 8 > n) return false;
    const std::uint32_t first = word(p + at);
    if (first >> 16) {  // a small element: size in the upper half, data in the next 4 bytes
        const std::uint32_t bytes = first >> 16;
        // A small element holds at most 4 data bytes, so a longer claimed size marks a damaged
        // header.
        if (bytes > 4) return false;
        name.assign(reinterpret_cast<const char*>(p + at + 4), bytes);
    } else {
        const std::uint32_t bytes = word(p + at + 4);
        // Refuses a name longer than 64 bytes, or one that runs past the bytes supplied; the
        // caller then gets nothing.
        if (bytes > 64 || at + 8 + bytes > n) return false;
        name.assign(reinterpret_cast<const char*>(p + at + 8), bytes);
    }
    count = product;
    return true;
}

// The first bytes of a packed variable, unpacked.
std::vector<unsigned char> inflateStart(const std::vector<unsigned char>& packed) {
    // 256 bytes cover the largest header accepted below: 8 + 16 + 8 + 64 dimension bytes + 8 + 64
    // name bytes = 168.
    std::vector<unsigned char> out(256);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = const_cast<unsigned char*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A single Z_SYNC_FLUSH call inflates only as far as the 256-byte buffer or the supplied input
    // allows.
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const std::size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    // Z_BUF_ERROR is accepted because the packed input may be capped at 4096 bytes and end
    // mid-stream, and the output may fill up. Any other failure gives an empty vector, which
    // matrixHeader then refuses as under 32 bytes.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return {};
    out.resize(got);
    return out;
}

}  // namespace

std::optional<std::size_t> peekElementCount(const std::filesystem::path& file,
                                            const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::array<char, 128> header{};
    if (!in.read(header.data(), header.size())) return std::nullopt;
    // Bytes 126 and 127 are the endian indicator; any other pair (a big-endian file, for one)
    // makes the walk stop here.
    if (header[126] != 'I' || header[127] != 'M') return std::nullopt;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t at = 128;
    while (at + 8 <= size) {
        unsigned char tag[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(tag), 8)) return std::nullopt;
        const std::uint32_t type = word(tag), bytes = word(tag + 4);
        // Only matrix and compressed elements are followed at the top level; any other tag ends
        // the search with nothing.
        if (type != kMatrix && type != kCompressed) return std::nullopt;
        // An element claiming more bytes than remain in the file is treated as damage, not as the
        // end of the variables.
        if (at + 8 + bytes > size) return std::nullopt;
        std::vector<unsigned char> start;
        if (type == kCompressed) {
            // At most 4096 packed bytes are read, which is enough to inflate past the name without
            // reading the variable's data.
            std::vector<unsigned char> packed(std::min<std::uint32_t>(bytes, 4096));
            if (!in.read(reinterpret_cast<char*>(packed.data()),
                         static_cast<std::streamsize>(packed.size()))) {
                return std::nullopt;
            }
            start = inflateStart(packed);
        } else {
            // The tag is copied in front, because matrixHeader expects the matrix's own tag first;
            // this gives up to 256 bytes, the same as the inflated case.
            start.resize(std::min<std::uint32_t>(bytes, 248) + 8);
            std::memcpy(start.data(), tag, 8);
            if (!in.read(reinterpret_cast<char*>(start.data() + 8),
                         static_cast<std::streamsize>(start.size() - 8))) {
                return std::nullopt;
            }
        }
        std::size_t count = 0;
        std::string found;
        if (!matrixHeader(start.data(), start.size(), count, found)) return std::nullopt;
        // The first variable with a matching name wins, and a later one of the same name is never
        // looked at.
        if (found == name) return count;
        at += 8 + bytes;
        // Only uncompressed elements are padded to an 8-byte boundary. A compressed one is
        // followed directly by the next tag.
        if (type == kMatrix) at = (at + 7) / 8 * 8;
    }
    return std::nullopt;
}

}  // namespace kelmodex::datafile
