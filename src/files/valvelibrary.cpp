// The valve library: reading, checking, writing, and adding saved valves to the program.
#include "files/globaltable.h"
#include "files/valvelibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "core/windows.h"
#include "files/loadedglobals.h"
#include "platform/datafile/filelock.h"
#include "platform/datafile/matpeek.h"
#include "platform/datafile/value.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

namespace fs = std::filesystem;
using datafile::CellTable;
using datafile::NumberMatrix;
using datafile::StructArray;
using datafile::Value;

namespace {

// The variables of a library file: the names, then per branch a column of cells, one per
// valve, each a matrix of three columns (record number, velocity, force), one row per sample,
// the records in order. Older libraries hold the records in the nested form of the data
// set's curve tables instead (a column of cells, one per valve, each an array of records).
const char* const kNames = "valvenames";
// The new form's two variables, compression first: branch b keeps its velocities in kFields[2*b]
// and its forces in kFields[2*b+1].
const char* const kBranches[] = {"valvecompression", "valverebound"};
// Optional: each valve's seat part (libraries written before it was kept have none).
const char* const kSeats = "valveseats";
// The older form's four variables, in the order of kFields and kStateTables, so index t names the
// same table in all three arrays.
const char* const kTables[] = {"valvecompvel", "valvecompforce", "valverebvel", "valverebforce"};
// No valve holds more records than this (the data set's hold 51).
constexpr double kMaxRecordNumber = 1000;

using Records = std::vector<std::vector<double>>;
// Member pointers let one loop over t handle all four tables. Indices 0 and 1 are compression, 2
// and 3 rebound.
Records SavedValve::*const kFields[] = {&SavedValve::compVel, &SavedValve::compForce,
                                        &SavedValve::rebVel, &SavedValve::rebForce};
// The state's tables, in the order of kFields; addToProgram inserts a valve's kFields[t] into
// kStateTables[t].
core::CurveTable core::State::*const kStateTables[] = {&core::State::compvel,
                                                       &core::State::compforce,
                                                       &core::State::rebvel,
                                                       &core::State::rebforce};

// One branch of a valve as one matrix.
Value branchMatrix(const Records& vel, const Records& force) {
    // The matrix gets one row per sample across all records, with record numbers written from 1.
    // Example: records of 2 and 3 samples give a 5 x 3 matrix whose first column reads 1, 1, 2, 2,
    // 2.
    std::size_t rows = 0;
    for (std::size_t k = 0; k < vel.size(); ++k) rows += vel[k].size();
    NumberMatrix m{rows, 3, std::vector<double>(rows * 3)};
    std::size_t r = 0;
    for (std::size_t k = 0; k < vel.size(); ++k) {
        for (std::size_t i = 0; i < vel[k].size(); ++i, ++r) {
            m.at(r, 0) = static_cast<double>(k + 1);
            m.at(r, 1) = vel[k][i];
            // A force row shorter than its velocity row is padded with 0 in the written matrix.
            m.at(r, 2) = i < force[k].size() ? force[k][i] : 0.0;
        }
    }
    // A branch without samples is written as an empty matrix, which readBranch reads back as no
    // records.
    if (rows == 0) m = NumberMatrix{};
    return Value(std::move(m));
}

// A message as one sentence, ending in a full stop.
std::string sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    // Trailing blanks and full stops are stripped first, so "cannot be read. " and "cannot be
    // read" both end as "cannot be read.".
    return text + ".";
}

// A reason from below (the data-file reader's) as part of one line.
std::string oneLine(std::string text) {
    // Control bytes become blanks, so a reason that spans lines fits in one message line.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    return text;
}

[[noreturn]] void notALibrary(const fs::path& file, const std::string& what) {
    // Every read problem is reported as a library that cannot be read, and the reason is ended as
    // one sentence.
    throw Error(sentence("The valve library '" + file.string() + "' cannot be read: " +
                         oneLine(what)));
}

