// The delimited table reader: a line at a time through a fixed buffer, cells split in place.
#include "platform/datafile/delimitedtable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string.h>  // memrchr
#include <system_error>
#include <thread>

#include "platform/error.h"

namespace kelmodex::datafile {

namespace {

constexpr std::size_t kChunk = 1 << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s, bool keepTabs = false) {
    auto blank = [keepTabs](char c) { return c == ' ' || c == '\r' || (!keepTabs && c == '\t'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next cell of line from pos: its text (quotes removed, "" read as one quote only in the
// copy returned through `unescaped` when asked), pos moved past the separator. Returns false at
// the end of the line.
struct CellCursor {
    std::string_view line;
    char sep;
    std::size_t pos = 0;
    bool done = false;

    // The raw cell with a quoted cell's quotes taken off; blanks outside quotes trimmed.
    bool next(std::string_view& cell) {
        if (done) return false;
        std::size_t p = pos;
        // leading blanks (not the separator itself)
        while (p < line.size() && line[p] != sep && (line[p] == ' ' || line[p] == '\r' ||
                                                    (sep != '\t' && line[p] == '\t')))
            ++p;
        if (p < line.size() && line[p] == '"') {
            const std::size_t start = p + 1;
            std::size_t q = start;
            for (;;) {
                const std::size_t close = line.find('"', q);
                if (close == std::string_view::npos) {  // unclosed: the rest of the line
                    cell = line.substr(start);
                    done = true;
                    pos = line.size();
                    return true;
                }
                if (close + 1 < line.size() && line[close + 1] == '"') {
                    q = close + 2;
                    continue;
                }
                cell = line.substr(start, close - start);
                const std::size_t after = line.find(sep, close + 1);
                if (after == std::string_view::npos) {
                    done = true;
                    pos = line.size();
                } else {
                    pos = after + 1;
                }
                return true;
            }
        }
        const std::size_t after = line.find(sep, p);
        if (after == std::string_view::npos) {
            cell = trimmed(line.substr(p), sep == '\t');
            done = true;
            pos = line.size();
        } else {
            cell = trimmed(line.substr(p, after - p), sep == '\t');
            pos = after + 1;
        }
        return true;
    }
};

std::string unescape(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        out += cell[i];
        if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
    }
    return std::string(trimmed(out));
}

std::vector<std::string> splitCells(std::string_view line, char sep) {
    std::vector<std::string> cells;
    CellCursor c{line, sep};
    std::string_view cell;
    while (c.next(cell)) cells.push_back(unescape(cell));
    return cells;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool blankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return isBlank(c); });
}

// A cell as shown in a message: at most 40 characters, control characters as \xNN.
std::string shown(std::string_view cell) {
    std::string out;
    for (char c : cell.substr(0, 40)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    if (cell.size() > 40) out += "...";
    return out;
}

std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("-12.345", "7", ".5") whose digits fit a double exactly: the digits as an
// integer below 2^53 divided by a power of ten up to 10^22, both exact, so the one rounding of
// the division gives the correctly rounded value, as from_chars does. Reads from p to the first
// character that is not part of one and returns where it stopped; nullptr when what it read is
// not such a decimal.
const char* decimalPrefix(const char* p, const char* end, bool decimalComma, double& out) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t m = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (d < 10) {
            m = m * 10 + d;  // past 18 digits it may wrap: refused below
            ++digits;
            fraction += point;
        } else if (!point && (*p == '.' || (decimalComma && *p == ','))) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 18 || m >= (std::uint64_t{1} << 53) || fraction > 22) return nullptr;
    const double v = static_cast<double>(m) / kPowersOfTen[fraction];
    out = negative ? -v : v;
    return p;
}

// The whole of [p, end) as such a decimal; false for anything else.
bool plainDecimal(const char* p, const char* end, bool decimalComma, double& out) {
    double v = 0;
    if (decimalPrefix(p, end, decimalComma, v) != end) return false;
    out = v;
    return true;
}

// A number cell read where it stands, in one pass: blanks, an optional quote, a plain decimal
// that fits a double exactly (as plainDecimal), the closing quote, blanks, then the separator or
// the line's end. Returns where the next cell starts (end for the last), or nullptr when the
// cell is anything else, for the general path to read.
inline const char* fastCell(const char* p, const char* end, char sep, bool tabs, bool comma,
                            double& out) {
    const auto blank = [tabs](char c) { return c == ' ' || c == '\r' || (!tabs && c == '\t'); };
    while (p < end && blank(*p)) ++p;
    const bool quoted = p < end && *p == '"';
    p += quoted;
    double v = 0;
    p = decimalPrefix(p, end, comma, v);
    if (!p) return nullptr;
    if (quoted) {
        if (p == end || *p != '"') return nullptr;
        ++p;
    }
    while (p < end && blank(*p)) ++p;
    if (p < end && *p != sep) return nullptr;
    out = v;
    return p < end ? p + 1 : end;
}

}  // namespace

