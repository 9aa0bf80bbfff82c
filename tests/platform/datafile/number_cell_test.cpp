// A number cell of a delimited table reads as std::from_chars reads it: the same double, bit for
// bit, on random decimals, and the same refusals of cells that are not finite numbers.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "platform/datafile/delimitedtable.h"

namespace kelmodex::datafile {
namespace {

// Comparing bit patterns rather than doubles makes the check exact and separates 0.0 from -0.0,
// which == treats as equal. memcpy copies the bytes without breaking aliasing rules.
std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(NumberCell, RandomDecimalsReadAsFromCharsReadsThem) {
    // A fresh seed on each run widens coverage, and SCOPED_TRACE prints it on failure so the same
    // strings can be made again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Lengths of 0 to 9 digits on both sides also produce edge strings such as "", "-", "." and
    // "-.", which from_chars refuses and the cell reader must refuse too.
    std::uniform_int_distribution<int> digit(0, 9), length(0, 9), coin(0, 1);
    for (int n = 0; n < 200000; ++n) {
        std::string s = coin(rng) ? "-" : "";
        for (int i = length(rng); i > 0; --i) s += static_cast<char>('0' + digit(rng));
        if (coin(rng)) {
            s += '.';
            for (int i = length(rng); i > 0; --i) s += static_cast<char>('0' + digit(rng));
        }
        double want = 0;
        // A cell counts as valid only when from_chars both succeeds and consumes the whole string,
        // so trailing text such as a second point makes it invalid.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), want);
        const bool valid = ec == std::errc() && end == s.data() + s.size();
        // The generated strings never hold a comma, a plus sign, spaces or quotes, so only the
        // point-decimal form is compared with from_chars here.
        const std::optional<double> got = readNumberCell(s, false);
        // ASSERT stops at the first mismatch, so one failing string is reported instead of
        // thousands.
        ASSERT_EQ(got.has_value(), valid) << "'" << s << "'";
        if (valid) {
            // The bit comparison also requires "-0" and "-0.000" to give minus zero, as from_chars
            // does.
            ASSERT_EQ(bits(*got), bits(want)) << "'" << s << "'";
        }
    }
}

TEST(NumberCell, CellsAroundTheCommonForm) {
    struct Case {
        const char* cell;
        bool decimalComma;
        std::optional<double> want;
    };
    // Some of these forms are ones from_chars refuses but the cell reader accepts: a leading "+",
    // surrounding spaces and surrounding double quotes. Comma decimals hold only when decimalComma
    // is set. "1e400" overflows a double and is refused like "nan" and "inf".
    const Case cases[] = {
        {"12.5", false, 12.5},
        {"-0.004", false, -0.004},
        {"5.", false, 5.0},
        {"-.25", false, -0.25},
        {"+2", false, 2.0},
        {" 7.5 ", false, 7.5},
        {"\"3.25\"", false, 3.25},
        {"1e3", false, 1000.0},
        {"1234567890.1234567", false, 1234567890.1234567},
        {"1,5", true, 1.5},
        {"1,5", false, std::nullopt},
        {"", false, std::nullopt},
        {"-", false, std::nullopt},
        {".", false, std::nullopt},
        {"1.2.3", false, std::nullopt},
        {"12abc", false, std::nullopt},
        {"nan", false, std::nullopt},
        {"inf", false, std::nullopt},
        {"1e400", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.cell + "'");
        const std::optional<double> got = readNumberCell(c.cell, c.decimalComma);
        // ASSERT rather than EXPECT, so *got below is never read from an empty optional.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (c.want) {
            // Plain equality treats -0.0 and 0.0 as the same, so the sign of zero is checked
            // separately below with signbit.
            EXPECT_EQ(*got, *c.want);
        }
    }
    // Minus zero stays minus zero.
    EXPECT_TRUE(std::signbit(*readNumberCell("-0.0", false)));
}

}  // namespace
}  // namespace kelmodex::datafile