// A branch matrix read back into records; what is wrong is thrown as a library that cannot be
// read.
void readBranch(const Value& value, const fs::path& file, const std::string& where,
                Records& vel, Records& force) {
    if (!value.isNumbers()) notALibrary(file, where + " is a " + value.kindName() + ", not a matrix");
    const NumberMatrix& m = value.numbers();
    // An empty matrix adds no records to the branch.
    if (m.isEmpty()) return;
    if (m.cols != 3) {
        notALibrary(file, where + " has " + std::to_string(m.cols) + " columns, not 3");
    }
    // last starts at 1, so the first record number must be at least 1. A later one may repeat or
    // rise, and may skip: numbers 1, 1, 3 give record 1 two samples, leave record 2 empty and give
    // record 3 one sample. A NaN fails the comparison.
    double last = 1;
    for (std::size_t r = 0; r < m.rows; ++r) {
        const double k = m.at(r, 0);
        if (!(k >= last && k <= kMaxRecordNumber) || k != std::floor(k)) {
            notALibrary(file, where + ", row " + std::to_string(r + 1) +
                                  ": the record numbers are not whole numbers rising from 1 to "
                                  "at most 1000");
        }
        last = k;
        const auto record = static_cast<std::size_t>(k);
        // Both lists grow together, so vel and force always hold the same number of records.
        if (vel.size() < record) {
            vel.resize(record);
            force.resize(record);
        }
        vel[record - 1].push_back(m.at(r, 1));
        force[record - 1].push_back(m.at(r, 2));
    }
}

graphics::Control* valvePopup(graphics::Graphics& g, const char* tag) {
    graphics::Control* c = g.findControl(core::kMainWindow, tag);
    // A missing control and a control of another style are refused alike, with the tag in the
    // message.
    if (!c || c->style != graphics::ControlStyle::PopupMenu) {
        throw Error(std::string("The main window has no valve pop-up menu \"") + tag + "\".");
    }
    return c;
}

// The main window's pop-up lists with the saved valves taken off the valve lists: the lists
// of the data set, against which a library is checked.
model::ItemLists dataSetLists(graphics::Graphics& g, const core::State& s) {
    model::ItemLists lists = mainWindowItemLists(g);
    for (auto* items : {&lists.compressionValves, &lists.reboundValves}) {
        // addToProgram appends saved valves after the data set's items. Dropping as many trailing
        // items as there are saved valves therefore leaves the data set's lists, and min keeps the
        // size from going below zero.
        items->resize(items->size() - std::min(items->size(), s.savedValves.size()));
    }
    return lists;
}

// Appends checked valves to the program: the curve tables at the pop-ups' positions, the
// pop-ups' items and the state's names. Nothing here can fail.
void addToProgram(core::App& app, const ValveLibrary& valves) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    // The compression pop-up serves tables 0 and 1, the rebound pop-up tables 2 and 3.
    graphics::Control* popups[] = {valvePopup(g, "CompressionValve"), valvePopup(g, "ReboundValve")};
    for (const SavedValve& v : valves) {
        for (int t = 0; t < 4; ++t) {
            // Item n of the pop-up reads valve n of the table; a table longer than its list
            // keeps its unreachable tail behind the saved valve.
            core::CurveTable& table = s.*kStateTables[t];
            // at is read before the valve's name is pushed onto the pop-up, so it is the index the
            // new item will read. Example: with 12 items, the valve goes to table index 12, which
            // item 13 reads.
            const std::size_t at = popups[t < 2 ? 0 : 1]->items.size();
            // A table shorter than the list is filled with empty curves up to at, so the insert
            // lands at that index.
            if (table.size() < at) table.resize(at);
            table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), v.*kFields[t]);
        }
        for (graphics::Control* c : popups) c->items.push_back(v.name);
        s.popups.compressionValves.push_back(v.name);
        s.popups.reboundValves.push_back(v.name);
        s.savedValves.push_back(v.name);
        // Seats stay index for index with savedValves: missing seats are padded as empty, then the
        // valve's seat takes the same index as its name.
        s.savedValveSeats.resize(s.savedValves.size() - 1);
        s.savedValveSeats.push_back(v.seat);
    }
    g.touch(core::kMainWindow);
}

