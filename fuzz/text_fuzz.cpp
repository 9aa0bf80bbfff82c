// libFuzzer target for the text utilities: number and matrix reading, number text, formatting.
// Built by scripts/fuzz.sh (KELMODEX_BUILD_FUZZ=ON with clang).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace {

using kelmodex::fuzz::check;

bool sameValue(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Whatever toNumber accepts, the C library reads the same way (the fuzzer runs in the C locale;
// strtod accepts more, such as hex, so only this direction holds).
void checkNumber(std::string_view text) {
    const std::optional<double> value = kelmodex::text::toNumber(text);
    if (!value) return;
    const std::string copy(text);
    char* end = nullptr;
    const double reference = std::strtod(copy.c_str(), &end);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    check(*end == '\0', "strtod reads all of an accepted number");
    check(sameValue(*value, reference), "toNumber equals strtod");
    const std::optional<double> back =
        kelmodex::text::toNumber(kelmodex::text::numberToText(*value));
    check(back && sameValue(*back, *value == 0 ? 0.0 : *value), "numberToText reads back");
}

void checkMatrix(std::string_view text) {
    const kelmodex::text::Matrix m = kelmodex::text::readMatrix(text);
    check(m.data.size() == m.rows * m.cols, "matrix size");
    check(m.isEmpty() == (m.rows == 0), "empty matrix has no rows");
}

// Doubles taken from the raw bytes, written one per line, read back unchanged.
void checkRoundTrip(const std::uint8_t* data, std::size_t size) {
    std::vector<double> values(size / sizeof(double));
    if (values.empty()) return;
    std::memcpy(values.data(), data, values.size() * sizeof(double));
    const std::string written = kelmodex::text::format("%.17g\\n", values);
    const kelmodex::text::Matrix m = kelmodex::text::readMatrix(written);
    check(m.rows == values.size() && m.cols == 1, "written column reads back as a column");
    for (std::size_t i = 0; i < values.size(); ++i) {
        check(sameValue(m.data[i], values[i]), "written value reads back");
    }
}

// The first line is a format, the bytes after it become the values.
void checkFormat(std::string_view text, const std::uint8_t* data, std::size_t size) {
    const std::size_t split = std::min(text.find('\n'), text.size());
    const std::string_view format = text.substr(0, std::min<std::size_t>(split, 64));
    const std::size_t rest = split < size ? split + 1 : size;
    std::vector<double> values((size - rest) / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), data + rest, values.size() * sizeof(double));
    if (values.size() > 64) values.resize(64);
    try {
        (void)kelmodex::text::format(format, values);
    } catch (const kelmodex::Error&) {
        // an unsupported conversion is reported, not a fault
    }
}

}  // namespace

namespace kelmodex::fuzz {

int textUtilities(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkNumber(text);
    checkMatrix(text);
    checkRoundTrip(data, size);
    checkFormat(text, data, size);
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(textUtilities)
