// Reading the import text file and the Roehrig dynamometer text export.
#include "files/curvetext.h"

#include <cmath>
#include <optional>

#include "files/textfile.h"
#include "model/synthesis.h"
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

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// The lines of a text (LF, CR-LF or a lone CR ending each), with the number of each.
template <class Visit>
void forEachLine(std::string_view bytes, const Visit& visit) {
    std::size_t begin = 0, number = 1;
    while (begin <= bytes.size()) {
        std::size_t end = begin;
        while (end < bytes.size() && !isLineBreak(bytes[end])) ++end;
        if (!visit(bytes.substr(begin, end - begin), number)) return;
        if (end >= bytes.size()) return;
        begin = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n'
                           ? 2
                           : 1);
        ++number;
    }
}

// Where a comma stands between two digits, or npos.
std::size_t digitCommaDigit(std::string_view line) {
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == ',' && isDigit(line[i - 1]) && isDigit(line[i + 1])) return i;
    }
    return std::string_view::npos;
}

// The start of the zero row: the first "0, 0, 0, 0" that begins a line or follows only blanks
// on its line, and is not followed by more of a number; npos when none.
std::size_t zeroRow(std::string_view bytes) {
    for (std::size_t at = bytes.find(kDynoStart); at != std::string_view::npos;
         at = bytes.find(kDynoStart, at + 1)) {
        std::size_t b = at;
        while (b > 0 && isBlank(bytes[b - 1])) --b;
        const bool startsLine = b == 0 || isLineBreak(bytes[b - 1]);
        const std::size_t after = at + kDynoStart.size();
        const bool ends = after >= bytes.size() ||
                          !(isDigit(bytes[after]) || bytes[after] == '.' || bytes[after] == 'e' ||
                            bytes[after] == 'E');
        if (startsLine && ends) return at;
    }
    return std::string_view::npos;
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One unit as the factor (mul / div) that takes a value to m/s or N.
struct Unit {
    std::string name;
    double mul = 1, div = 1;
    bool operator==(const Unit& o) const { return mul == o.mul && div == o.div; }
};

// The program's pound, the one every unit switch of the chart uses: a file in lbs read with
// US units selected shows its own numbers, and the same as read in N and switched to US.
using model::kMetresPerInch;
using model::kNewtonsPerKilogramForce;
using model::kNewtonsPerPound;

std::optional<Unit> velocityUnit(std::string_view text) {
    const std::string t = lowerCase(text);
    if (t == "in/sec" || t == "in/s" || t == "inches/s" || t == "inch/s" || t == "ips") {
        return Unit{std::string(text), kMetresPerInch, 1};
    }
    if (t == "m/s" || t == "m/sec") return Unit{std::string(text), 1, 1};
    if (t == "mm/s" || t == "mm/sec") return Unit{std::string(text), 1, 1000};
    return std::nullopt;
}

std::optional<Unit> forceUnit(std::string_view text) {
    const std::string t = lowerCase(text);
    if (t == "lbs" || t == "lb" || t == "lbf") return Unit{std::string(text), kNewtonsPerPound, 1};
    if (t == "n") return Unit{std::string(text), 1, 1};
    if (t == "kgf") return Unit{std::string(text), kNewtonsPerKilogramForce, 1};
    return std::nullopt;
}

// The factors that take the file's velocities and forces into the units selected.
struct Conversion {
    Unit fileVelocity, fileForce, shownVelocity, shownForce;
    static double convert(double x, const Unit& from, const Unit& to) {
        if (from == to) return x;
        return x * from.mul / from.div / to.mul * to.div;
    }
    double velocity(double v) const { return convert(v, fileVelocity, shownVelocity); }
    double force(double f) const { return convert(f, fileForce, shownForce); }
};

// The units of a dynamometer export: those its header line "Units: <velocity>, <force>"
// names (looked for before the zero row), else mm/s and N with SI selected and inches/s and
// lbs otherwise.
Conversion dynoConversion(std::string_view header, bool si, const std::string& head) {
    Conversion c;
    c.shownVelocity = si ? Unit{"m/s", 1, 1} : Unit{"inches/s", kMetresPerInch, 1};
    c.shownForce = si ? Unit{"N", 1, 1} : Unit{"lbs", kNewtonsPerPound, 1};
    c.fileVelocity = si ? Unit{"mm/s", 1, 1000} : c.shownVelocity;
    c.fileForce = c.shownForce;
    const std::string kept = " The previous dynamometer curve is kept.";
    forEachLine(header, [&](std::string_view line, std::size_t number) {
        const std::string_view t = trimmed(line);
        if (lowerCase(t.substr(0, 5)) != "units") return true;
        std::string_view rest = trimmed(t.substr(5));
        if (rest.empty() || rest.front() != ':') return true;
        rest.remove_prefix(1);
        const std::size_t comma = rest.find(',');
        const std::string_view v = trimmed(rest.substr(0, comma));
        const std::string_view f =
            comma == std::string_view::npos ? std::string_view{} : trimmed(rest.substr(comma + 1));
        if (v.empty() || f.empty() || f.find(',') != std::string_view::npos) {
            throw Error(head + "has a units line (line " + std::to_string(number) + ", \"" +
                        printable(std::string(t)) +
                        "\") that does not name a velocity unit and a force unit separated "
                        "by a comma, such as \"Units: in/sec, lbs\"." +
                        kept);
        }
        const std::optional<Unit> vu = velocityUnit(v);
        if (!vu) {
            throw Error(head + "names the velocity unit \"" + printable(std::string(v)) +
                        "\" on line " + std::to_string(number) +
                        ", which is not read: write in/sec, in/s, m/s or mm/s there." + kept);
        }
        const std::optional<Unit> fu = forceUnit(f);
        if (!fu) {
            throw Error(head + "names the force unit \"" + printable(std::string(f)) +
                        "\" on line " + std::to_string(number) +
                        ", which is not read: write lbs, lbf, N or kgf there." + kept);
        }
        c.fileVelocity = *vu;
        c.fileForce = *fu;
        return false;  // the first units line counts
    });
    return c;
}

}  // namespace