// Names of one library: valid, unique, none a data-set valve's; file is for the message.
void checkNames(const ValveLibrary& library, const model::ItemLists& popups,
                const std::string& file) {
    std::set<std::string> seen;
    const std::string head = "The valve library '" + file + "' ";
    for (const SavedValve& v : library) {
        // A name of blanks only is refused as a valve without a name, before valveNameProblem
        // could report it as beginning with a blank.
        if (v.name.empty() || v.name.find_first_not_of(' ') == std::string::npos) {
            throw Error(head + "holds a valve without a name.");
        }
        if (const std::string problem = valveNameProblem(v.name); !problem.empty()) {
            throw Error(head + "holds a valve named '" + shownValveName(v.name) + "': the name " +
                        problem + ".");
        }
        // The set's insert reports false for a name it already holds, so a duplicate is caught
        // here.
        if (!seen.insert(v.name).second) {
            throw Error(head + "holds two valves named '" + v.name + "'.");
        }
        // popups here are the data set's lists (see dataSetLists), so saved valves already in the
        // program are not compared against.
        for (const auto* items : {&popups.compressionValves, &popups.reboundValves}) {
            if (std::find(items->begin(), items->end(), v.name) != items->end()) {
                throw Error(head + "holds a valve named '" + v.name +
                            "', the name of a valve of the data set.");
            }
        }
    }
}

bool allFinite(const std::vector<double>& r) {
    return std::all_of(r.begin(), r.end(), [](double x) { return std::isfinite(x); });
}

// An empty row passes. Otherwise the first value must be zero or above and each next one strictly
// greater. Example: 0, 10, 10 fails at the repeat, while 2, 5, 9 passes.
bool risesFromZero(const std::vector<double>& r) {
    bool ok = r.empty() || r[0] >= 0;
    for (std::size_t i = 1; ok && i < r.size(); ++i) ok = r[i] > r[i - 1];
    return ok;
}

// The records of one valve: those the high-speed menu reaches serve the curve synthesis, the
// others, when present, are at least well formed.
void checkRecords(const SavedValve& v, const LibraryRules& rules, const std::string& file) {
    // t is 0 for compression and 2 for rebound, giving the velocity table at t and the force table
    // at t+1.
    for (int t = 0; t < 4; t += 2) {
        const char* branch = t == 0 ? "compression" : "rebound";
        const Records& vel = v.*kFields[t];
        const Records& force = v.*kFields[t + 1];
        const std::size_t needed = t == 0 ? rules.compressionRecords : rules.reboundRecords;
        const std::string head = "The valve library '" + file +
                                 "' holds records the program cannot compute with: " + branch +
                                 " of saved valve '" + v.name + "'";
        if (vel.size() != force.size()) {
            throw Error(head + " has " + std::to_string(vel.size()) + " velocity records but " +
                        std::to_string(force.size()) + " force records.");
        }
        // A valve needs at least as many records as every valve of the data set holds;
        // libraryRules finds that count.
        if (vel.size() < needed) {
            throw Error(head + " has " + std::to_string(vel.size()) + " records; the high-speed " +
                        "menu reaches record " + std::to_string(needed) + ".");
        }
        for (std::size_t k = 0; k < vel.size(); ++k) {
            const std::string where = head + ", record " + std::to_string(k + 1) + ": ";
            if (vel[k].size() != force[k].size()) {
                throw Error(where + std::to_string(vel[k].size()) + " velocities but " +
                            std::to_string(force[k].size()) + " forces.");
            }
            if (!allFinite(vel[k]) || !allFinite(force[k])) {
                throw Error(where + "a value is not a finite number.");
            }
            for (const Records::value_type* r : {&vel[k], &force[k]}) {
                if (!risesFromZero(*r)) {
                    throw Error(where + "the " + (r == &vel[k] ? "velocities" : "forces") +
                                " do not rise from zero or above.");
                }
            }
            // Records past needed only need the shape checks above. Those the menu reaches also
            // need two samples, and a last force of at least 99; since forces rise, the last force
            // is the largest.
            if (k >= needed) continue;
            if (vel[k].size() < 2) throw Error(where + "fewer than two samples.");
            if (force[k].back() < 99) {
                throw Error(where + "the largest force, " + text::numberToText(force[k].back()) +
                            " N, is below 99 N.");
            }
        }
    }
}

