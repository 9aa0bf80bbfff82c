// Conversions between matio variables and Values, text encodings included.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/datafile/matfile_internal.h"
#include "platform/error.h"

namespace kelmodex::datafile::detail {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- text codec

void appendUtf8(std::string& out, char32_t cp) {
    // Code points past U+10FFFF and lone surrogates become U+FFFD, so what is appended is a valid
    // UTF-8 sequence.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // extra is the number of continuation bytes; the lead byte takes the highest bits. For
    // example, U+00E9 has extra 1 and gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    const int extra = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
    static const unsigned char kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[extra] | (cp >> (6 * extra)));
    for (int k = extra - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
}

// Checks each lead byte's range and that the expected number of 10xxxxxx continuation bytes follow
// it. Leads 0xC0, 0xC1 and those above 0xF4 are refused, as is a sequence cut off at the end.
bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const std::size_t len = c < 0x80                ? 1
                                : c >= 0xC2 && c < 0xE0 ? 2
                                : c >= 0xE0 && c < 0xF0 ? 3
                                : c >= 0xF0 && c < 0xF5 ? 4
                                                        : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

// Texts are UTF-8; bytes that are not (Latin-1 of an old file) count one character each.
std::string asUtf8(std::string_view s) {
    // Valid UTF-8 is kept as is. Otherwise each byte is taken as its own code point, so 0xE9
    // becomes C3 A9.
    if (isUtf8(s)) return std::string(s);
    std::string out;
    for (unsigned char c : s) appendUtf8(out, c);
    return out;
}

std::size_t countUtf8Chars(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not continuation bytes, which for UTF-8 is the number of code
    // points. "é!" is 3 bytes but 2 characters.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// 16-bit code units (MATLAB's own text) with surrogate pairs, or 32-bit code points.
std::string unitsToUtf8(const std::u32string& units, bool utf16) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. A surrogate without its partner reaches appendUtf8 and becomes
        // U+FFFD.
        if (utf16 && u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        appendUtf8(out, u);
    }
    return out;
}

// ------------------------------------------------------------------- reading

class Reader {
  public:
    // Keeps only a reference to the path, used in error messages; each Reader lives for a single
    // fromMatVar call.
    explicit Reader(const fs::path& file) : file_(file) {}

    // Dispatches on matio's class. Every branch either returns a Value or throws through fail,
    // which is [[noreturn]], so no case falls through into the next.
    Value convert(matvar_t* v, const std::string& path) const {
        switch (v->class_type) {
            case MAT_C_EMPTY:
                return Value{};
            case MAT_C_DOUBLE:
            case MAT_C_SINGLE:
            case MAT_C_INT8:
            case MAT_C_UINT8:
            case MAT_C_INT16:
            case MAT_C_UINT16:
            case MAT_C_INT32:
            case MAT_C_UINT32:
            case MAT_C_INT64:
            case MAT_C_UINT64:
                return numbers(v, path);
            case MAT_C_CHAR:
                return chars(v, path);
            case MAT_C_STRUCT:
                return structs(v, path);
            case MAT_C_CELL:
                return cells(v, path);
            case MAT_C_SPARSE:
                fail(path, "it is a sparse matrix, which is not supported");
            case MAT_C_FUNCTION:
                fail(path, "it is a function handle, which is not supported");
            case MAT_C_OBJECT:
            case MAT_C_OPAQUE:
                fail(path, "it is an object of a class, which is not supported");
        }
        // A class number outside the enumeration ends up here.
        fail(path, "it is of an unknown kind (class " + std::to_string(int(v->class_type)) + ")");
    }

  private:
    [[noreturn]] void fail(const std::string& path, const std::string& why) const {
        throw Error("Cannot read variable '" + path + "' of data file " + quoted(file_) + ": " +
                    why);
    }

    // Rank 1 reads as a column, and a missing dims array as 0 x 0. Dimensions past the second must
    // each be 1, so 3 x 4 x 1 reads as 3 x 4 and 3 x 4 x 2 fails. The product is bounded by
    // SIZE_MAX/16, so multiplying it by a width of up to 16 bytes cannot overflow.
    std::pair<std::size_t, std::size_t> shape(const matvar_t* v, const std::string& path) const {
        if (v->rank < 1 || v->dims == nullptr) return {0, 0};
        if (v->rank == 1) return {v->dims[0], 1};
        std::string dims = std::to_string(v->dims[0]);
        bool flat = true;
        for (int d = 1; d < v->rank; ++d) {
            dims += " x " + std::to_string(v->dims[d]);
            if (d >= 2 && v->dims[d] != 1) flat = false;
        }
        if (!flat) fail(path, "it has " + dims + " elements; only two dimensions are supported");
        if (v->dims[0] != 0 && v->dims[1] > (SIZE_MAX / 16) / v->dims[0]) {
            fail(path, "its size (" + dims + ") is damaged");
        }
        return {v->dims[0], v->dims[1]};
    }

