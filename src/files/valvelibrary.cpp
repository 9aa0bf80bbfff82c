// The valve library: reading, checking, writing, and adding saved valves to the program.
#include "files/valvelibrary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/windows.h"
#include "files/loadedglobals.h"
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

// The variables of a library file: the names, then the records in the nested form of the
// data set's curve tables (a column of cells, one per valve, each an array of records).
const char* const kNames = "valvenames";
// Optional: each valve's seat part (libraries written before it was kept have none).
const char* const kSeats = "valveseats";
const char* const kTables[] = {"valvecompvel", "valvecompforce", "valverebvel", "valverebforce"};

using Records = std::vector<std::vector<double>>;
Records SavedValve::*const kFields[] = {&SavedValve::compVel, &SavedValve::compForce,
                                        &SavedValve::rebVel, &SavedValve::rebForce};
core::CurveTable core::State::*const kStateTables[] = {&core::State::compvel,
                                                       &core::State::compforce,
                                                       &core::State::rebvel,
                                                       &core::State::rebforce};

Value recordArray(const Records& records) {
    StructArray array{1, records.size(), {"data"}, {}};
    for (const auto& record : records) array.elements.push_back({Value(NumberMatrix::row(record))});
    return Value(std::move(array));
}

// A message as one sentence, ending in a full stop.
std::string sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    return text + ".";
}

[[noreturn]] void notALibrary(const fs::path& file, const std::string& what) {
    throw Error(sentence("The valve library '" + file.string() + "' cannot be read: " + what));
}

graphics::Control* valvePopup(graphics::Graphics& g, const char* tag) {
    graphics::Control* c = g.findControl(core::kMainWindow, tag);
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
        items->resize(items->size() - std::min(items->size(), s.savedValves.size()));
    }
    return lists;
}

// Appends checked valves to the program: the curve tables at the pop-ups' positions, the
// pop-ups' items and the state's names. Nothing here can fail.
void addToProgram(core::App& app, const ValveLibrary& valves) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    graphics::Control* popups[] = {valvePopup(g, "CompressionValve"), valvePopup(g, "ReboundValve")};
    for (const SavedValve& v : valves) {
        for (int t = 0; t < 4; ++t) {
            // Item n of the pop-up reads valve n of the table; a table longer than its list
            // keeps its unreachable tail behind the saved valve.
            core::CurveTable& table = s.*kStateTables[t];
            const std::size_t at = popups[t < 2 ? 0 : 1]->items.size();
            if (table.size() < at) table.resize(at);
            table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), v.*kFields[t]);
        }
        for (graphics::Control* c : popups) c->items.push_back(v.name);
        s.savedValves.push_back(v.name);
        s.savedValveSeats.resize(s.savedValves.size() - 1);
        s.savedValveSeats.push_back(v.seat);
    }
    g.touch(core::kMainWindow);
}

// Names and records of one library, by the data set's rules; file is for the message.
void checkNames(const ValveLibrary& library, const model::ItemLists& popups,
                const std::string& file) {
    std::set<std::string> seen;
    for (const SavedValve& v : library) {
        const std::string head = "The valve library '" + file + "' ";
        if (v.name.empty() || v.name.find_first_not_of(' ') == std::string::npos) {
            throw Error(head + "holds a valve without a name.");
        }
        if (std::any_of(v.name.begin(), v.name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            throw Error(head + "holds a valve name with a line break or another control "
                               "character; a name is one line.");
        }
        if (!seen.insert(v.name).second) {
            throw Error(head + "holds two valves named '" + v.name + "'.");
        }
        for (const auto* items : {&popups.compressionValves, &popups.reboundValves}) {
            if (std::find(items->begin(), items->end(), v.name) != items->end()) {
                throw Error(head + "holds a valve named '" + v.name +
                            "', the name of a valve of the data set.");
            }
        }
    }
}

std::string refusedLibrary(const std::string& message) {
    return message + " The valve library was not loaded; the pop-ups hold the data set's valves "
                     "only.";
}

}  // namespace