std::string refusedLibrary(const std::string& message) {
    return message + " The valve library was not loaded; the pop-ups hold the data set's valves "
                     "only.";
}

// Length in characters of UTF-8 text (bytes that do not continue a character).
std::size_t characters(const std::string& s) {
    // Continuation bytes have the form 10xxxxxx, so counting the other bytes gives one per
    // character. Example: a three-letter name with one two-byte letter is 4 bytes and 3
    // characters.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Only C0 controls and DEL count here. Bytes of 0x80 and above are never taken for controls,
    // so UTF-8 letters pass.
    return u < 0x20 || u == 0x7f;
}

// Takes the library from where older versions kept it to its own folder, when only the old
// one exists and it reads as a library (a file of that name that is not one, such as a damper
// file saved over it, is left alone). Returns the file to read: the old one only when it is a
// library that could not be moved.
fs::path moveOldLibrary(const core::App& app) {
    const fs::path file = valveLibraryPath(app);
    const fs::path old = oldValveLibraryPath(app);
    std::error_code ec;
    // There is nothing to move when the new path already exists, even as a link, or when the old
    // one is not a regular file.
    if (fs::exists(fs::symlink_status(file, ec)) || !fs::is_regular_file(fs::symlink_status(old, ec))) {
        return file;
    }
    try {
        // The old file is read only to see that it is a library. One that fails is left alone, and
        // the new path, which does not exist, is returned, so readValveLibrary yields an empty
        // library.
        readValveLibrary(old);
    } catch (const Error&) {
        return file;
    }
    fs::create_directories(file.parent_path(), ec);
    // When the folder cannot be made, the library is read from its old place.
    if (ec) return old;
    try {
        datafile::FileLock lock(file.parent_path() / kValveLibraryLockName);
        // This lock is the one saveValve holds, and the new path is tested again under it, since
        // another copy of the program may have moved the file after the first test.
        if (fs::exists(fs::symlink_status(file, ec))) return file;
        fs::rename(old, file, ec);
    } catch (const Error&) {
        return old;
    }
    // A failed rename leaves the old file in place, and it is read from there.
    return ec ? old : file;
}

}  // namespace

fs::path valveLibraryPath(const core::App& app) {
    return app.workingDirectory() / kValveLibraryFolderName / kValveLibraryFileName;
}

fs::path oldValveLibraryPath(const core::App& app) {
    return app.workingDirectory() / "data" / kValveLibraryFileName;
}

bool isValveLibraryFile(const core::App& app, const fs::path& file) {
    std::string name = file.filename().string();
    // The name is compared in lower case, so one differing only in letter case still counts as the
    // library or its lock.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == kValveLibraryFileName || name == kValveLibraryLockName) return true;
    std::error_code ec;
    const fs::path folder = valveLibraryPath(app).parent_path();
    // Any file in the library's folder counts too. equivalent sets ec when either path does not
    // exist, such as a folder not made yet, and the result is then false.
    return fs::equivalent(file.parent_path(), folder, ec) && !ec;
}

std::string valveNameProblem(const std::string& name) {
    // The checks run in this order, so a name with both a line break and a leading blank is
    // reported for the line break.
    if (std::any_of(name.begin(), name.end(), isControl)) {
        return "holds a line break or another control character; a name is one line of text";
    }
    // An empty name passes every check here; checkNames refuses it separately.
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
        return "begins or ends with a blank";
    }
    if (const std::size_t n = characters(name); n > kMaxValveNameLength) {
        return "is " + std::to_string(n) + " characters long; a valve name has at most " +
               std::to_string(kMaxValveNameLength) + " characters";
    }
    return {};
}

std::string shownValveName(const std::string& name) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto u = static_cast<unsigned char>(name[i]);
        const bool starts = (u & 0xC0) != 0x80;
        // The cut falls on a character boundary: when the character after the
        // kMaxValveNameLength-th begins, the rest becomes "...". A long name therefore never shows
        // more than that many characters.
        if (starts && count == kMaxValveNameLength) return out + "...";
        if (starts) ++count;
        // Control bytes appear as \x and two hex digits, so a line break in a name shows as \x0A
        // and the message stays one line.
        if (isControl(name[i])) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += name[i];
        }
    }
    return out;
}

