// libFuzzer target for the import file reader (the numeric matrix of Import):
// any bytes give a matrix of at least three columns or a message, never both.
#include <cmath>
#include <string_view>

#include "files/curvetext.h"
#include "fuzz/fuzz_entries.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::fuzz {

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
    const bool acceptable = !plain.isEmpty() && plain.cols >= 3 && !infinite;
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
        check(std::string_view(e.what()).find("'fuzz.txt'") != std::string_view::npos,
              "the message names the file");
    }
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(importReader)
