// libFuzzer target for the import file reader (the numeric matrix of Import):
// any bytes give a matrix of at least three columns or a whole message, never
// both; a text is refused as written with decimal commas exactly when every
// row has a comma between digits, no dot, and a tab or a semicolon.
#include <cmath>
#include <string>
#include <string_view>

#include "files/curvetext.h"
#include "fuzz/fuzz_entries.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::fuzz {

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Every row that is not blank writes decimal commas: a comma between two digits, no dot (a
// row with dots reads its commas as separators), and a tab or a semicolon beside them.
bool decimalCommas(std::string_view bytes) {
    std::size_t rows = 0;
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        ++rows;
        bool comma = false;
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            comma = comma || (line[i] == ',' && digit(line[i - 1]) && digit(line[i + 1]));
        }
        const bool dot = line.find('.') != std::string_view::npos;
        const bool separated = line.find_first_of("\t;") != std::string_view::npos;
        if (!comma || dot || !separated) return false;
    }
    return rows > 0;
}

// A message a user reads whole: the subject first, printable text (no NUL or line break of
// the file's that would cut it where it is shown), a full stop at the end.
void checkWholeMessage(const std::string& full) {
    check(full.rfind("The import file 'fuzz.txt' ", 0) == 0, "the message begins with the file");
    check(!full.empty() && full.back() == '.', "the message ends with its full stop");
    for (const char c : full) {
        check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
              "the message is printable");
    }
}

}  // namespace

int importReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    text::MatrixProblem problem;
    const text::Matrix plain = text::readMatrix(bytes, &problem);
    check(plain.data.size() == plain.rows * plain.cols, "matrix size");
    check(plain.isEmpty() == (problem.kind != text::MatrixProblem::None),
          "a problem exactly when there is no matrix");
    check(problem.kind == text::MatrixProblem::None || problem.kind == text::MatrixProblem::Empty ||
              problem.line >= 1,
          "a problem names its line");

    bool infinite = false;
    for (double x : plain.data) infinite = infinite || std::isinf(x);
    const bool commas = decimalCommas(bytes);
    const bool acceptable = !plain.isEmpty() && plain.cols >= 3 && !infinite && !commas;
    try {
        const core::NumberMatrix m = files::readImportText(bytes, "fuzz.txt");
        check(acceptable, "import takes only a finite matrix of three columns or more");
        check(m.rows == plain.rows && m.cols == plain.cols, "import keeps the shape");
        for (std::size_t r = 0; r < m.rows; ++r) {
            for (std::size_t c = 0; c < m.cols; ++c) {
                const double a = m.at(r, c), b = plain.at(r, c);
                check(a == b || (std::isnan(a) && std::isnan(b)), "import keeps the values");
            }
        }
    } catch (const Error& e) {
        check(!acceptable, "import refuses only what it cannot take");
        const std::string message = e.what();
        checkWholeMessage(message);
        check(commas == (message.find("is written with decimal commas") != std::string::npos),
              "decimal commas are refused as such, and only they");
    }
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(importReader)
