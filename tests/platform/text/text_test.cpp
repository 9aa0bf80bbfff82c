// Tests of number reading, numeric matrix reading, number text and formatted writing.
#include "platform/text/textutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kelmodex::text {
namespace {

// Used both for texts that are spelled as infinity and for finite texts whose value overflows a
// double.
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- toNumber

struct Accepted {
    const char* text;
    double value;
};

// The cases show what is accepted: an optional sign, leading zeros, a point with no digits on one
// side, either exponent letter with or without a sign, and surrounding space, tab, CR and LF. An
// out-of-range exponent gives a result instead of a refusal: 1e400 becomes Inf and 1e-400 becomes
// 0.
TEST(ToNumber, AcceptsDecimalNotation) {
    const Accepted cases[] = {
        {"12", 12.0},      {"12.", 12.0},
        {".5", 0.5},       {"1e3", 1000.0},
        {"1E+03", 1000.0}, {"-0.25e-2", -0.0025},
        {"+7", 7.0},       {"-12.5", -12.5},
        {"0.125", 0.125},  {" \t42\r\n", 42.0},
        {"3e2", 300.0},    {"007", 7.0},
        {"Inf", kInf},     {"-inf", -kInf},
        {"+INF", kInf},    {"1e400", kInf},
        {"-1e400", -kInf}, {"1e-400", 0.0},
        {"0.1", 0.1},      {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = toNumber(c.text);
        ASSERT_TRUE(v.has_value());
        // Exact equality is intended: each text must round to the same double that the matching
        // C++ literal gives.
        EXPECT_EQ(*v, c.value);
    }
}

// NaN is accepted in any letter case, with a sign and surrounding blanks. It is checked with isnan
// because NaN never compares equal to itself.
TEST(ToNumber, NanInAnyCase) {
    for (const char* text : {"NaN", "nan", "NAN", " -NaN "}) {
        SCOPED_TRACE(text);
        const std::optional<double> v = toNumber(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(std::isnan(*v));
    }
}

// The cases show the rejects: several numbers on one line, trailing letters, doubled signs, a
// decimal comma, expressions and words. Some of these forms are accepted by std::strtod, such as
// hex "0x1A", "Infinity" and "nan(1)". A vertical tab or form feed next to a number is also
// rejected, although space, tab, CR and LF are allowed.
TEST(ToNumber, RejectsAnythingElse) {
    const char* cases[] = {
        "",       "  ",    "abc",   "1+1", "pi", "exit", "1,5", "0x1A", "1e",    "--1",
        "1 2",    "12abc", "+-1",   "-",   ".",  "e5",   ".e5", "1e+",  "1.2.3", "Infinity",
        "nan(1)", "inf5",  "1e5.5", "1d3", "١",  "1\v",  "\f1", "+ 1",  "1_000", "i",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(toNumber(text).has_value());
    }
}

// Checked with signbit because -0.0 == 0.0, so EXPECT_EQ could not tell the two zeros apart.
TEST(ToNumber, NegativeZeroKeepsItsSign) {
    const std::optional<double> v = toNumber("-0");
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(std::signbit(*v));
}

// Texts of every length agree with the C library, including ones whose digits or exponent
// run far beyond what a double holds.
TEST(ToNumber, AgreesWithStrtodOnLongTexts) {
    // The 1 after "0." and these zeros lands at the 100002nd decimal place, which is 1e-100002.
    // The exponents in the cases offset it: e200000 gives about 1e99998, which overflows, and
    // e100000 gives 1e-2. "1" followed by the zeros is 1e100001, so e-100001 gives exactly 1.
    const std::string zeros(100001, '0');
    // Both uses of 120000 nines lie closer to 1 than to the double just below it, so both round up
    // to exactly 1.
    const std::string nines(120000, '9');
    const std::string cases[] = {
        "0." + zeros + "1e200000",             // about 1e99998: Inf, not 0
        "0." + zeros + "1e100000",             // about 1e-2: a finite value
        "0." + zeros + "1e-5",                 // underflows to 0
        "1" + zeros + "e-100001",              // exactly 1
        "1" + zeros + "e-100300",              // about 1e-300
        "1" + zeros + "e-100400",              // underflows to 0
        "0." + nines,                          // rounds up to 1
        nines + "e-120000",                    // rounds to 1
        "2.4703282292062327e-324",             // the halfway point below the least subnormal
        "2.4703282292062328e-324",             // just above it: the least subnormal
        "1e" + std::string(50000, '0') + "1",  // exponent with many leading zeros: 10
        "1e-" + std::string(400, '9'),         // 0
        "1e+" + std::string(400, '9'),         // Inf
        "4.9406564584124654e-324",
        "1.00000000000000011102230246251565404236316680908203125",  // a tie, to even
        "1.00000000000000011102230246251565404236316680908203126",  // just above the tie
    };
    // std::strtod is the reference, so these texts only check agreement with the C library's
    // rounding, for both signs. Each case is run again with a leading minus.
    for (const std::string& text : cases) {
        // The trace keeps only the first 60 characters plus the length, since some texts run past
        // 100000 characters.
        SCOPED_TRACE(text.substr(0, 60) + " (" + std::to_string(text.size()) + " characters)");
        const std::optional<double> v = toNumber(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, std::strtod(text.c_str(), nullptr));
        const std::optional<double> negative = toNumber("-" + text);
        ASSERT_TRUE(negative.has_value());
        EXPECT_EQ(*negative, std::strtod(("-" + text).c_str(), nullptr));
    }
    // These two checks do not depend on strtod: the first case must overflow to Inf, and the
    // fourth must come out as exactly 1.
    EXPECT_EQ(*toNumber(cases[0]), kInf);
    EXPECT_EQ(*toNumber(cases[3]), 1.0);
}

// -------------------------------------------------------------- readMatrix

Matrix matrix(std::size_t rows, std::size_t cols, std::vector<double> data) {
    // The data is listed row by row, in the order the rows of text are read, as the 2 x 3 cases
    // below show.
    return Matrix{rows, cols, std::move(data)};
}

struct MatrixCase {
    const char* name;
    std::string text;
    Matrix expected;
};

// The separators accepted are blanks, tabs and commas, with or without blanks around the commas,
// plus extra separators at the start or end of a line. Lines may end in LF, CR-LF or a lone CR,
// mixed in one text. Blank lines are skipped, and so is a byte order mark at the very start.
TEST(ReadMatrix, ReadsRowsAndColumns) {
    const Matrix twoByThree = matrix(2, 3, {0.1, 20.5, -30, 0.2, 41, -65.25});
    const MatrixCase cases[] = {
        {"blanks", "0.1 20.5 -30\n0.2 41 -65.25\n", twoByThree},
        {"no final break", "0.1 20.5 -30\n0.2 41 -65.25", twoByThree},
        {"CR-LF", "0.1 20.5 -30\r\n0.2 41 -65.25\r\n", twoByThree},
        {"lone CR", "0.1 20.5 -30\r0.2 41 -65.25\r", twoByThree},
        {"tabs", "0.1\t20.5\t-30\n0.2\t41\t-65.25", twoByThree},
        {"commas", "0.1,20.5,-30\n0.2,41,-65.25", twoByThree},
        {"comma with blanks", "0.1 , 20.5,\t-30\n0.2 ,41 ,  -65.25", twoByThree},
        {"leading and trailing separators", "  0.1 20.5 -30 ,\n\t0.2 41 -65.25\t \n", twoByThree},
        {"empty lines", "\n   \n0.1 20.5 -30\n\t\n\r\n0.2 41 -65.25\n\n", twoByThree},
        {"signs and exponents", "+1e-1 2.05E1 -3e+1\n2e-1 +41. -6525e-2", twoByThree},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "0.1 20.5 -30\n0.2 41 -65.25",
         twoByThree},
        {"single number", "  7 ", matrix(1, 1, {7})},
        {"one column", "1\n2\n3", matrix(3, 1, {1, 2, 3})},
        {"mixed breaks", "1 2\r\n3 4\r5 6\n7 8", matrix(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"Inf and NaN", "Inf -inf", matrix(1, 2, {kInf, -kInf})},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readMatrix(c.text), c.expected);
    }
}

TEST(ReadMatrix, GivesEmptyForWhatIsNotAMatrix) {
    // Reading is all or nothing: one bad line, a row of a different length or a header line gives
    // an empty 0 x 0 matrix, not the rows that did read. The NUL case builds its string with an
    // explicit length of 8 so that the embedded NUL stays in the text.
    const MatrixCase cases[] = {
        {"empty", "", {}},
        {"blank lines only", " \n\t\r\n", {}},
        {"byte order mark only", "\xEF\xBB\xBF", {}},
        {"ragged rows", "1 2 3\n4 5\n", {}},
        {"longer later row", "1 2\n4 5 6\n", {}},
        {"expression", "1+1 2 3\n4 5 6", {}},
        {"word", "1 2 3\n4 five 6", {}},
        {"decimal comma inside a number", "1 2;5 3", {}},
        {"header line", "velocity comp reb\n1 2 3", {}},
        {"byte order mark not at start",
         "1 2\n\xEF\xBB\xBF"
         "3 4",
         {}},
        {"NUL byte", std::string("1 2\n3\0 4", 8), {}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix m = readMatrix(c.text);
        EXPECT_TRUE(m.isEmpty());
        EXPECT_EQ(m.rows, 0u);
        EXPECT_EQ(m.cols, 0u);
    }
}

TEST(ReadMatrix, SaysWhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        std::string text;
        MatrixProblem::Kind kind;
        std::size_t line;
        std::string token;
        std::size_t expected, found;
    };
    const Case cases[] = {
        {"empty", "", MatrixProblem::Empty, 0, "", 0, 0},
        {"blank lines", "\n \n", MatrixProblem::Empty, 0, "", 0, 0},
        {"word on line 3", "1 2 3\n\n4 five 6", MatrixProblem::NotANumber, 3, "five", 0, 0},
        {"short row", "1 2 3\r\n4 5\r\n", MatrixProblem::RowLength, 2, "", 3, 2},
        {"long token cut", "1 " + std::string(50, 'x'), MatrixProblem::NotANumber, 1,
         std::string(40, 'x') + "...", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixProblem p;
        // The kind is set to None before the call, so every expected kind must have been written
        // by readMatrix.
        p.kind = MatrixProblem::None;
        EXPECT_TRUE(readMatrix(c.text, &p).isEmpty());
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.token, c.token);
        EXPECT_EQ(p.expected, c.expected);
        EXPECT_EQ(p.found, c.found);
    }
    // A successful read sets the kind to None, even when it held Empty before.
    MatrixProblem ok;
    ok.kind = MatrixProblem::Empty;
    EXPECT_EQ(readMatrix("1 2\n3 4", &ok).rows, 2u);
    EXPECT_EQ(ok.kind, MatrixProblem::None);
}

// A NaN token counts as a column and is stored as a NaN value.
TEST(ReadMatrix, NanTokenIsAValue) {
    const Matrix m = readMatrix("1 NaN 3");
    ASSERT_EQ(m.cols, 3u);
    EXPECT_TRUE(std::isnan(m.at(0, 1)));
}

// column(i) returns one column from top to bottom. Asking for column 3 of a three-column matrix
// throws Error.
TEST(ReadMatrix, ColumnsOfAnImportFile) {
    const Matrix m = readMatrix("0.000\t0.00000\t0.00000\n0.005\t31.25000\t-40.50000\n");
    EXPECT_EQ(m.column(0), (std::vector<double>{0.0, 0.005}));
    EXPECT_EQ(m.column(2), (std::vector<double>{0.0, -40.5}));
    EXPECT_THROW(m.column(3), Error);
}

// ------------------------------------------------------------ numberToText

struct TextCase {
    double value;
    const char* text;
};

// The cases show the rules. Whole numbers are written without a point up to 15 digits, and 1e15
// switches to exponent form. Fractions get as few digits as still read back: 0.1 gives "0.1", but
// 0.1+0.2 needs 17 significant digits. Values below 1e-4 use an exponent with at least two digits,
// and -0 is written "0". NaN and Inf are spelled the way toNumber reads them.
TEST(NumberToText, WritesWhatAUserWouldType) {
    const TextCase cases[] = {
        {3, "3"},
        {-12, "-12"},
        {0, "0"},
        {-0.0, "0"},
        {14, "14"},
        {999999999999999, "999999999999999"},
        {-123456789012345, "-123456789012345"},
        {0.254, "0.254"},
        {0.25, "0.25"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {0.1 + 0.2, "0.30000000000000004"},
        {39.37007874015748, "39.37007874015748"},
        {4.45374, "4.45374"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {-2.5e-07, "-2.5e-07"},
        {123456.789, "123456.789"},
        {1e15, "1e+15"},
        {1.5e20, "1.5e+20"},
        {std::nan(""), "NaN"},
        {kInf, "Inf"},
        {-kInf, "-Inf"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToText(c.value), c.text);
    }
}

// The round trip through toNumber must give the identical double, including the smallest subnormal
// and the largest finite double.
TEST(NumberToText, ReadsBackAsTheSameValue) {
    for (double v : {0.254, 1.0 / 7.0, -3.0e-300, 5e-324, 1.7976931348623157e308, 12345.678901234,
                     0.000123456789, 99999999999999.98}) {
        SCOPED_TRACE(v);
        const std::optional<double> back = toNumber(numberToText(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
    }
}

// ------------------------------------------------------------------ format

TEST(Format, ExportTableColumnByColumn) {
    const std::vector<double> velocity = {0,     0.005, 0.01, 0.015, 0.02, 0.025, 0.03,
                                          0.035, 0.04,  0.05, 0.06,  0.07, 0.08,  0.09,
                                          0.1,   0.125, 0.15, 0.175, 0.2,  0.25};
    const std::vector<double> comp = {31.4159265,   452.5475218,  1952.8034191, 217.30886,
                                      1607.6460129, 1097.0667507, 173.9967743,  1522.3071996,
                                      112.4869753,  1300.937051,  209.5662707,  272.13904,
                                      1273.5575674, 2480.556374,  371.4058834,  669.7168938,
                                      1882.2996672, 2843.1268274, 1731.3088459, 1190.041424};
    const std::vector<double> reb = {-4e-06,        -139.7480419, -2575.4053771, -868.827859,
                                     -432.7652501,  -353.3767142, -925.4454723,  -2448.3790774,
                                     -542.1791398,  -1744.800491, -1916.7404068, -1117.1926282,
                                     -1643.2333971, -188.3669249, -178.8035099,  -617.8761385,
                                     -2041.1999195, -1282.776917, -942.4415111,  -1756.6855905};
    // A 3 x 20 matrix (rows velocity, comp, reb) passed column by column.
    std::vector<double> columnMajor;
    // Pushes each row's velocity, comp and reb in turn, so the 60 values reach format in the order
    // its three conversions use them.
    for (std::size_t i = 0; i < velocity.size(); ++i) {
        columnMajor.insert(columnMajor.end(), {velocity[i], comp[i], reb[i]});
    }
    const std::string expected =
        "0.000\t31.41593\t-0.00000\n"
        "0.005\t452.54752\t-139.74804\n"
        "0.010\t1952.80342\t-2575.40538\n"
        "0.015\t217.30886\t-868.82786\n"
        "0.020\t1607.64601\t-432.76525\n"
        "0.025\t1097.06675\t-353.37671\n"
        "0.030\t173.99677\t-925.44547\n"
        "0.035\t1522.30720\t-2448.37908\n"
        "0.040\t112.48698\t-542.17914\n"
        "0.050\t1300.93705\t-1744.80049\n"
        "0.060\t209.56627\t-1916.74041\n"
        "0.070\t272.13904\t-1117.19263\n"
        "0.080\t1273.55757\t-1643.23340\n"
        "0.090\t2480.55637\t-188.36692\n"
        "0.100\t371.40588\t-178.80351\n"
        "0.125\t669.71689\t-617.87614\n"
        "0.150\t1882.29967\t-2041.19992\n"
        "0.175\t2843.12683\t-1282.77692\n"
        "0.200\t1731.30885\t-942.44151\n"
        "0.250\t1190.04142\t-1756.68559\n";
    // The backslash-t and backslash-n here are two-character escapes that format turns into a tab
    // and a newline. Each pass of the format uses three values, so the 60 values give 20 lines.
    // The first reb value, -4e-06, prints as "-0.00000" and keeps its sign.
    EXPECT_EQ(format("%0.3f\\t%0.5f\\t%0.5f\\n", columnMajor), expected);
}

struct FormatCase {
    const char* format;
    std::vector<double> values;
    const char* expected;
};

// The format is repeated while values remain. Output stops at the first conversion that has no
// value, after writing the literal text before it. For "[%d %d]\n" with 1, 2, 3, the second pass
// writes "[3 " and then stops. A format with no conversion is written once. "%%" gives a percent
// sign, a doubled backslash gives one backslash, and an unknown escape is kept as written.
TEST(Format, RecyclesAndStopsLikeFprintf) {
    const FormatCase cases[] = {
        {"\\n", {}, "\n"},
        {"\\n   ", {1, 2}, "\n   "},  // no conversion: once, values ignored
        {"plain text", {}, "plain text"},
        {"100%% sure\\n", {}, "100% sure\n"},
        {"a\\\\b\\tc", {}, "a\\b\tc"},
        {"v=%d;", {}, "v="},  // no values: up to the first conversion
        {"%d,", {1, 2, 3}, "1,2,3,"},
        {"[%d %d]\\n", {1, 2, 3}, "[1 2]\n[3 "},  // stops where the next value is missing
        {"%d %d\\n", {1, 2, 3, 4}, "1 2\n3 4\n"},
        {"x%dy", {5}, "x5y"},
        {"%d%%", {50}, "50%"},
        {"\\q%d", {1}, "\\q1"},  // not an escape: kept as written
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format(c.format, c.values), c.expected);
    }
}

TEST(Format, ConversionsRoundLikePrintf) {
    const FormatCase cases[] = {
        {"%0.3f", {0.0005}, "0.001"},  // the double lies just above the half
        {"%0.3f", {1.0005}, "1.000"},  // and here just below it
        {"%.2f", {0.125}, "0.12"},     // exact tie: to even
        {"%.2f", {0.375}, "0.38"},
        {"%.0f", {2.5}, "2"},
        {"%0.3f", {-0.0001}, "-0.000"},  // printf keeps the sign
        {"%0.5f", {1e20}, "100000000000000000000.00000"},
        {"%f", {3.14159265}, "3.141593"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {1e-05}, "1e-05"},
        {"%g", {123456789}, "1.23457e+08"},
        {"%.3e", {-1234.5}, "-1.234e+03"},
        {"%G", {1e-10}, "1E-10"},
        {"%d", {-0.0}, "0"},
        {"%d", {1e15}, "1000000000000000"},
        {"%d", {1.5}, "1.500000e+00"},
        {"%8.3f|%-8.3f|%08.3f|%+.1f|% d",
         {3.14159, 3.14159, -3.14159, 2, 7},
         "   3.142|3.142   |-003.142|+2.0| 7"},
        {"%0.3f %d %5.1f", {std::nan(""), -kInf, kInf}, "NaN -Inf   Inf"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format(c.format, c.values), c.expected);
    }
}

// Each of these makes format throw Error: a string or hex conversion, a lone trailing %, a width
// with no conversion letter, an unknown letter, a * width, and an oversized precision.
TEST(Format, UnsupportedConversionsAreErrors) {
    for (const char* f : {"%s", "%x", "abc %", "%5", "%.3q", "%*d", "%.2000f"}) {
        SCOPED_TRACE(f);
        EXPECT_THROW(format(f, {1.0}), Error);
    }
}

// The GUI toolkit sets the process locale from the environment; a comma locale must not
// change how numbers are read or written. The German locale is generated by
// scripts/install-deps.sh; without it this test fails rather than pass unchecked.
TEST(Locale, CommaLocaleChangesNothing) {
    // setlocale returns storage that a later call may overwrite, so the name is copied into a
    // std::string. The destructor puts the copy back even when an ASSERT returns early, so later
    // tests run in the original locale.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    struct Restore {
        std::string saved;
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore{previous ? previous : "C"};
    const char* german = nullptr;
    // Several spellings are tried because locale names differ between systems.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name)) {
            german = name;
            break;
        }
    }
    ASSERT_NE(german, nullptr) << "no German locale: generate de_DE.UTF-8 (scripts/install-deps.sh "
                                  "does, with locale-gen)";
    // The locale really writes decimal commas: otherwise the checks below prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << german;

    // With commas in effect for the C library, formatting, number text and reading still use a
    // point, and "0,5" is still rejected.
    EXPECT_EQ(format("%0.3f", {0.25}), "0.250");
    EXPECT_EQ(format("%g", {1234.5}), "1234.5");
    EXPECT_EQ(numberToText(0.254), "0.254");
    EXPECT_EQ(numberToText(-1500.75), "-1500.75");
    EXPECT_EQ(toNumber("0.5"), 0.5);
    EXPECT_EQ(toNumber("1e-3"), 0.001);
    EXPECT_FALSE(toNumber("0,5").has_value());
}

}  // namespace
}  // namespace kelmodex::text
