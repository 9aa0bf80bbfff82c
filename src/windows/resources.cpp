// Window resource files and logos: reading them and checking what they hold.
#include "windows/resources.h"

#include <cmath>

#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/graphics/bitmap.h"

namespace kelmodex::windows {

// The error_code overload of is_regular_file returns false instead of throwing for a missing,
// unreadable or non-regular path. Each of those cases, a folder of that name included, ends in the
// one Error naming the file and the folder.
Resources readResourceFile(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path located = datafile::locateDataFile(folder / name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(located, ec)) {
        throw Error("The window data file \"" + name + "\" (or \"" + name +
                    ".mat\") was not found in the folder \"" + folder.string() + "\"");
    }
    return datafile::readAllVariables(located);
}

// Same check as readResourceFile, but the file name is used exactly as given, with no extension
// tried. readBitmap is reached only for an existing regular file.
graphics::Image readLogo(const std::filesystem::path& folder, const std::string& fileName) {
    const std::filesystem::path file = folder / fileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw Error("The logo image \"" + fileName + "\" was not found in the folder \"" +
                    folder.string() + "\"");
    }
    return graphics::readBitmap(file);
}

// Fetches the variable again only to put its kind into the message. Every caller has already
// fetched it, so get does not throw here. Never returns.
void ResourceReader::wrongKind(const std::string& name, const std::string& what,
                               const std::string& expected) const {
    throw Error("In " + source_ + ", the variable \"" + name + "\" (" + what + ") must be " +
                expected + ", but it is a " + get(name, what).kindName());
}

// The only place a missing variable is reported. Every typed reader starts here, so a missing name
// always throws before any kind check.
const datafile::Value& ResourceReader::get(const std::string& name, const std::string& what) const {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
        throw Error(source_ + " lacks the variable \"" + name + "\" (" + what + ")");
    }
    return it->second;
}

std::string ResourceReader::text(const std::string& name, const std::string& what) const {
    const datafile::Value& v = get(name, what);
    if (!v.isText()) wrongKind(name, what, "a text");
    return v.text();
}

// Accepts a numeric value of any shape holding exactly one element. A NaN or infinite value is
// reported as the wrong kind.
double ResourceReader::number(const std::string& name, const std::string& what) const {
    const datafile::Value& v = get(name, what);
    if (!v.isNumbers() || v.numbers().data.size() != 1 || !std::isfinite(v.numbers().data[0])) {
        wrongKind(name, what, "a single number");
    }
    return v.numbers().data[0];
}

std::vector<graphics::Color> ResourceReader::colors(const std::string& name,
                                                    const std::string& what) const {
    const datafile::Value& v = get(name, what);
    const std::string expected = "a matrix of colours (rows of red, green, blue from 0 to 1)";
    if (!v.isNumbers()) wrongKind(name, what, expected);
    const datafile::NumberMatrix& m = v.numbers();
    // An empty matrix, or one without exactly three columns, gets a shape message such as "2 x 4"
    // instead of the kind message.
    if (m.rows == 0 || m.cols != 3) {
        throw Error("In " + source_ + ", the variable \"" + name + "\" (" + what + ") must be " +
                    expected + ", but it is " + std::to_string(m.rows) + " x " +
                    std::to_string(m.cols));
    }
    std::vector<graphics::Color> out;
    for (std::size_t r = 0; r < m.rows; ++r) {
        const graphics::Color c{m.at(r, 0), m.at(r, 1), m.at(r, 2)};
        for (double f : {c.r, c.g, c.b}) {
            // Written as a negation so that NaN fails too; the row in the message counts from 1.
            if (!(f >= 0.0 && f <= 1.0)) {
                throw Error("In " + source_ + ", the variable \"" + name + "\" (" + what +
                            ") holds the colour fraction " + std::to_string(f) + " in row " +
                            std::to_string(r + 1) + "; fractions run from 0 to 1");
            }
        }
        out.push_back(c);
    }
    return out;
}

// A lone text becomes a one-item list. With the default minCount of 1, an empty cell table fails
// the count check with "holds 0 items".
std::vector<std::string> ResourceReader::items(const std::string& name, const std::string& what,
                                               std::size_t minCount) const {
    const datafile::Value& v = get(name, what);
    std::vector<std::string> out;
    if (v.isText()) {
        out.push_back(v.text());
    } else if (v.isCells()) {
        for (const datafile::Value& cell : v.cells().cells) {
            if (!cell.isText()) wrongKind(name, what, "a cell table of texts");
            out.push_back(cell.text());
        }
    } else {
        wrongKind(name, what, "a cell table of texts");
    }
    if (out.size() < minCount) {
        throw Error("In " + source_ + ", the variable \"" + name + "\" (" + what + ") holds " +
                    std::to_string(out.size()) + " items; it needs at least " +
                    std::to_string(minCount));
    }
    return out;
}

// Only the element count is checked, so any shape holding four numbers is read in storage order as
// left, bottom, width, height.
graphics::Rect ResourceReader::rect(const std::string& name, const std::string& what) const {
    const datafile::Value& v = get(name, what);
    const std::string expected = "four numbers (left, bottom, width, height)";
    if (!v.isNumbers() || v.numbers().data.size() != 4) wrongKind(name, what, expected);
    const std::vector<double>& d = v.numbers().data;
    for (double x : d) {
        if (!std::isfinite(x)) wrongKind(name, what, expected);
    }
    return {d[0], d[1], d[2], d[3]};
}

graphics::Image ResourceReader::pixels(const std::string& name, const std::string& what,
                                       const std::vector<graphics::Color>& colormap) const {
    const datafile::Value& v = get(name, what);
    const std::string expected = "a matrix of pixel values";
    if (!v.isNumbers() || v.numbers().isEmpty()) wrongKind(name, what, expected);
    const datafile::NumberMatrix& m = v.numbers();
    // The file stores the picture column by column; the image wants rows.
    std::vector<double> rowMajor(m.rows * m.cols);
    // Example: in a 2 x 3 matrix, the value at row 1, column 2 (0-based) goes to index 1 × 3 + 2 =
    // 5. Any NaN or infinite pixel throws before an image is built.
    for (std::size_t r = 0; r < m.rows; ++r) {
        for (std::size_t c = 0; c < m.cols; ++c) {
            const double x = m.at(r, c);
            if (!std::isfinite(x)) wrongKind(name, what, expected + " without gaps");
            rowMajor[r * m.cols + c] = x;
        }
    }
    // The image keeps the matrix's rows and columns, with each value scaled onto colormap.
    return graphics::scaledImage(rowMajor, m.rows, m.cols, colormap);
}

}  // namespace kelmodex::windows