ValveLibrary readValveLibrary(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    // A missing library is returned as an empty one, not an error.
    if (!fs::exists(status)) return {};
    // The bounds first: nothing of a file past them is read.
    if (!fs::is_regular_file(status)) notALibrary(file, "it is not a regular file");
    const std::uintmax_t bytes = fs::file_size(file, ec);
    if (ec) notALibrary(file, ec.message());
    // The size is checked before any variable is read.
    if (bytes > kMaxLibraryBytes) {
        notALibrary(file, "it is " + std::to_string(bytes / (1024 * 1024)) +
                              " MB long; a valve library is at most 64 MB");
    }
    const auto tooMany = [&file](std::size_t count) {
        notALibrary(file, "it holds " + std::to_string(count) +
                              " valves; a valve library holds at most 1000");
    };
    // The number of valves from the names' header, before any of the file is read.
    if (const auto count = datafile::peekElementCount(file, kNames);
        count && *count > kMaxSavedValves) {
        // The header's count refuses an oversized library before its variables are read. When no
        // count can be peeked, the read goes on and the count is checked after it.
        tooMany(*count);
    }
    // One read for all variables: each read checks the whole file's layout.
    std::vector<std::string> list = {kNames};
    list.insert(list.end(), std::begin(kBranches), std::end(kBranches));
    list.insert(list.end(), std::begin(kTables), std::end(kTables));
    std::map<std::string, Value> vars;
    try {
        std::vector<std::string> wanted = list;
        wanted.push_back(kSeats);
        // kSeats is asked for but not required. The others are tested one by one below, since
        // readVariables may return without a variable the file lacks.
        vars = datafile::readVariables(file, wanted);
    } catch (const Error& e) {
        notALibrary(file, e.what());
    }
    if (!vars.count(kNames)) notALibrary(file, std::string("it has no variable '") + kNames + "'");
    const Value& names = vars.at(kNames);
    // An empty cell table passes with any column count.
    if (!names.isCells() || (names.cells().cols != 1 && !names.cells().cells.empty())) {
        notALibrary(file, "'valvenames' is not a column of texts");
    }
    const std::size_t count = names.cells().cells.size();
    if (count > kMaxSavedValves) tooMany(count);
    ValveLibrary library(count);
    for (std::size_t v = 0; v < count; ++v) {
        const Value& name = names.cells().cells[v];
        if (!name.isText()) {
            notALibrary(file, "name " + std::to_string(v + 1) + " of 'valvenames' is not a text");
        }
        library[v].name = name.text();
    }
    // Seats are optional. An empty cell leaves the valve's seat empty, and a text must pass the
    // name checks, though an empty text passes.
    if (vars.count(kSeats)) {
        const Value& seats = vars.at(kSeats);
        if (!seats.isCells() || seats.cells().cells.size() != library.size()) {
            notALibrary(file, "'valveseats' is not a column of one text per valve");
        }
        for (std::size_t v = 0; v < library.size(); ++v) {
            const Value& seat = seats.cells().cells[v];
            if (!seat.isText() && !seat.isEmpty()) {
                notALibrary(file, "seat " + std::to_string(v + 1) + " of 'valveseats' is not a text");
            }
            // A seat part is a short label like a name: a hostile one must not reach a window.
            if (seat.isText() && !seat.text().empty() && !valveNameProblem(seat.text()).empty()) {
                notALibrary(file, "seat " + std::to_string(v + 1) + " of 'valveseats' " +
                                      valveNameProblem(seat.text()));
            }
            if (seat.isText()) library[v].seat = seat.text();
        }
    }

    // Either branch variable marks the new form, and then both are required. The older table
    // variables are then not read, even when present.
    if (vars.count(kBranches[0]) || vars.count(kBranches[1])) {
        for (int b = 0; b < 2; ++b) {
            if (!vars.count(kBranches[b])) {
                notALibrary(file, std::string("it has no variable '") + kBranches[b] + "'");
            }
            const Value& cells = vars.at(kBranches[b]);
            if (!cells.isCells() || (cells.cells().cols != 1 && !cells.cells().cells.empty())) {
                notALibrary(file, std::string("'") + kBranches[b] + "' is not a column of matrices");
            }
            if (cells.cells().cells.size() != count) {
                notALibrary(file, std::string("'") + kBranches[b] + "' holds " +
                                      std::to_string(cells.cells().cells.size()) +
                                      " valves, 'valvenames' " + std::to_string(count));
            }
            for (std::size_t v = 0; v < count; ++v) {
                readBranch(cells.cells().cells[v], file,
                           std::string("'") + kBranches[b] + "' of valve " + std::to_string(v + 1),
                           library[v].*kFields[2 * b], library[v].*kFields[2 * b + 1]);
            }
        }
        return library;
    }
    // In the older form all four tables are required. toCurveTable's refusals are reported as a
    // library that cannot be read.
    for (int t = 0; t < 4; ++t) {
        if (!vars.count(kTables[t])) {
            notALibrary(file, std::string("it has no variable '") + kTables[t] + "'");
        }
        core::CurveTable table;
        try {
            table = files::toCurveTable(vars.at(kTables[t]), kTables[t], file.string());
        } catch (const Error& e) {
            notALibrary(file, e.what());
        }
        if (table.size() != count) {
            notALibrary(file, std::string("'") + kTables[t] + "' holds " +
                                  std::to_string(table.size()) + " valves, 'valvenames' " +
                                  std::to_string(count));
        }
        for (std::size_t v = 0; v < count; ++v) library[v].*kFields[t] = std::move(table[v]);
    }
    return library;
}