    void needData(const matvar_t* v, std::size_t bytes, const std::string& path) const {
        // Zero bytes need no data. Otherwise matio must hold data of at least the bytes the shape
        // implies, so the copies below stay within what it loaded.
        if (bytes > 0 && (v->data == nullptr || v->nbytes < bytes)) {
            fail(path, "its data could not be read" + matioReason());
        }
    }

    template <class T>
    static void copyNumbers(const void* data, std::vector<double>& out) {
        // Needs out already sized to rows*cols, and data holding that many values of T, as
        // numbers() checks through needData.
        const T* p = static_cast<const T*>(data);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<double>(p[i]);
    }

    Value numbers(const matvar_t* v, const std::string& path) const {
        if (v->isComplex) fail(path, "complex numbers are not supported");
        auto [rows, cols] = shape(v, path);
        // Mat_SizeOf gives 0 for a type without a fixed width; this is checked before the width
        // multiplies into the byte count.
        if (Mat_SizeOf(v->data_type) == 0) {
            fail(path, "its numbers are stored as an unknown type (" +
                           std::to_string(int(v->data_type)) + ")");
        }
        needData(v, rows * cols * Mat_SizeOf(v->data_type), path);  // before trusting the size
        NumberMatrix m{rows, cols, std::vector<double>(rows * cols)};
        // An empty matrix needs no data, so v->data may be null here.
        if (m.data.empty()) return Value(std::move(m));
        switch (v->data_type) {
            case MAT_T_DOUBLE:
                copyNumbers<double>(v->data, m.data);
                break;
            case MAT_T_SINGLE:
                copyNumbers<float>(v->data, m.data);
                break;
            case MAT_T_INT8:
                copyNumbers<std::int8_t>(v->data, m.data);
                break;
            case MAT_T_UINT8:
                copyNumbers<std::uint8_t>(v->data, m.data);
                break;
            case MAT_T_INT16:
                copyNumbers<std::int16_t>(v->data, m.data);
                break;
            case MAT_T_UINT16:
                copyNumbers<std::uint16_t>(v->data, m.data);
                break;
            case MAT_T_INT32:
                copyNumbers<std::int32_t>(v->data, m.data);
                break;
            case MAT_T_UINT32:
                copyNumbers<std::uint32_t>(v->data, m.data);
                break;
            case MAT_T_INT64:
                copyNumbers<std::int64_t>(v->data, m.data);
                break;
            case MAT_T_UINT64:
                copyNumbers<std::uint64_t>(v->data, m.data);
                break;
            // Any other type with a nonzero width fails here.
            default:
                fail(path, "its numbers are stored as type " + std::to_string(int(v->data_type)));
        }
        return Value(std::move(m));
    }

    // One row of characters is a Text. A char matrix of several rows (a list
    // of names padded with blanks) becomes a column of Texts, one per row,
    // without the padding blanks.
    Value chars(const matvar_t* v, const std::string& path) const {
        auto [rows, cols] = shape(v, path);
        const std::size_t n = rows * cols;
        // Any zero dimension gives an empty text, even for a matrix with several rows.
        if (n == 0) return Value::text("");
        // A one-row UTF-8 text is checked below by its byte count, which can differ from its
        // character count.
        if (rows > 1 || v->data_type != MAT_T_UTF8) needData(v, n * v->data_size, path);
        std::vector<std::string> lines(rows);
        if (v->data_size == 1) {
            const char* bytes = static_cast<const char*>(v->data);
            if (rows == 1 && v->data_type == MAT_T_UTF8) {
                needData(v, v->nbytes, path);  // UTF-8: the length is in bytes
                lines[0] = asUtf8({bytes, v->nbytes});
            } else if (v->nbytes == n) {
                needData(v, n, path);
                for (std::size_t r = 0; r < rows; ++r) {
                    std::string line(cols, ' ');
                    for (std::size_t c = 0; c < cols; ++c) line[c] = bytes[c * rows + r];
                    lines[r] = asUtf8(line);
                }
            } else {
                // Several rows of UTF-8 cannot be split by position once byte and character counts
                // differ.
                fail(path, "a text of several rows with non-ASCII characters is not supported");
            }
        } else if (v->data_size == 2 || v->data_size == 4) {
            // 16-bit units are decoded with surrogate pairs and 32-bit units as code points, again
            // column-major.
            needData(v, n * v->data_size, path);
            for (std::size_t r = 0; r < rows; ++r) {
                std::u32string units(cols, 0);
                for (std::size_t c = 0; c < cols; ++c) {
                    const std::size_t i = c * rows + r;
                    units[c] = v->data_size == 2 ? static_cast<const std::uint16_t*>(v->data)[i]
                                                 : static_cast<const std::uint32_t*>(v->data)[i];
                }
                lines[r] = unitsToUtf8(units, v->data_size == 2);
            }
        } else {
            fail(path, "its characters are stored in an unknown way");
        }
        if (rows == 1) return Value::text(std::move(lines[0]));
        // Several rows become a rows x 1 cell table of texts.
        CellTable table{rows, 1, {}};
        for (auto& line : lines) {
            // Trailing blanks and NULs are cut. An all-blank row becomes empty, because
            // find_last_not_of gives npos and npos + 1 wraps to 0.
            line.erase(line.find_last_not_of(std::string(" \0", 2)) + 1);
            table.cells.push_back(Value::text(std::move(line)));
        }
        return Value(std::move(table));
    }

