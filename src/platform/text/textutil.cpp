// Text to number, numeric matrix reading and formatted writing, independent of the C locale.
#include "platform/text/textutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include <locale.h>
#include <stdlib.h>

#include "platform/error.h"

namespace kelmodex::text {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// The C library's reader in the C locale, whatever locale the GUI toolkit has set: it rounds
// correctly however long the text is (std::from_chars and hand-made exponent handling both
// give up somewhere on texts of a hundred thousand digits).
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// A number without sign and without blanks: digits, an optional fraction and an optional
// exponent. The shape is checked here because strtod on its own also takes hexadecimal
// numbers, "infinity", "nan(...)" and a bare prefix such as the "1" of "1e".
std::optional<double> readUnsigned(std::string_view s) {
    std::size_t i = 0;
    std::size_t intDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    const std::string copy(s);  // strtod needs the terminating NUL
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// One conversion of a format: "%[flags][width][.precision]letter".
struct Conversion {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool zero = false;   // '0'
    int width = 0;
    int precision = -1;  // -1: the letter's default
    char letter = 'f';
};

// A parsed format: literal text (escapes already resolved) and conversions, in order.
struct Piece {
    bool isConversion = false;
    std::string literal;
    Conversion conversion;
};

constexpr int kMaxWidthOrPrecision = 1000;

[[noreturn]] void badFormat(std::string_view format, std::string_view what) {
    throw Error("The format \"" + std::string(format) + "\" holds " + std::string(what) +
                ", which cannot be written; use %d, %f, %e or %g (with an optional width and "
                "precision, such as %0.3f), %% for a percent sign, or \\n, \\t, \\\\.");
}

std::vector<Piece> parseFormat(std::string_view format) {
    std::vector<Piece> pieces;
    auto literal = [&]() -> std::string& {
        if (pieces.empty() || pieces.back().isConversion) pieces.emplace_back();
        return pieces.back().literal;
    };
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\\' && i + 1 < format.size()) {
            const char e = format[i + 1];
            if (e == 'n') {
                literal() += '\n';
            } else if (e == 't') {
                literal() += '\t';
            } else if (e == 'r') {
                literal() += '\r';
            } else if (e == '\\') {
                literal() += '\\';
            } else {
                literal() += std::string_view(format.substr(i, 2));  // not an escape: kept
            }
            i += 2;
            continue;
        }
        if (c != '%') {
            literal() += c;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            literal() += '%';
            ++i;
            continue;
        }
        Conversion conv;
        for (; i < format.size(); ++i) {
            const char f = format[i];
            if (f == '-') {
                conv.left = true;
            } else if (f == '+') {
                conv.plus = true;
            } else if (f == ' ') {
                conv.space = true;
            } else if (f == '0') {
                conv.zero = true;
            } else {
                break;
            }
        }
        auto number = [&]() {
            int n = 0;
            while (i < format.size() && isDigit(format[i])) {
                n = n * 10 + (format[i++] - '0');
                if (n > kMaxWidthOrPrecision) badFormat(format, "a width or precision above 1000");
            }
            return n;
        };
        conv.width = number();
        if (i < format.size() && format[i] == '.') {
            ++i;
            conv.precision = number();
        }
        if (i >= format.size()) badFormat(format, "a '%' without a conversion letter");
        const char letter = format[i++];
        if (std::string_view("dieEfFgG").find(letter) == std::string_view::npos) {
            badFormat(format, "\"" + std::string(format.substr(start, i - start)) + "\"");
        }
        conv.letter = letter == 'i' ? 'd' : letter;
        Piece piece;
        piece.isConversion = true;
        piece.conversion = conv;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string toChars(double value, std::chars_format how, int precision) {
    // Fixed notation of 1e308 needs 309 digits before the point.
    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, how, precision);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

// One value under one conversion. std::to_chars with a precision rounds exactly like printf
// in the C locale (correctly rounded from the binary value, exact ties to even) but always
// writes '.' as the decimal point, whatever locale the GUI toolkit has set.
std::string formatValue(const Conversion& conv, double value) {
    std::string body;
    bool finite = std::isfinite(value);
    if (!finite) {
        body = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    } else {
        const int precision = conv.precision < 0 ? 6 : conv.precision;
        switch (conv.letter) {
            case 'd':
                if (value == std::trunc(value)) {
                    body = toChars(value == 0 ? 0.0 : value, std::chars_format::fixed, 0);
                } else {
                    // Not a whole number: written in exponent notation, as MATLAB does.
                    body = toChars(value, std::chars_format::scientific, precision);
                }
                break;
            case 'e':
            case 'E':
                body = toChars(value, std::chars_format::scientific, precision);
                break;
            case 'g':
            case 'G':
                body = toChars(value, std::chars_format::general, precision);
                break;
            default:  // 'f', 'F'
                body = toChars(value, std::chars_format::fixed, precision);
                break;
        }
        if (conv.letter == 'E' || conv.letter == 'G') {
            std::replace(body.begin(), body.end(), 'e', 'E');
        }
    }
    if (body.front() != '-') {
        if (conv.plus) {
            body.insert(body.begin(), '+');
        } else if (conv.space) {
            body.insert(body.begin(), ' ');
        }
    }
    const std::size_t width = static_cast<std::size_t>(conv.width);
    if (body.size() < width) {
        const std::size_t pad = width - body.size();
        if (conv.left) {
            body.append(pad, ' ');
        } else if (conv.zero && finite) {
            const std::size_t signs =
                (body.front() == '-' || body.front() == '+' || body.front() == ' ') ? 1 : 0;
            body.insert(signs, pad, '0');
        } else {
            body.insert(0, pad, ' ');
        }
    }
    return body;
}

}  // namespace

std::vector<double> Matrix::column(std::size_t c) const {
    if (c >= cols) {
        throw Error("Column " + std::to_string(c + 1) + " was asked of a numeric matrix with " +
                    std::to_string(cols) + " columns.");
    }
    std::vector<double> values;
    values.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) values.push_back(at(r, c));
    return values;
}