std::optional<double> readNumberCell(std::string_view cell, bool decimalComma) {
    cell = trimmed(cell);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        cell = trimmed(cell.substr(1, cell.size() - 2));
    }
    double fast = 0;
    if (plainDecimal(cell.data(), cell.data() + cell.size(), decimalComma, fast)) return fast;
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    if (cell.empty()) return std::nullopt;
    char buf[64];
    if (decimalComma && cell.find(',') != std::string_view::npos) {
        if (cell.size() >= sizeof buf) return std::nullopt;
        std::memcpy(buf, cell.data(), cell.size());
        std::replace(buf, buf + cell.size(), ',', '.');
        cell = std::string_view(buf, cell.size());
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

DelimitedTable::DelimitedTable(const std::filesystem::path& file, std::string_view headerKey,
                               std::string what)
    : file_(file), what_(std::move(what)), buffer_(kChunk) {
    const std::string name = "The " + what_ + " '" + file.string() + "'";
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) throw Error(name + " was not found.");
    if (!std::filesystem::is_regular_file(status)) {
        throw Error(name + " is not a regular file; choose the exported text file.");
    }
    in_ = std::fopen(file.c_str(), "rb");
    if (!in_) throw Error(name + " cannot be opened: " + std::strerror(errno) + ".");

    std::string_view line;
    bool first = true;
    while (nextLine(line)) {
        if (first) {
            first = false;
            if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) {
                line.remove_prefix(3);  // a UTF-8 byte order mark
            }
        }
        if (blankLine(line)) continue;
        // The separator that splits the line into the most cells with one naming the key.
        std::size_t best = 0;
        for (char sep : {',', ';', '\t'}) {
            std::vector<std::string> cells = splitCells(line, sep);
            const bool named = std::any_of(cells.begin(), cells.end(), [&](const std::string& c) {
                return sameIgnoringCase(c, headerKey);
            });
            if (named && cells.size() > best) {
                best = cells.size();
                separator_ = sep;
                names_ = std::move(cells);
            }
        }
        if (best == 0) {
            metadata_.push_back(unescape(line));
            continue;
        }
        headerLine_ = lineNumber_;
        break;
    }
    if (headerLine_ == 0) {
        throw Error(name + " has no row of column names with a '" + std::string(headerKey) +
                    "' column: export the log with its channel names and a " +
                    std::string(headerKey) + " column.");
    }
    // A units row: the next non-blank row when its key cell is not a number.
    const std::size_t key = *find(headerKey);
    while (nextLine(line)) {
        if (blankLine(line)) continue;
        std::vector<std::string> cells = splitCells(line, separator_);
        if (key < cells.size() && !readNumberCell(cells[key], separator_ == ';')) {
            units_ = std::move(cells);
            units_.resize(names_.size());
        } else {
            pending_ = std::string(line);
            pendingLine_ = lineNumber_;
        }
        break;
    }
}

DelimitedTable::~DelimitedTable() {
    if (in_) std::fclose(in_);
}