LibraryRules libraryRules(core::App& app) {
    LibraryRules rules;
    rules.popups = dataSetLists(app.gfx, app.state);
    // The data set's own valves hold every record the high-speed menu and its scans reach.
    const auto fewest = [](const core::CurveTable& table, std::size_t valves) {
        std::size_t n = 0;
        for (std::size_t v = 0; v < valves && v < table.size(); ++v) {
            n = v == 0 ? table[v].size() : std::min(n, table[v].size());
        }
        return n;
    };
    const core::State& s = app.state;
    // The smaller of the velocity and force counts, so a saved valve needs every record both
    // tables reach.
    rules.compressionRecords =
        std::min(fewest(s.compvel, rules.popups.compressionValves.size()),
                 fewest(s.compforce, rules.popups.compressionValves.size()));
    rules.reboundRecords = std::min(fewest(s.rebvel, rules.popups.reboundValves.size()),
                                    fewest(s.rebforce, rules.popups.reboundValves.size()));
    return rules;
}

void checkValveLibrary(const ValveLibrary& library, const LibraryRules& rules,
                       const std::string& file) {
    checkNames(library, rules.popups, file);
    for (const SavedValve& v : library) checkRecords(v, rules, file);
}

void writeValveLibrary(const fs::path& file, const ValveLibrary& library) {
    // The declared size is library.size() rows of one column, and the cells are appended to fill
    // it.
    CellTable names{library.size(), 1, {}};
    for (const SavedValve& v : library) names.cells.push_back(Value::text(v.name));
    CellTable seats{library.size(), 1, {}};
    for (const SavedValve& v : library) seats.cells.push_back(Value::text(v.seat));
    // Only the new form is written: names, the two branch matrices, then seats. A library read in
    // the older form is therefore rewritten in the new form by the next save.
    datafile::NamedValues vars = {{kNames, Value(std::move(names))}};
    for (int b = 0; b < 2; ++b) {
        CellTable cells{library.size(), 1, {}};
        for (const SavedValve& v : library) {
            cells.cells.push_back(branchMatrix(v.*kFields[2 * b], v.*kFields[2 * b + 1]));
        }
        vars.emplace_back(kBranches[b], Value(std::move(cells)));
    }
    vars.emplace_back(kSeats, Value(std::move(seats)));
    datafile::writeVariables(file, vars);
}