fs::path valveLibraryPath(const core::App& app) {
    return app.workingDirectory() / "data" / kValveLibraryFileName;
}

ValveLibrary readValveLibrary(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    std::vector<std::string> list = {kNames};
    list.insert(list.end(), std::begin(kTables), std::end(kTables));
    std::map<std::string, Value> vars;
    try {
        std::vector<std::string> wanted = list;
        wanted.push_back(kSeats);
        vars = datafile::readVariables(file, wanted);
    } catch (const Error& e) {
        notALibrary(file, e.what());
    }
    for (const std::string& name : list) {
        if (!vars.count(name)) notALibrary(file, "it has no variable '" + name + "'");
    }
    const Value& names = vars.at(kNames);
    if (!names.isCells() || (names.cells().cols != 1 && !names.cells().cells.empty())) {
        notALibrary(file, "'valvenames' is not a column of texts");
    }
    ValveLibrary library(names.cells().cells.size());
    for (std::size_t v = 0; v < library.size(); ++v) {
        const Value& name = names.cells().cells[v];
        if (!name.isText()) {
            notALibrary(file, "name " + std::to_string(v + 1) + " of 'valvenames' is not a text");
        }
        library[v].name = name.text();
    }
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
            if (seat.isText()) library[v].seat = seat.text();
        }
    }
    for (int t = 0; t < 4; ++t) {
        core::CurveTable table;
        try {
            table = core::toCurveTable(vars.at(kTables[t]), kTables[t], file.string());
        } catch (const Error& e) {
            notALibrary(file, e.what());
        }
        if (table.size() != library.size()) {
            notALibrary(file, std::string("'") + kTables[t] + "' holds " +
                                  std::to_string(table.size()) + " valves, 'valvenames' " +
                                  std::to_string(library.size()));
        }
        for (std::size_t v = 0; v < library.size(); ++v) library[v].*kFields[t] = std::move(table[v]);
    }
    return library;
}

void checkValveLibrary(const ValveLibrary& library, const model::ItemLists& popups,
                       const core::BleedTable& bleedvel, const core::BleedTable& bleedforce,
                       const std::string& file) {
    checkNames(library, popups, file);
    if (library.empty()) return;
    // A record holds velocity at given force: both rise together from zero. The anchored
    // records of a stack keep to this; a record that does not is no curve of a valve.
    for (const SavedValve& v : library) {
        for (int t = 0; t < 4; t += 2) {
            const Records& vel = v.*kFields[t];
            const Records& force = v.*kFields[t + 1];
            for (std::size_t k = 0; k < vel.size() && k < force.size(); ++k) {
                for (const Records::value_type* r : {&vel[k], &force[k]}) {
                    bool ok = r->empty() || (*r)[0] >= 0;
                    for (std::size_t i = 1; ok && i < r->size(); ++i) ok = (*r)[i] > (*r)[i - 1];
                    if (ok) continue;
                    throw Error("The valve library '" + file + "' holds records the program "
                                "cannot compute with: " + (t == 0 ? "compression" : "rebound") +
                                " of saved valve '" + v.name + "', record " +
                                std::to_string(k + 1) + ": the " +
                                (r == &vel[k] ? "velocities" : "forces") +
                                " do not rise from zero or above.");
                }
            }
        }
    }
    // The saved valves alone, as a data set of their own, reached through the data set's
    // adjuster menus: the same rules as a data set a damper file brings.
    model::ValvingData data;
    model::ItemLists items = popups;
    items.compressionValves.clear();
    for (const SavedValve& v : library) {
        data.compvel.push_back(v.compVel);
        data.compforce.push_back(v.compForce);
        data.rebvel.push_back(v.rebVel);
        data.rebforce.push_back(v.rebForce);
        items.compressionValves.push_back(v.name);
    }
    items.reboundValves = items.compressionValves;
    data.bleedvel = bleedvel;
    data.bleedforce = bleedforce;
    std::vector<model::Violation> violations;
    try {
        violations = model::checkValvingData(data, items);
    } catch (const std::exception& e) {
        throw Error("The valve library '" + file + "' holds records the program cannot compute "
                    "with: " + e.what() + ".");
    }
    if (violations.empty()) return;
    const model::Violation& first = violations.front();
    std::string more;
    if (violations.size() > 1) {
        more = " (and " + std::to_string(violations.size() - 1) + " more problems)";
    }
    throw Error("The valve library '" + file + "' holds records the program cannot compute with: " +
                first.where + ": " + first.detail + more + ".");
}