    Value structs(matvar_t* v, const std::string& path) const {
        auto [rows, cols] = shape(v, path);
        const std::size_t n = rows * cols;
        const unsigned nf = Mat_VarGetNumberOfFields(v);
        // With no fields there is no data to bound the element count by, so a count over a million
        // is taken as damage.
        if (nf == 0 && n > 1000000) fail(path, "its size is damaged");  // no data to check it by
        char* const* names = Mat_VarGetStructFieldnames(v);
        StructArray s{rows, cols, {}, {}};
        // A null field name is kept as an empty string, so fieldNames stays aligned with the field
        // indexes.
        for (unsigned f = 0; f < nf; ++f) s.fieldNames.emplace_back(names[f] ? names[f] : "");
        // The data are n*nf field pointers laid out element by element: field f of element i is at
        // i*nf + f.
        needData(v, n * nf * sizeof(matvar_t*), path);
        auto** fields = static_cast<matvar_t**>(v->data);
        for (std::size_t i = 0; i < n; ++i) {
            // Elements get their one-based linear index, as in path(3), only when there is more
            // than one.
            const std::string element = n > 1 ? path + "(" + std::to_string(i + 1) + ")" : path;
            std::vector<Value> values;
            for (unsigned f = 0; f < nf; ++f) {
                matvar_t* field = fields[i * nf + f];
                // A null field pointer is read as an empty Value.
                values.push_back(field ? convert(field, element + "." + s.fieldNames[f]) : Value{});
            }
            s.elements.push_back(std::move(values));
        }
        return Value(std::move(s));
    }

    // Cell labels are the one-based row and column of the column-major index: with 2 rows, index 3
    // is {2,2}.
    Value cells(matvar_t* v, const std::string& path) const {
        auto [rows, cols] = shape(v, path);
        CellTable t{rows, cols, {}};
        needData(v, rows * cols * sizeof(matvar_t*), path);
        auto** items = static_cast<matvar_t**>(v->data);
        for (std::size_t i = 0; i < rows * cols; ++i) {
            const std::string at = path + "{" + std::to_string(i % rows + 1) + "," +
                                   std::to_string(i / rows + 1) + "}";
            t.cells.push_back(items[i] ? convert(items[i], at) : Value{});
        }
        return Value(std::move(t));
    }

    const fs::path& file_;
};

// ------------------------------------------------------------------- writing

class Writer {
  public:
    explicit Writer(const fs::path& file) : file_(file) {}