bool hasSavedValve(const core::App& app, const std::string& name) {
    // Looks only at the valves this program has taken, not at the file; saveValve checks the file
    // again under the lock.
    const auto& names = app.state.savedValves;
    return std::find(names.begin(), names.end(), name) != names.end();
}

void saveValve(core::App& app, const SavedValve& valve) {
    const fs::path file = valveLibraryPath(app);
    const std::string unchanged = " The valve was not saved; the valve library is unchanged.";
    if (const std::string problem = valveNameProblem(valve.name); !problem.empty()) {
        throw Error("The valve name '" + shownValveName(valve.name) + "' " + problem +
                    ". Choose another name." + unchanged);
    }
    if (hasSavedValve(app, valve.name)) {
        throw Error("A saved valve named '" + valve.name +
                    "' already exists. Choose another name." + unchanged);
    }
    // The rules come from the program's own state and are taken before the lock.
    const LibraryRules rules = libraryRules(app);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        throw Error("The valve was not saved: the folder '" + file.parent_path().string() +
                    "' cannot be made: " + ec.message() + ". The valve library is unchanged.");
    }
    ValveLibrary library;
    try {
        // Held from the read to the write: another copy of the program that saves a valve
        // at the same moment waits, and then reads this one's valve too.
        datafile::FileLock lock(file.parent_path() / kValveLibraryLockName);
        try {
            // What the file holds now: a library another copy of the program added to is
            // kept whole, and one that cannot be read is never written over.
            library = readValveLibrary(file);
            // The file's current names must still pass, so a library that would be refused at
            // start-up is not extended.
            checkNames(library, rules.popups, file.string());
            for (const SavedValve& v : library) {
                if (v.name == valve.name) {
                    throw Error("The valve library '" + file.string() +
                                "' already holds a valve named '" + valve.name +
                                "', saved by another copy of the program since this one "
                                "started. Choose another name.");
                }
            }
            // A full library refuses the valve before its records are checked.
            if (library.size() >= kMaxSavedValves) {
                throw Error("The valve library '" + file.string() + "' holds " +
                            std::to_string(library.size()) +
                            " valves, the most it can hold. Delete valves from it first.");
            }
            // The new valve passes the name and record rules alone, as a library of one.
            checkValveLibrary({valve}, rules, file.string());
            // A new valve also passes the data set's whole check: every curve the menus and
            // the scans compute from it.
            const auto [bleedvel, bleedforce] = bleedDataOf(app);
            // The data set holds only this valve in each table, with the bleed file's curves. The
            // item lists are narrowed to its name, so checkValvingData covers exactly this valve.
            model::ValvingData data{{valve.compVel}, {valve.compForce}, {valve.rebVel},
                                    {valve.rebForce}, bleedvel, bleedforce};
            model::ItemLists items = rules.popups;
            items.compressionValves = {valve.name};
            items.reboundValves = {valve.name};
            std::vector<model::Violation> violations;
            try {
                violations = model::checkValvingData(data, items);
            } catch (const std::exception& e) {
                throw Error("The valve '" + valve.name + "' holds records the program cannot " +
                            "compute with: " + e.what() + ".");
            }
            if (!violations.empty()) {
                const model::Violation& first = violations.front();
                throw Error("The valve '" + valve.name + "' holds records the program cannot " +
                            "compute with: " + first.where + ": " + first.detail +
                            (violations.size() > 1 ? " (and " +
                                                         std::to_string(violations.size() - 1) +
                                                         " more problems)"
                                                   : std::string()) +
                            ".");
            }
        } catch (const Error& e) {
            // Every refusal inside gets " The valve was not saved; ..." appended, which the outer
            // catch recognises.
            throw Error(sentence(e.what()) + unchanged);
        }
        // The valve is added to the copy read under the lock and written while the lock still
        // holds.
        library.push_back(valve);
        try {
            writeValveLibrary(file, library);
        } catch (const Error& e) {
            throw Error(sentence("The valve was not saved: " + std::string(e.what())) +
                        " The valve library is unchanged.");
        }
    } catch (const Error& e) {
        const std::string m = e.what();
        // A message that already says "not saved" passes unchanged. Any other, such as a lock that
        // cannot be taken, is wrapped once.
        if (m.find("not saved") != std::string::npos) throw;
        throw Error(sentence("The valve was not saved: " + m) + " The valve library is unchanged.");
    }
    // The program takes the valve only after the file holds it.
    addToProgram(app, {valve});
}