bool DelimitedTable::nextLine(std::string_view& line) {
    for (;;) {
        const char* data = buffer_.data();
        const void* nl = begin_ < end_ ? std::memchr(data + begin_, '\n', end_ - begin_) : nullptr;
        if (nl) {
            const std::size_t at = static_cast<const char*>(nl) - data;
            line = std::string_view(data + begin_, at - begin_);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            begin_ = at + 1;
            ++lineNumber_;
            return true;
        }
        if (eof_) {
            if (begin_ >= end_) return false;
            line = std::string_view(data + begin_, end_ - begin_);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            begin_ = end_;
            ++lineNumber_;
            return true;
        }
        // Keep the partial line and read on; a line longer than the buffer grows it.
        const std::size_t keep = end_ - begin_;
        if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, keep);
        begin_ = 0;
        end_ = keep;
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
        if (got == 0) {
            if (std::ferror(in_)) {
                throw Error("The " + what_ + " '" + file_.string() +
                            "' could not be read to its end: " + std::strerror(errno) + ".");
            }
            eof_ = true;
        }
        const bool atStart = lineNumber_ == 0 && end_ == 0;
        const char* fresh = buffer_.data() + end_;
        const bool utf16 = atStart && got >= 2 &&
                           ((fresh[0] == '\xFF' && fresh[1] == '\xFE') ||
                            (fresh[0] == '\xFE' && fresh[1] == '\xFF'));
        if (utf16 || (got > 0 && std::memchr(fresh, '\0', got))) {
            throw Error("The " + what_ + " '" + file_.string() +
                        "' is a binary or UTF-16 file, not a text export: export it as CSV text "
                        "(UTF-8 or ASCII).");
        }
        end_ += got;
    }
}

std::optional<std::size_t> DelimitedTable::find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return i;
    }
    std::optional<std::size_t> found;
    const std::string_view want = trimmed(name);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (sameIgnoringCase(names_[i], want)) {
            if (found) return std::nullopt;
            found = i;
        }
    }
    return found;
}

namespace {

// The line ends in [p, end), eight bytes at a time: a byte of x ^ "\n\n..." is zero exactly at
// a line end, and the bit trick below sets the top bit of exactly those bytes.
std::size_t lineEnds(const char* p, const char* end) {
    constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    std::size_t n = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t x = w ^ kNewlines;
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // One bit per byte, at bit 7: their sum lands in the top byte.
        n += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; p < end; ++p) n += *p == '\n';
    return n;
}

// The rows of one stretch of the file, read on their own (by a worker thread for a long file).
struct Part {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::size_t firstLine = 0;  // the line number before its first line
    std::size_t lines = 0;      // lines it holds: room for as many rows
    std::size_t offset = 0;     // where its rows go in the output columns
    std::size_t rows = 0;       // rows read (blank lines hold none)
    std::size_t firstDataLine = 0;
    double firstTime = 0, lastTime = 0;
    std::exception_ptr error;
};

}  // namespace