    // name is null for cells and struct fields: the format stores no names with them.
    VarPtr make(const char* name, const Value& value, const std::string& path) const {
        VarPtr v;
        if (value.isNumbers()) {
            const NumberMatrix& m = value.numbers();
            // The data must match the shape before matio is given rows*cols doubles to read.
            if (m.data.size() != m.rows * m.cols) {
                fail(path, "its matrix is " + std::to_string(m.rows) + " x " +
                               std::to_string(m.cols) + " but holds " +
                               std::to_string(m.data.size()) + " numbers");
            }
            std::size_t dims[2] = {m.rows, m.cols};
            // An empty matrix passes a null data pointer.
            void* data = m.data.empty() ? nullptr : const_cast<double*>(m.data.data());
            v.reset(Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, data, 0));
        } else if (value.isText()) {
            // UTF-8 with the size given in characters (matio counts the bytes).
            const std::string text = asUtf8(value.text());
            const std::size_t chars = countUtf8Chars(text);
            // The size is 1 x characters, or 0 x 0 when empty. "héllo" is 6 bytes but 5
            // characters, so its size is 1 x 5.
            std::size_t dims[2] = {chars ? 1u : 0u, chars};
            void* data = chars ? const_cast<char*>(text.data()) : nullptr;
            v.reset(Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UTF8, 2, dims, data, 0));
            // Compares matio's byte count with the UTF-8 length and fails on any mismatch rather
            // than write a different text.
            if (v && v->nbytes != text.size()) fail(path, "its text could not be encoded");
        } else if (value.isStruct()) {
            v = makeStruct(name, value.structs(), path);
        } else {
            v = makeCells(name, value.cells(), path);
        }
        // Each branch that gets a null variable from matio ends here, with matio's reason
        // appended.
        if (!v) fail(path, "matio could not hold it" + matioReason());
        return v;
    }

  private:
    [[noreturn]] void fail(const std::string& path, const std::string& why) const {
        throw Error("Cannot write variable '" + path + "' to data file " + quoted(file_) + ": " +
                    why);
    }

    VarPtr makeStruct(const char* name, const StructArray& s, const std::string& path) const {
        const std::size_t nf = s.fieldNames.size();
        std::vector<const char*> fields;
        for (const auto& f : s.fieldNames) {
            // Each name must be valid and appear once; a duplicate fails at its first occurrence.
            if (!isValidName(f)) fail(path, "field name '" + f + "' is not valid: " + kNameRule);
            if (std::count(s.fieldNames.begin(), s.fieldNames.end(), f) > 1) {
                fail(path, "field '" + f + "' appears twice");
            }
            fields.push_back(f.c_str());
        }
        const std::size_t n = s.rows * s.cols;
        if (s.elements.size() != n) {
            fail(path, "the struct array is " + std::to_string(s.rows) + " x " +
                           std::to_string(s.cols) + " but has " +
                           std::to_string(s.elements.size()) + " elements");
        }
        std::size_t dims[2] = {s.rows, s.cols};
        // A struct with no fields passes a null name list.
        VarPtr v(Mat_VarCreateStruct(name, 2, dims, nf ? fields.data() : nullptr,
                                     static_cast<unsigned>(nf)));
        if (!v) fail(path, "matio could not hold it" + matioReason());
        for (std::size_t i = 0; i < n; ++i) {
            const std::string element = n > 1 ? path + "(" + std::to_string(i + 1) + ")" : path;
            // Each element must hold exactly one Value per field, in fieldNames order.
            if (s.elements[i].size() != nf) {
                fail(element, "it has " + std::to_string(s.elements[i].size()) +
                                  " fields instead of " + std::to_string(nf));
            }
            for (std::size_t f = 0; f < nf; ++f) {
                VarPtr child = make(nullptr, s.elements[i][f], element + "." + s.fieldNames[f]);
                // The struct takes ownership of child. matio hands back the field it replaced,
                // which is freed.
                Mat_VarFree(Mat_VarSetStructFieldByIndex(v.get(), f, i, child.release()));
            }
        }
        return v;
    }

    VarPtr makeCells(const char* name, const CellTable& t, const std::string& path) const {
        if (t.cells.size() != t.rows * t.cols) {
            fail(path, "the cell table is " + std::to_string(t.rows) + " x " +
                           std::to_string(t.cols) + " but has " + std::to_string(t.cells.size()) +
                           " cells");
        }
        std::size_t dims[2] = {t.rows, t.cols};
        // The cell variable is created without data, and each cell is set afterwards.
        VarPtr v(Mat_VarCreate(name, MAT_C_CELL, MAT_T_CELL, 2, dims, nullptr, 0));
        if (!v) fail(path, "matio could not hold it" + matioReason());
        for (std::size_t i = 0; i < t.cells.size(); ++i) {
            const std::string at = path + "{" + std::to_string(i % t.rows + 1) + "," +
                                   std::to_string(i / t.rows + 1) + "}";
            VarPtr child = make(nullptr, t.cells[i], at);
            // As in makeStruct: the cell takes ownership of child, and the cell it replaced is
            // freed.
            Mat_VarFree(Mat_VarSetCell(v.get(), static_cast<int>(i), child.release()));
        }
        return v;
    }

    const fs::path& file_;
};

}  // namespace

// A Reader is built per call only to carry the file name into its error messages.
Value fromMatVar(matvar_t* v, const std::string& path, const fs::path& file) {
    return Reader(file).convert(v, path);
}

VarPtr toMatVar(const char* name, const Value& value, const std::string& path,
                const fs::path& file) {
    // A Writer is built per call only to carry the file name into its error messages.
    return Writer(file).make(name, value, path);
}

}  // namespace kelmodex::datafile::detail
