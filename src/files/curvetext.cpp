// Reading the import text file and the Roehrig dynamometer text export.
#include "files/curvetext.h"

#include <cmath>

#include "files/textfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

namespace {

constexpr std::string_view kDynoStart = "0, 0, 0, 0";

// What is wrong with a text that should be a numeric matrix, for a message.
std::string describe(const text::MatrixProblem& p, std::size_t firstLine) {
    const std::string line = "line " + std::to_string(p.line + firstLine - 1);
    switch (p.kind) {
        case text::MatrixProblem::NotANumber:
            return line + " holds \"" + printable(p.token) + "\", which is not a number";
        case text::MatrixProblem::RowLength:
            return line + " has " + std::to_string(p.found) + " numbers where the first row has " +
                   std::to_string(p.expected);
        default:
            return "it holds no numbers";
    }
}

// The first row holding a value that is infinite, counting from 1; 0 when none.
std::size_t firstInfiniteRow(const text::Matrix& m) {
    for (std::size_t r = 0; r < m.rows; ++r) {
        for (std::size_t c = 0; c < m.cols; ++c) {
            if (std::isinf(m.at(r, c))) return r + 1;
        }
    }
    return 0;
}

std::size_t lineOf(std::string_view bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        // CR-LF counts once; a lone CR is a break of its own, as the matrix reader has it.
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

}  // namespace

core::NumberMatrix readImportText(std::string_view bytes, const std::string& file) {
    const std::string head = "The import file '" + file + "' ";
    text::MatrixProblem problem;
    const text::Matrix m = text::readMatrix(bytes, &problem);
    if (problem.kind == text::MatrixProblem::Empty) {
        throw Error(head +
                    "is empty; it should hold rows of three numbers: velocity, "
                    "compression force, rebound force.");
    }
    if (m.isEmpty()) {
        throw Error(head + "is not a table of numbers: " + describe(problem, 1) +
                    ". Each row should hold velocity, compression force and rebound force, "
                    "separated by blanks, tabs or commas.");
    }
    if (m.cols < 3) {
        throw Error(head + "has " + std::to_string(m.cols) +
                    (m.cols == 1 ? " column" : " columns") +
                    "; it needs three: velocity, compression force, rebound force.");
    }
    if (const std::size_t row = firstInfiniteRow(m)) {
        throw Error(head + "holds an infinite value in row " + std::to_string(row) +
                    "; correct the number there.");
    }
    // The data layer keeps matrices column by column.
    core::NumberMatrix out{m.rows, m.cols, std::vector<double>(m.data.size())};
    for (std::size_t r = 0; r < m.rows; ++r) {
        for (std::size_t c = 0; c < m.cols; ++c) out.at(r, c) = m.at(r, c);
    }
    return out;
}

core::NumberMatrix readImportFile(const std::filesystem::path& file) {
    return readImportText(readWholeFile(file), file.string());
}

DynoCurve readRoehrigText(std::string_view bytes, bool mmPerSecond, const std::string& file) {
    const std::string head = "The dynamometer file '" + file + "' ";
    const std::size_t start = bytes.find(kDynoStart);
    if (start == std::string_view::npos) {
        throw Error(head +
                    "has no data: its data must begin with the zero row \"0, 0, 0, 0\" "
                    "(a Roehrig text export). The previous dynamometer curve is kept.");
    }
    const std::string_view data = bytes.substr(start);
    text::MatrixProblem problem;
    const text::Matrix m = text::readMatrix(data, &problem);
    const std::size_t firstLine = lineOf(bytes, start);
    if (m.isEmpty()) {
        throw Error(head + "has data that are not a table of numbers from line " +
                    std::to_string(firstLine) + " on: " + describe(problem, firstLine) +
                    ". The previous dynamometer curve is kept.");
    }
    if (m.cols != 4) {
        throw Error(head + "has data rows of " + std::to_string(m.cols) +
                    " numbers; a Roehrig export has four (compression velocity and force, "
                    "rebound velocity and force). The previous dynamometer curve is kept.");
    }
    if (const std::size_t row = firstInfiniteRow(m)) {
        throw Error(head + "holds an infinite value in data row " + std::to_string(row) +
                    " (counting the zero row as 1). The previous dynamometer curve is kept.");
    }
    const double divisor = mmPerSecond ? 1000 : 1;
    DynoCurve c;
    for (std::size_t r = 0; r < m.rows; ++r) {
        c.Cvel.push_back((0.0 - m.at(r, 0)) / divisor);  // 0 - x: the zero row gives 0, not -0
        c.Cforce.push_back(m.at(r, 1));
        c.Rvel.push_back(m.at(r, 2) / divisor);
        c.Rforce.push_back(m.at(r, 3));
    }
    return c;
}

DynoCurve readRoehrigFile(const std::filesystem::path& file, bool mmPerSecond) {
    return readRoehrigText(readWholeFile(file), mmPerSecond, file.string());
}

}  // namespace kelmodex::files
