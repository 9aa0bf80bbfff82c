// Text to number, numeric matrix reading and formatted writing. Nothing here
// evaluates text: "1+1", "pi" or "exit" are simply not numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmodex::text {

// A matrix read from text, row-major (row r, column c at data[r * cols + c]).
struct Matrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;
    bool isEmpty() const { return data.empty(); }
    double at(std::size_t r, std::size_t c) const { return data[r * cols + c]; }
    // The values of column c (counting from 0), top to bottom; kelmodex::Error
    // when the matrix has no such column.
    std::vector<double> column(std::size_t c) const;
    bool operator==(const Matrix&) const = default;
};

// One number in decimal notation: optional blanks around it, an optional
// sign, digits with an optional fraction, an optional exponent ("-12.5",
// ".5", "3e2", "1E-3"). Also "Inf", "-Inf", "NaN" in any letter case.
// Anything else gives no value ("", "1,5", "0x1A", "1e", "1 2"). Blanks are
// spaces, tabs, CR and LF. The value is the C library's strtod's in the C
// locale (correctly rounded, however long the text): too large a number reads
// as Inf, too small as 0.
std::optional<double> toNumber(std::string_view text);

// A numeric matrix: rows separated by line breaks (LF or CR-LF, a lone CR as
// well), numbers by any run of blanks, tabs or commas; empty lines are
// ignored, and so is a UTF-8 byte order mark at the start. Ragged rows, or any
// token that is not a number (as toNumber reads it), give the empty matrix,
// and problem (when given) says what and where.
// Why a text is not a numeric matrix: no number at all, a token that is not
// a number, or a row of another length than the first.
struct MatrixProblem {
    enum Kind { None, Empty, NotANumber, RowLength } kind = None;
    std::size_t line = 0;                 // counting from 1, empty lines included
    std::string token;                    // NotANumber: the text, cut to 40 characters and "..."
    std::size_t expected = 0, found = 0;  // RowLength: numbers of the first row, of this one
};
Matrix readMatrix(std::string_view text, MatrixProblem* problem = nullptr);

// A whole number below 1e15 in magnitude as decimal text ("3", "-12", and "0"
// for -0); other numbers with the fewest digits (at most seventeen) that read
// back as the same value, plain for exponents -4 to 14 ("0.25", "0.0001"),
// else in exponent notation ("1e-05", "1.5e+20"). "NaN", "Inf", "-Inf".
std::string numberToText(double value);

// Formatted writing like C's printf in the C locale: the conversions "%d",
// "%i", "%f", "%e", "%g" (and "%E", "%G") with flags "-+ 0", a width and a
// precision ("%0.3f", "%.5f", "%8.2e"); "%%" for a percent sign; the
// two-character escapes "\n", "\t", "\r" and "\\"; anything else is literal
// text. Rounding is printf's (exact binary value, ties to even), so -0.0001
// under "%0.3f" gives "-0.000". Non-finite values are written "NaN", "Inf",
// "-Inf"; a value that is not whole under "%d" is written as under "%e".
// The values are consumed in order; the format is repeated while values
// remain (a matrix is passed column by column), and writing stops where the
// next conversion would need a value, or at the format's end. A format
// without conversions is written once; with no values, the format is written
// up to its first conversion. Any other conversion ("%s", "%x", a lone "%")
// throws kelmodex::Error.
std::string format(std::string_view format, const std::vector<double>& values);

}  // namespace kelmodex::text