void refuseDecimalCommas(std::string_view bytes, const std::string& subject) {
    std::size_t rows = 0, firstLine = 0;
    std::string_view first;
    bool every = true;
    forEachLine(bytes, [&](std::string_view line, std::size_t number) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) return true;  // empty
        ++rows;
        const bool comma = digitCommaDigit(line) != std::string_view::npos;
        // A row whose numbers use dots as decimal points reads its commas as separators.
        const bool pointed = line.find('.') != std::string_view::npos;
        const bool separated = line.find_first_of("\t;") != std::string_view::npos;
        if (!comma || pointed || !separated) {
            every = false;
            return false;
        }
        if (rows == 1) {
            first = line;
            firstLine = number;
        }
        return true;
    });
    if (rows == 0 || !every) return;
    // The first number of the first row that holds a decimal comma, as the file writes it.
    const std::size_t at = digitCommaDigit(first);
    std::size_t b = at, e = at;
    auto separates = [](char c) { return c == ' ' || c == '\t' || c == ';'; };
    while (b > 0 && !separates(first[b - 1])) --b;
    while (e < first.size() && !separates(first[e])) ++e;
    const std::string number = printable(std::string(first.substr(b, e - b)));
    std::string pointed = number;
    for (char& c : pointed) {
        if (c == ',') c = '.';
    }
    throw Error(subject + " is written with decimal commas (line " + std::to_string(firstLine) +
                " holds \"" + number + "\"), and decimal commas are not read. Write the numbers " +
                "with decimal points (" + pointed +
                ") and separate them by tabs, blanks or commas, then choose the file again.");
}

core::NumberMatrix readImportText(std::string_view bytes, const std::string& file) {
    const std::string head = "The import file '" + file + "' ";
    refuseDecimalCommas(bytes, "The import file '" + file + "'");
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

DynoCurve readRoehrigText(std::string_view bytes, bool si, const std::string& file) {
    const std::string head = "The dynamometer file '" + file + "' ";
    const std::size_t start = zeroRow(bytes);
    if (start == std::string_view::npos) {
        throw Error(head +
                    "has no data: its data must begin with the zero row \"0, 0, 0, 0\" "
                    "at the start of a line (a Roehrig text export). The previous dynamometer "
                    "curve is kept.");
    }
    const Conversion units = dynoConversion(bytes.substr(0, start), si, head);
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
    DynoCurve c;
    for (std::size_t r = 0; r < m.rows; ++r) {
        c.Cvel.push_back(units.velocity(0.0 - m.at(r, 0)));  // 0 - x: the zero row gives 0, not -0
        c.Cforce.push_back(units.force(m.at(r, 1)));
        c.Rvel.push_back(units.velocity(m.at(r, 2)));
        c.Rforce.push_back(units.force(m.at(r, 3)));
    }
    // A conversion may overflow a value that the file holds as a finite number.
    for (std::size_t r = 0; r < m.rows; ++r) {
        if (!std::isfinite(c.Cvel[r]) || !std::isfinite(c.Cforce[r]) ||
            !std::isfinite(c.Rvel[r]) || !std::isfinite(c.Rforce[r])) {
            throw Error(head + "holds in data row " + std::to_string(r + 1) +
                        " (counting the zero row as 1) a value too large for the units " +
                        "selected. The previous dynamometer curve is kept.");
        }
    }
    return c;
}

DynoCurve readRoehrigFile(const std::filesystem::path& file, bool si) {
    return readRoehrigText(readWholeFile(file), si, file.string());
}

}  // namespace kelmodex::files