void writeValveLibrary(const fs::path& file, const ValveLibrary& library) {
    CellTable names{library.size(), 1, {}};
    for (const SavedValve& v : library) names.cells.push_back(Value::text(v.name));
    CellTable seats{library.size(), 1, {}};
    for (const SavedValve& v : library) seats.cells.push_back(Value::text(v.seat));
    datafile::NamedValues vars = {{kNames, Value(std::move(names))}};
    for (int t = 0; t < 4; ++t) {
        CellTable cells{library.size(), 1, {}};
        for (const SavedValve& v : library) cells.cells.push_back(recordArray(v.*kFields[t]));
        vars.emplace_back(kTables[t], Value(std::move(cells)));
    }
    vars.emplace_back(kSeats, Value(std::move(seats)));
    datafile::writeVariables(file, vars);
}

bool hasSavedValve(const core::App& app, const std::string& name) {
    const auto& names = app.state.savedValves;
    return std::find(names.begin(), names.end(), name) != names.end();
}

void saveValve(core::App& app, const SavedValve& valve) {
    const fs::path file = valveLibraryPath(app);
    const std::string unchanged = " The valve was not saved; the valve library is unchanged.";
    if (hasSavedValve(app, valve.name)) {
        throw Error("A saved valve named '" + valve.name +
                    "' already exists. Choose another name." + unchanged);
    }
    const model::ItemLists popups = dataSetLists(app.gfx, app.state);
    ValveLibrary library;
    try {
        // What the file holds now: a library another session of the program added to is
        // kept whole, and one that cannot be read is never written over.
        library = readValveLibrary(file);
        checkNames(library, popups, file.string());
        for (const SavedValve& v : library) {
            if (v.name == valve.name) {
                throw Error("The valve library '" + file.string() +
                            "' already holds a valve named '" + valve.name +
                            "'. Choose another name.");
            }
        }
        const auto [bleedvel, bleedforce] = bleedDataOf(app);
        checkValveLibrary({valve}, popups, bleedvel, bleedforce, file.string());
    } catch (const Error& e) {
        throw Error(sentence(e.what()) + unchanged);
    }
    library.push_back(valve);
    fs::create_directories(file.parent_path());
    try {
        writeValveLibrary(file, library);
    } catch (const Error& e) {
        throw Error(sentence("The valve was not saved: " + std::string(e.what())) +
                    " The valve library is unchanged.");
    }
    addToProgram(app, {valve});
}

std::string loadValveLibrary(core::App& app) {
    const fs::path file = valveLibraryPath(app);
    try {
        const ValveLibrary library = readValveLibrary(file);
        if (library.empty()) return {};
        const auto [bleedvel, bleedforce] = bleedDataOf(app);
        checkValveLibrary(library, dataSetLists(app.gfx, app.state), bleedvel, bleedforce,
                          file.string());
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
        const std::size_t first = c->items.size() - std::min(c->items.size(), state.savedValves.size());
        const double item = c->value;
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
    for (const auto& [n, v] : vars) {
        if (n == nameVariable) {
            named = &v;
            break;
        }
    }
    if (named && !named->isEmpty()) {
        if (!named->isText()) {
            throw Error("The variable '" + nameVariable + "' in the damper file '" + file +
                        "' should be the name of a saved valve, but it is a " +
                        named->kindName() + ". Nothing was loaded.");
        }
        const std::string& name = named->text();
        for (std::size_t i = first; i < items.size(); ++i) {
            if (items[i] == name) return static_cast<double>(i + 1);
        }
        throw Error("The damper file '" + file + "' uses the saved valve '" + name +
                    "', which the valve library no longer holds. Nothing was loaded.");
    }
    const double item = checkedItem();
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