std::optional<double> toNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::optional<double> value;
    if (equalsIgnoreCase(text, "inf")) {
        value = std::numeric_limits<double>::infinity();
    } else if (equalsIgnoreCase(text, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    } else {
        value = readUnsigned(text);
    }
    if (value && negative) *value = -*value;
    return value;
}

Matrix readMatrix(std::string_view text, MatrixProblem* problem) {
    MatrixProblem found;
    auto fail = [&](MatrixProblem p) {
        if (problem) *problem = std::move(p);
        return Matrix{};
    };
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Matrix matrix;
    std::size_t pos = 0;
    std::size_t lineNumber = 0;
    while (pos < text.size()) {
        ++lineNumber;
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // CR-LF is one break; a lone CR or LF is one as well.
        pos = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

        std::size_t count = 0;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isSeparator(line[i])) ++i;
            if (i == line.size()) break;
            std::size_t j = i;
            while (j < line.size() && !isSeparator(line[j])) ++j;
            const std::optional<double> value = toNumber(line.substr(i, j - i));
            if (!value) {
                MatrixProblem p;
                p.kind = MatrixProblem::NotANumber;
                p.line = lineNumber;
                p.token = std::string(line.substr(i, std::min<std::size_t>(j - i, 40)));
                if (j - i > 40) p.token += "...";
                return fail(std::move(p));
            }
            matrix.data.push_back(*value);
            ++count;
            i = j;
        }
        if (count == 0) continue;  // a line of blanks (or separators only)
        if (matrix.rows > 0 && count != matrix.cols) {
            MatrixProblem p;
            p.kind = MatrixProblem::RowLength;
            p.line = lineNumber;
            p.expected = matrix.cols;
            p.found = count;
            return fail(std::move(p));
        }
        matrix.cols = count;
        ++matrix.rows;
    }
    if (matrix.rows == 0) {
        found.kind = MatrixProblem::Empty;
        return fail(std::move(found));
    }
    if (problem) *problem = MatrixProblem{};
    return matrix;
}

std::string numberToText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Also turns -0 into "0".
        return toChars(static_cast<double>(static_cast<std::int64_t>(value)),
                       std::chars_format::fixed, 0);
    }
    // The shortest digits that read back as the same double, at most seventeen.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    if (exponent <= -5 || exponent >= 15) return scientific;  // "1e-05", "1.5e+20"

    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (isDigit(scientific[i])) digits += scientific[i];
    }
    std::string plain = value < 0 ? "-" : "";
    if (exponent < 0) {
        plain += "0.";
        plain.append(static_cast<std::size_t>(-exponent - 1), '0');
        plain += digits;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            plain += digits;
            plain.append(intDigits - digits.size(), '0');
        } else {
            plain += digits.substr(0, intDigits);
            plain += '.';
            plain += digits.substr(intDigits);
        }
    }
    return plain;
}

std::string format(std::string_view format, const std::vector<double>& values) {
    const std::vector<Piece> pieces = parseFormat(format);
    const bool hasConversion =
        std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.isConversion; });
    std::string out;
    if (!hasConversion) {
        for (const Piece& p : pieces) out += p.literal;
        return out;
    }
    // The format is run again while values remain; writing stops where the next conversion
    // would need a value that is not there, or at the end of the format after the last one.
    std::size_t next = 0;
    while (true) {
        for (const Piece& p : pieces) {
            if (!p.isConversion) {
                out += p.literal;
            } else {
                if (next == values.size()) return out;
                out += formatValue(p.conversion, values[next++]);
            }
        }
        if (next == values.size()) return out;
    }
}

}  // namespace kelmodex::text