std::string loadValveLibrary(core::App& app) {
    const fs::path file = moveOldLibrary(app);
    try {
        const ValveLibrary library = readValveLibrary(file);
        // No library gives the same empty message as a library loaded.
        if (library.empty()) return {};
        // addToProgram runs last and cannot fail, so a refusal leaves the program without any
        // valve of the library. The message is returned rather than thrown.
        checkValveLibrary(library, libraryRules(app), file.string());
        addToProgram(app, library);
    } catch (const Error& e) {
        return refusedLibrary(sentence(e.what()));
    }
    return {};
}

datafile::NamedValues savedValveNameVariables(const core::State& state, graphics::Graphics& g) {
    datafile::NamedValues out;
    const std::pair<const char*, const char*> branches[] = {
        {"CompressionValve", kCompressionValveName}, {"ReboundValve", kReboundValveName}};
    for (const auto& [tag, variable] : branches) {
        const graphics::Control* c = g.findControl(core::kMainWindow, tag);
        if (!c) continue;
        // first is the count of data-set items, so the saved valves are items first+1 to the end.
        const std::size_t first = c->items.size() - std::min(c->items.size(), state.savedValves.size());
        const double item = c->value;
        // Only a whole item number within the saved valves gives a variable; a data-set valve
        // gives none. Example: 10 items and 3 saved valves give first 7, and value 9 writes the
        // name at items[8].
        if (item > static_cast<double>(first) && item <= static_cast<double>(c->items.size()) &&
            item == std::floor(item)) {
            out.emplace_back(variable, Value::text(c->items[static_cast<std::size_t>(item) - 1]));
        }
    }
    return out;
}

double damperFileValveItem(const datafile::NamedValues& vars, const std::string& nameVariable,
                           const std::function<double()>& checkedItem,
                           const std::vector<std::string>& items, const core::State& before,
                           const std::string& file) {
    const std::size_t first = items.size() - std::min(items.size(), before.savedValves.size());
    const Value* named = nullptr;
    // The first variable of that name is used.
    for (const auto& [n, v] : vars) {
        if (n == nameVariable) {
            named = &v;
            break;
        }
    }
    // An empty value counts as no name, and the item is then decided by checkedItem.
    if (named && !named->isEmpty()) {
        if (!named->isText()) {
            throw Error("The variable '" + nameVariable + "' in the damper file '" + file +
                        "' should be the name of a saved valve, but it is a " +
                        named->kindName() + ". Nothing was loaded.");
        }
        const std::string& name = named->text();
        if (const std::string problem = valveNameProblem(name); !problem.empty()) {
            throw Error("The variable '" + nameVariable + "' in the damper file '" + file +
                        "' names the saved valve '" + shownValveName(name) +
                        "', which no valve can be named: the name " + problem +
                        ". Nothing was loaded.");
        }
        // Only the saved items are searched, and the position is returned counted from 1. Example:
        // 7 data-set items then saved valves A and B: the name B gives 9.
        for (std::size_t i = first; i < items.size(); ++i) {
            if (items[i] == name) return static_cast<double>(i + 1);
        }
        throw Error("The damper file '" + file + "' uses the saved valve '" + shownValveName(name) +
                    "', which the valve library no longer holds. Nothing was loaded.");
    }
    // checkedItem runs only when the file names no saved valve.
    const double item = checkedItem();
    // An item in the saved range without a name means the item lists differ from those the file
    // was saved with.
    if (item > static_cast<double>(first)) {
        throw Error("The damper file '" + file + "' selects item " + text::numberToText(item) +
                    " of the valve pop-up, the saved valve '" +
                    items[static_cast<std::size_t>(item) - 1] +
                    "', but names no saved valve: it was saved with other item lists. Nothing "
                    "was loaded.");
    }
    return item;
}

}  // namespace kelmodex::files