std::vector<std::vector<double>> DelimitedTable::read(const std::vector<std::size_t>& keep,
                                                      std::optional<std::size_t> rising) {
    std::vector<std::vector<double>> out(keep.size());
    if (keep.empty()) return out;
    const std::size_t last = *std::max_element(keep.begin(), keep.end());
    std::vector<int> slot(last + 1, -1);
    for (std::size_t k = 0; k < keep.size(); ++k) slot[keep[k]] = static_cast<int>(k);
    const bool comma = separator_ == ';';
    const auto where = [this](std::size_t line, std::size_t column) {
        return "The " + what_ + " '" + file_.string() + "', row " + std::to_string(line) +
               ", column '" + (column < names_.size() ? names_[column] : std::string("?")) + "'";
    };
    const auto notRising = [&](std::size_t line, double t, double before) {
        return Error(where(line, keep[*rising]) + ": " + numberText(t) + " does not rise after " +
                     numberText(before) + " on the row before; times must rise strictly.");
    };
    const char sep = separator_;
    const bool tabs = sep == '\t';

    // One row into row[]; false for a blank line. Throws for a cell that is not a number or a
    // short row.
    const auto parseRow = [&](std::string_view line, std::size_t number, std::vector<double>& row) {
        // Cells in place: blanks around a cell skipped, a quoted cell's quotes taken off (a
        // doubled quote inside is text, which no number cell holds).
        const char* p = line.data();
        const char* const end = p + line.size();
        std::size_t i = 0;
        bool more = true;
        for (; i <= last && more; ++i) {
            const int s = slot[i];
            if (s >= 0) {
                double v = 0;
                if (const char* next = fastCell(p, end, sep, tabs, comma, v)) {
                    row[static_cast<std::size_t>(s)] = v;
                    more = next < end || (next == end && p < end && end[-1] == sep);
                    p = next;
                    continue;
                }
            }
            while (p < end && (*p == ' ' || *p == '\r' || (!tabs && *p == '\t'))) ++p;
            const char* b = p;
            const char* e;
            if (p < end && *p == '"') {
                b = p + 1;
                e = b;
                while (e < end && *e != '"') ++e;
                p = e < end ? e + 1 : end;
                while (p < end && *p != sep) ++p;
            } else {
                while (p < end && *p != sep) ++p;
                e = p;
                while (e > b && (e[-1] == ' ' || e[-1] == '\r' || (!tabs && e[-1] == '\t'))) --e;
            }
            if (p < end) ++p; else more = false;
            if (s < 0) continue;
            double v = 0;
            if (!plainDecimal(b, e, comma, v)) {
                const std::string_view cell(b, static_cast<std::size_t>(e - b));
                const std::optional<double> parsed = readNumberCell(cell, comma);
                if (!parsed) {
                    if (blankLine(line)) return false;
                    throw Error(where(number, i) + " holds '" + shown(cell) +
                                "', not a finite number: every cell of a kept column must be a "
                                "number.");
                }
                v = *parsed;
            }
            row[static_cast<std::size_t>(s)] = v;
        }
        if (i <= last) {
            if (blankLine(line)) return false;
            throw Error("The " + what_ + " '" + file_.string() + "', row " +
                        std::to_string(number) + " is short: it has " + std::to_string(i) +
                        " cells, but column '" + names_[last] + "' is cell " +
                        std::to_string(last + 1) + ".");
        }
        return true;
    };

    // The rows of a part, in order; the first error stops it.
    const auto readPart = [&](Part& part) {
        try {
            std::vector<double> row(keep.size());
            std::size_t number = part.firstLine;
            for (const char* p = part.begin; p < part.end;) {
                const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(part.end - p));
                const char* lineEnd = nl ? static_cast<const char*>(nl) : part.end;
                std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                p = lineEnd + 1;
                ++number;
                if (!parseRow(line, number, row)) continue;
                if (rising) {
                    const double t = row[*rising];
                    if (part.rows == 0) {
                        part.firstTime = t;
                        part.firstDataLine = number;
                    } else if (!(t > part.lastTime)) {
                        throw notRising(number, t, part.lastTime);
                    }
                    part.lastTime = t;
                }
                for (std::size_t k = 0; k < keep.size(); ++k) out[k][part.offset + part.rows] = row[k];
                ++part.rows;
            }
        } catch (...) {
            part.error = std::current_exception();
        }
    };

    double previous = 0;
    bool havePrevious = false;
    std::size_t filled = 0;  // rows in the output columns
    // Joins a part read to what came before: the time must rise across the seam too. Its rows
    // move down over the room that blank lines left.
    const auto append = [&](Part& part) {
        if (part.rows > 0 && rising && havePrevious && !(part.firstTime > previous)) {
            throw notRising(part.firstDataLine, part.firstTime, previous);
        }
        if (part.error) std::rethrow_exception(part.error);
        if (part.rows == 0) return;
        if (rising) {
            previous = part.lastTime;
            havePrevious = true;
        }
        if (part.offset != filled) {
            for (auto& column : out) {
                std::copy(column.begin() + static_cast<std::ptrdiff_t>(part.offset),
                          column.begin() + static_cast<std::ptrdiff_t>(part.offset + part.rows),
                          column.begin() + static_cast<std::ptrdiff_t>(filled));
            }
        }
        filled += part.rows;
    };
    // Room for a part's lines after the rows read so far.
    const auto makeRoom = [&](std::vector<Part>& parts) {
        std::size_t at = filled;
        for (Part& part : parts) {
            part.offset = at;
            at += part.lines;
        }
        for (auto& column : out) column.resize(at);
    };

    // Room for the rows the file holds if they are as long as the first: one allocation
    // instead of a copy at every doubling.
    if (pending_) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file_, ec);
        if (!ec) {
            const std::size_t rows = static_cast<std::size_t>(size / (pending_->size() + 1)) + 16;
            for (auto& column : out) column.reserve(std::min<std::size_t>(rows, 1u << 26));
        }
        const std::string line = std::move(*pending_);
        pending_.reset();
        std::vector<Part> parts(1);
        parts[0].begin = line.data();
        parts[0].end = line.data() + line.size();
        parts[0].firstLine = pendingLine_ - 1;
        parts[0].lines = 1;
        makeRoom(parts);
        readPart(parts[0]);
        append(parts[0]);
    }

    // The rest of the file a block at a time; a long block is cut at line ends into parts that
    // are read side by side, then joined in order.
    constexpr std::size_t kBlock = 8u << 20, kMinPart = 1u << 20;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (;;) {
        const std::size_t held = end_ - begin_;
        if (begin_ > 0 && held > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, held);
        begin_ = 0;
        end_ = held;
        if (!eof_) {
            if (buffer_.size() < kBlock) buffer_.resize(kBlock);
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            const std::size_t got =
                std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
            if (got == 0) {
                if (std::ferror(in_)) {
                    throw Error("The " + what_ + " '" + file_.string() +
                                "' could not be read to its end: " + std::strerror(errno) + ".");
                }
                eof_ = true;
            }
            if (got > 0 && std::memchr(buffer_.data() + end_, '\0', got)) {
                throw Error("The " + what_ + " '" + file_.string() +
                            "' is a binary or UTF-16 file, not a text export: export it as CSV "
                            "text (UTF-8 or ASCII).");
            }
            end_ += got;
        }
        const char* base = buffer_.data();
        std::size_t regionEnd = end_;
        if (!eof_) {
            const void* nl = memrchr(base, '\n', end_);
            if (!nl) continue;  // one line longer than the block: read on
            regionEnd = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
        }
        if (regionEnd == 0) break;

        // Parts of at least kMinPart bytes, cut after a line end, numbered by counting lines.
        std::vector<Part> parts;
        const std::size_t count =
            std::max<std::size_t>(1, std::min<std::size_t>(workers, regionEnd / kMinPart));
        std::size_t from = 0, line = lineNumber_;
        for (std::size_t k = 0; k < count && from < regionEnd; ++k) {
            std::size_t to = k + 1 == count ? regionEnd : regionEnd * (k + 1) / count;
            if (to < regionEnd) {
                const void* nl = std::memchr(base + to, '\n', regionEnd - to);
                to = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1
                        : regionEnd;
            }
            if (to <= from) continue;
            Part part;
            part.begin = base + from;
            part.end = base + to;
            part.firstLine = line;
            part.lines = lineEnds(part.begin, part.end);
            if (part.end[-1] != '\n') ++part.lines;  // the file's last line without its line end
            line += part.lines;
            parts.push_back(std::move(part));
            from = to;
        }
        makeRoom(parts);
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < parts.size(); ++k) threads.emplace_back(readPart, std::ref(parts[k]));
        readPart(parts[0]);
        for (std::thread& t : threads) t.join();
        for (Part& part : parts) append(part);
        lineNumber_ = line;
        begin_ = regionEnd;
        if (eof_ && begin_ >= end_) break;
    }
    for (auto& column : out) column.resize(filled);
    return out;
}

}  // namespace kelmodex::datafile
