// The layout check of Level 5 MAT-files: every element inside its file, every
// packed variable unpacking whole.
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/datafile/matfile_internal.h"

namespace kelmodex::datafile::detail {

namespace fs = std::filesystem;

namespace {

// Unpacks a zlib stream whole; false when it is broken or cut short. zlib
// checks the sum at the end of the stream, which matio never reaches: it
// reads damaged packed numbers as garbage without a word.
// One variable may unpack to at most this much (against packed "bombs").
constexpr std::size_t kMaxUnpacked = std::size_t(1) << 30;

bool inflateAll(std::string_view in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::array<char, 1 << 16> buf;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf.data(), buf.size() - z.avail_out);
        if (out.size() > kMaxUnpacked) rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The element layout of a Level 5 file: tags of (type, byte count), data
// padded to 8 bytes; a variable (miMATRIX) is made of such elements in turn,
// a compressed variable (miCOMPRESSED) is one zlib-packed miMATRIX.
class Layout {
  public:
    explicit Layout(bool little) : little_(little) {}

    // The number of variables of the file's bytes b, or an error saying where it goes wrong.
    std::size_t countVariables(std::string_view b, const fs::path& file) const {
        std::size_t pos = 128, count = 0;
        for (; pos + 8 <= b.size(); ++count) {
            const std::uint32_t type = u32(b, pos);
            const std::size_t end = pos + 8 + u32(b, pos + 4);
            const std::string which = "variable " + std::to_string(count + 1);
            if (type != 14 && type != 15) {  // miMATRIX, miCOMPRESSED
                damaged(file, "it is damaged at byte " + std::to_string(pos));
            }
            if (end > b.size()) damaged(file, "it is cut short inside " + which);
            std::string unpacked;
            const bool whole = type == 14
                                   ? isVariable(b.substr(pos, end - pos))
                                   : inflateAll(b.substr(pos + 8, end - pos - 8), unpacked) &&
                                         isVariable(unpacked);
            if (!whole) {
                const std::string name = nameOf(type == 14 ? b.substr(pos, end - pos) : unpacked);
                damaged(file,
                        which + (isValidName(name) ? " ('" + name + "')" : "") + " is damaged");
            }
            pos = type == 14 ? pos + (end - pos + 7) / 8 * 8 : end;  // plain ones are padded
        }
        if (pos < b.size() && b.find_first_not_of('\0', pos) != std::string_view::npos) {
            damaged(file, "it is cut short after variable " + std::to_string(count));
        }
        return count;
    }

  private:
    std::uint32_t u32(std::string_view b, std::size_t at) const {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            v = v << 8 | static_cast<unsigned char>(b[at + (little_ ? 3 - k : k)]);
        }
        return v;
    }

    // Whether the elements in [begin, end) of b fit inside it, nested variables too.
    bool fits(std::string_view b, std::size_t begin, std::size_t end, int depth) const {
        // Padding counts from the start of the enclosing element, not of the file.
        for (std::size_t pos = begin; pos + 8 <= end; pos = begin + (pos - begin + 7) / 8 * 8) {
            const std::uint32_t type = u32(b, pos);
            if (type >> 16) {  // small element: up to 4 bytes inside the tag
                if ((type >> 16) > 4) return false;
                pos += 8;
                continue;
            }
            const std::size_t next = pos + 8 + u32(b, pos + 4);
            if (type == 0 || type > 18 || next > end) return false;
            if (type == 14 && !matrixFits(b, pos + 8, next, depth + 1)) return false;
            pos = next;
        }
        return true;
    }

    struct Part {
        std::uint32_t type;
        std::size_t data, bytes, next;
    };

    // The part at pos of an element whose body starts at begin (fits() has checked it).
    Part partAt(std::string_view b, std::size_t begin, std::size_t pos) const {
        const std::uint32_t tag = u32(b, pos);
        if (tag >> 16) return {tag & 0xFFFF, pos + 4, tag >> 16, pos + 8};
        const std::size_t bytes = u32(b, pos + 4);
        return {tag, pos + 8, bytes, begin + (pos + 8 + bytes - begin + 7) / 8 * 8};
    }

    // A variable's body in [begin, end): its parts fit, and its size claims no
    // more elements than it has bytes, for matio allocates what the size says.
    bool matrixFits(std::string_view b, std::size_t begin, std::size_t end, int depth) const {
        if (depth > 100 || !fits(b, begin, end, depth)) return false;
        if (begin == end) return true;  // an empty cell has no parts at all
        std::vector<Part> parts;        // flags, size, name, [class name,] field name length, names
        for (std::size_t pos = begin; pos + 8 <= end && parts.size() < 6; pos = parts.back().next) {
            parts.push_back(partAt(b, begin, pos));
        }
        if (parts.size() < 3 || parts[0].type != 6 || parts[0].bytes < 8 || parts[1].type != 5) {
            return false;
        }
        const std::uint32_t kind = u32(b, parts[0].data) & 0xFF;
        double elements = 1;
        for (std::size_t i = 0; i + 4 <= parts[1].bytes; i += 4) {
            elements *= u32(b, parts[1].data + i);
        }
        if (kind == 5 || kind == 17) return true;  // sparse, opaque: sizes not bound by bytes
        if (kind == 2 || kind == 3) {              // struct, object: a part per element and field
            const std::size_t at = kind == 3 ? 4 : 3;
            if (parts.size() < at + 2 || parts[at].bytes < 4) return false;
            const std::uint32_t nameLength = u32(b, parts[at].data);
            const std::size_t fields = nameLength ? parts[at + 1].bytes / nameLength : 0;
            return elements * static_cast<double>(fields) * 8 <= static_cast<double>(end - begin);
        }
        return elements <= static_cast<double>(end - begin);
    }

    bool isVariable(std::string_view m) const {
        return m.size() >= 8 && u32(m, 0) == 14 && 8 + std::size_t(u32(m, 4)) <= m.size() &&
               matrixFits(m, 8, 8 + u32(m, 4), 0);
    }

    // The name of a variable element (its third part), as far as its bytes go.
    std::string nameOf(std::string_view m) const {
        std::size_t pos = 8;
        for (int part = 0; part < 3 && pos + 8 <= m.size(); ++part) {
            const std::uint32_t type = u32(m, pos);
            const std::size_t n = type >> 16 ? type >> 16 : u32(m, pos + 4);
            const std::size_t data = type >> 16 ? pos + 4 : pos + 8;
            if (part == 2) return data + n <= m.size() ? std::string(m.substr(data, n)) : "";
            pos = type >> 16 ? pos + 8 : data + (n + 7) / 8 * 8;
        }
        return "";
    }

    bool little_;
};

}  // namespace

std::optional<std::size_t> checkFileLayout(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) damaged(file, std::strerror(errno));
    std::string bytes(128, '\0');
    in.read(bytes.data(), 128);
    const bool little = bytes[126] == 'I' && bytes[127] == 'M';
    const bool big = bytes[126] == 'M' && bytes[127] == 'I';
    if (in.gcount() != 128 || (!little && !big)) damaged(file, "it is not a MAT-file");
    const unsigned version = little ? (unsigned char)bytes[124] | (unsigned char)bytes[125] << 8
                                    : (unsigned char)bytes[124] << 8 | (unsigned char)bytes[125];
    if (version == 0x0200) return std::nullopt;
    if (version != 0x0100) damaged(file, "it is not a Level 5 MAT-file");
    bytes.append(std::istreambuf_iterator<char>(in), {});
    return Layout(little).countVariables(bytes, file);
}

}  // namespace kelmodex::datafile::detail
