// The element layout of Level 5 MAT-files, checked from bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelmodex::datafile::detail {

// What is wrong with a variable, or nothing.
struct Problem {
    enum Kind { None, Damaged, UnknownKind } kind = None;
    std::string detail;
    explicit operator bool() const { return kind != None; }
};

inline Problem damage(std::string detail = {}) {
    return {Problem::Damaged, std::move(detail)};
}

// The element layout of a Level 5 file: tags of (type, byte count), data
// padded to 8 bytes; a variable (miMATRIX) is made of such elements in turn,
// a compressed variable (miCOMPRESSED) is one zlib-packed miMATRIX.
class Layout {
  public:
    // strict: also check each data element's type against its variable's class,
    // for a variable that will be read (matio reads a mismatch as garbage).
    Layout(bool little, bool strict) : little_(little), strict_(strict) {}

    std::uint32_t u32(std::string_view b, std::size_t at) const {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            v = v << 8 | static_cast<unsigned char>(b[at + (little_ ? 3 - k : k)]);
        }
        return v;
    }

    // A whole variable element m (tag and body).
    Problem checkVariable(std::string_view m) const {
        if (m.size() < 8 || u32(m, 0) != 14 || 8 + std::size_t(u32(m, 4)) > m.size()) {
            return damage();
        }
        return matrixFits(m, 8, 8 + u32(m, 4), 0);
    }

    // The name of a variable element (its third part), as far as its bytes go.
    std::string nameOf(std::string_view m) const;

  private:
    // Whether the elements in [begin, end) of b fit inside it, nested variables too.
    Problem fits(std::string_view b, std::size_t begin, std::size_t end, int depth) const;

    struct Part {
        std::uint32_t type;
        std::size_t data, bytes, next;
    };

    // The part at pos of an element whose body starts at begin (fits() has checked it).
    Part partAt(std::string_view b, std::size_t begin, std::size_t pos) const;

    // A variable's body in [begin, end): its parts fit, and its size claims no
    // more elements than it has bytes, for matio allocates what the size says.
    Problem matrixFits(std::string_view b, std::size_t begin, std::size_t end, int depth) const;

    // Part at of a numeric variable holds exactly its elements, as numbers.
    static Problem numbersFit(const std::vector<Part>& parts, std::size_t at, std::uint32_t kind,
                              double elements);

    // The characters of a char variable: a text type, or whole code units.
    static Problem charsFit(const Part& p, double elements);

    bool little_;
    bool strict_;
};

}  // namespace kelmodex::datafile::detail
