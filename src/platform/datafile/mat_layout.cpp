// The layout check of one Level 5 variable: every element inside it, and
// every data element of a type its class allows.
#include "platform/datafile/mat_layout.h"

#include <iterator>
#include <string>

namespace kelmodex::datafile::detail {

namespace {

// Truncates n to a whole number for the text and adds an s unless n is exactly 1, so count(3,
// "element") gives "3 elements", count(1, "element") gives "1 element" and count(0, "element")
// gives "0 elements".
std::string count(double n, const char* what) {
    return std::to_string(static_cast<std::uint64_t>(n)) + " " + what + (n == 1 ? "" : "s");
}

// A data element's type: its name in messages and the bytes of one value (0: not numeric).
struct ElementType {
    const char* name;
    unsigned size;
};

// Indexes the table by the tag's type number. Any number past the end of the table falls back to
// entry 0, as do the unused slots, so callers get size 0 and treat the type as holding no numbers.
ElementType elementType(std::uint32_t type) {
    static const ElementType kTypes[] = {{"an unknown type", 0},
                                         {"int8", 1},
                                         {"uint8", 1},
                                         {"int16", 2},
                                         {"uint16", 2},
                                         {"int32", 4},
                                         {"uint32", 4},
                                         {"single", 4},
                                         {"an unknown type", 0},
                                         {"double", 8},
                                         {"an unknown type", 0},
                                         {"an unknown type", 0},
                                         {"int64", 8},
                                         {"uint64", 8},
                                         {"a variable (miMATRIX)", 0},
                                         {"packed data (miCOMPRESSED)", 0},
                                         {"text (UTF-8)", 0},
                                         {"text (UTF-16)", 0},
                                         {"text (UTF-32)", 0}};
    return type < std::size(kTypes) ? kTypes[type] : kTypes[0];
}

// Maps the class byte of the flags to its name by position, for messages only. Numbers past the
// table give "unknown".
const char* className(std::uint32_t kind) {
    static const char* const kNames[] = {
        "empty", "cell",  "struct", "object", "char",   "sparse", "double", "single",   "int8",
        "uint8", "int16", "uint16", "int32",  "uint32", "int64",  "uint64", "function", "opaque"};
    return kind < std::size(kNames) ? kNames[kind] : "unknown";
}

}  // namespace

// Walks the first three parts of the body, starting past the 8-byte element tag. A small element
// has a nonzero upper half in its first word, which holds its byte count; its data sit in the
// tag's second word, so it takes 8 bytes in all. A normal part has an 8-byte tag followed by data
// padded to a multiple of 8. For example, a flags part at 8 with 8 bytes puts the next tag at 24.
// Fewer than three tags within m, or a name running past m, gives an empty string.
std::string Layout::nameOf(std::string_view m) const {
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

Problem Layout::fits(std::string_view b, std::size_t begin, std::size_t end, int depth) const {
    // Padding counts from the start of the enclosing element, not of the file.
    for (std::size_t pos = begin; pos + 8 <= end; pos = begin + (pos - begin + 7) / 8 * 8) {
        const std::uint32_t type = u32(b, pos);
        if (type >> 16) {  // small element: up to 4 bytes inside the tag
            // A small element holds at most 4 bytes of data, so a larger count in its tag is
            // damage.
            if ((type >> 16) > 4) return damage();
            pos += 8;
            continue;
        }
        // The second word is the data length. next is where the unpadded data end; the loop step
        // then rounds this up to an 8-byte boundary counted from begin. Type 0 and types above 18
        // lie outside the known types.
        const std::size_t next = pos + 8 + u32(b, pos + 4);
        if (type == 0 || type > 18 || next > end) return damage();
        if (type == 14) {
            // The nested body is already bounded by next <= end, and its own parts are checked
            // recursively with one more level of depth.
            if (Problem p = matrixFits(b, pos + 8, next, depth + 1)) return p;
        }
        pos = next;
    }
    return {};
}

// A small element keeps its type in the low 16 bits, its data at pos+4, and its successor at
// pos+8. Otherwise next is the end of the data rounded up from begin: begin 8, pos 8 and 5 bytes
// give 8 + (8+8+5-8+7)/8*8 = 24.
Layout::Part Layout::partAt(std::string_view b, std::size_t begin, std::size_t pos) const {
    const std::uint32_t tag = u32(b, pos);
    if (tag >> 16) return {tag & 0xFFFF, pos + 4, tag >> 16, pos + 8};
    const std::size_t bytes = u32(b, pos + 4);
    return {tag, pos + 8, bytes, begin + (pos + 8 + bytes - begin + 7) / 8 * 8};
}

Problem Layout::matrixFits(std::string_view b, std::size_t begin, std::size_t end,
                           int depth) const {
    // The limit bounds the recursion through fits for deeply nested cells and structs.
    if (depth > 100) return damage("it is nested too deeply");
    if (Problem p = fits(b, begin, end, depth)) return p;
    if (begin == end) return {};  // an empty cell has no parts at all
    std::vector<Part> parts;      // flags, size, name, [class name,] field name length, names
    // Six parts suffice, because an object has a class name before its field-name length and
    // names. The loop stops when fewer than 8 bytes remain.
    for (std::size_t pos = begin; pos + 8 <= end && parts.size() < 6; pos = parts.back().next) {
        parts.push_back(partAt(b, begin, pos));
    }
    // The first part must be the flags (type 6 in the table above, uint32) with at least 8 bytes,
    // and the second the size (type 5, int32).
    if (parts.size() < 3 || parts[0].type != 6 || parts[0].bytes < 8 || parts[1].type != 5) {
        return damage();
    }
    const std::uint32_t flags = u32(b, parts[0].data);
    const std::uint32_t kind = flags & 0xFF;
    // elements is the product of the dimensions, kept as a double so a huge product does not wrap.
    // Dims 3 and 4 give 12; no dimensions leave it 1.
    double elements = 1;
    for (std::size_t i = 0; i + 4 <= parts[1].bytes; i += 4) {
        elements *= u32(b, parts[1].data + i);
    }
    if (kind == 5 || kind == 17) return {};  // sparse, opaque: sizes not bound by bytes
    if (kind == 2 || kind == 3) {            // struct, object: a part per element and field
        // An object has a class-name part first, so its field-name length sits one part later.
        const std::size_t at = kind == 3 ? 4 : 3;
        if (parts.size() < at + 2 || parts[at].bytes < 4) return damage();
        const std::uint32_t nameLength = u32(b, parts[at].data);
        // The number of fields is the names part's bytes divided by the length of one name; a zero
        // length gives no fields.
        const std::size_t fields = nameLength ? parts[at + 1].bytes / nameLength : 0;
        // Each field of each element needs at least an 8-byte tag, so 10 elements of 3 fields need
        // 240 bytes in the body.
        if (elements * static_cast<double>(fields) * 8 > static_cast<double>(end - begin)) {
            return damage();
        }
        return {};
    }
    // For the remaining classes, a size claiming more elements than the body has bytes is damage.
    if (elements > static_cast<double>(end - begin)) return damage();
    if (!strict_) return {};
    // Class numbers past the table, and an empty class that claims elements, are reported as an
    // unknown kind rather than as damage.
    if (kind > 17 || (kind == 0 && elements != 0)) {
        return {Problem::UnknownKind, "(class " + std::to_string(kind) + ")"};
    }
    if (kind >= 6 && kind <= 15) {
        // Bit 0x800 of the flags marks complex data, which adds an imaginary part after the real
        // one; both parts 3 and 4 are then checked.
        const bool complex = flags & 0x800;
        for (std::size_t at = 3; at < (complex ? 5u : 4u); ++at) {
            if (Problem p = numbersFit(parts, at, kind, elements)) return p;
        }
    }
    // A char variable with no fourth part is not checked further.
    if (kind == 4 && parts.size() > 3) return charsFit(parts[3], elements);
    return {};
}

Problem Layout::numbersFit(const std::vector<Part>& parts, std::size_t at, std::uint32_t kind,
                           double elements) {
    // A missing data part is accepted only when the variable has no elements.
    if (parts.size() <= at) {
        return elements == 0
                   ? Problem{}
                   : damage("its " + std::string(className(kind)) + " numbers are missing");
    }
    const Part& p = parts[at];
    if (elements == 0 && p.bytes == 0) return {};
    const ElementType t = elementType(p.type);
    // Size 0 covers text, nested, compressed and unknown types; none of them holds numbers.
    if (t.size == 0) {
        return damage("its class is " + std::string(className(kind)) +
                      " but its data are stored as " + t.name);
    }
    // The byte count must equal exactly elements times the width. For example, 6 elements stored
    // as int16 need 12 bytes.
    if (static_cast<double>(p.bytes) != elements * t.size) {
        return damage("it has " + count(elements, "element") + " but " + std::to_string(p.bytes) +
                      " bytes of " + t.name + " data");
    }
    return {};
}

// UTF-8 is checked as a range because its characters take one to four bytes. The other text types
// must hold exactly one code unit per character.
Problem Layout::charsFit(const Part& p, double elements) {
    if (elements == 0 && p.bytes == 0) return {};
    const auto bytes = static_cast<double>(p.bytes);
    switch (p.type) {
        case 16:  // UTF-8: one to four bytes per character
            if (bytes >= elements && bytes <= 4 * elements) return {};
            break;
        // Types 1 and 2 (int8, uint8) take one byte per character.
        case 1:
        case 2:
            if (bytes == elements) return {};
            break;
        // Types 3, 4 and 17 (int16, uint16, UTF-16) take two bytes per character.
        case 3:
        case 4:
        case 17:
            if (bytes == 2 * elements) return {};
            break;
        // Types 5, 6 and 18 (int32, uint32, UTF-32) take four bytes per character.
        case 5:
        case 6:
        case 18:
            if (bytes == 4 * elements) return {};
            break;
        // Any other type, such as double or a nested variable, cannot hold characters.
        default:
            return damage(std::string("its class is char but its data are stored as ") +
                          elementType(p.type).name);
    }
    return damage("it has " + count(elements, "character") + " but " + std::to_string(p.bytes) +
                  " bytes of " + elementType(p.type).name);
}

}  // namespace kelmodex::datafile::detail
