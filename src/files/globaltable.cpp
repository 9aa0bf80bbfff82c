// The name table of the globals: which names exist and how a value read
// from a data file replaces each one.
#include "files/globaltable.h"

#include <functional>

#include "platform/error.h"

namespace kelmodex::files {

using core::BleedTable;
using core::CurveTable;
using core::NumberMatrix;
using core::OverlayRecord;
using core::Row;
using core::ShockRecording;
using core::State;

using datafile::Value;

namespace {

// Builds the phrase used in kind errors: "an empty matrix", "a number" for 1 x 1, "a R x C
// matrix", or the value's kind name.
std::string describe(const Value& v) {
    if (v.isNumbers()) {
        const auto& m = v.numbers();
        if (m.isEmpty()) return "an empty matrix";
        if (m.rows == 1 && m.cols == 1) return "a number";
        return "a " + std::to_string(m.rows) + " x " + std::to_string(m.cols) + " matrix";
    }
    return "a " + v.kindName();
}

// Being noreturn lets the converters end on this call without a return statement.
[[noreturn]] void wrongKind(const std::string& file, const std::string& name,
                            const std::string& expected, const Value& v) {
    throw Error("The variable '" + name + "' in the data file '" + file + "' should be " +
                expected + ", but it is " + describe(v) + ".");
}

// An empty value gives nothing. Any numeric value with exactly one element gives that element,
// whatever its shape.
std::optional<double> toOptionalNumber(const Value& v, const std::string& name,
                                       const std::string& file) {
    if (v.isEmpty()) return std::nullopt;
    if (v.isNumbers() && v.numbers().data.size() == 1) return v.numbers().data[0];
    wrongKind(file, name, "a single number", v);
}

// Unlike toOptionalNumber, an empty value is an error here.
double toNumber(const Value& v, const std::string& name, const std::string& file) {
    if (v.isNumbers() && v.numbers().data.size() == 1) return v.numbers().data[0];
    wrongKind(file, name, "a single number", v);
}

// An empty value reads as empty text; numbers are refused.
std::string toText(const Value& v, const std::string& name, const std::string& file) {
    if (v.isText()) return v.text();
    if (v.isEmpty()) return {};
    wrongKind(file, name, "a text", v);
}

// Accepts an empty matrix, a single row or a single column and returns its elements flat. A 2 x 3
// matrix is refused.
Row toRow(const Value& v, const std::string& name, const std::string& file) {
    if (v.isNumbers()) {
        const auto& m = v.numbers();
        if (m.isEmpty() || m.rows == 1 || m.cols == 1) return m.data;
    }
    wrongKind(file, name, "a row or column of numbers", v);
}

std::optional<std::string> toDialogText(const Value& v, const std::string& name,
                                        const std::string& file) {
    // A lone 0 is how a cancelled dialog is stored, so it yields nothing. An empty value still
    // yields empty text, not nothing.
    if (v.isNumbers() && v.numbers().data.size() == 1 && v.numbers().data[0] == 0) {
        return std::nullopt;  // a cancelled dialog
    }
    return toText(v, name, file);
}

// Reads the field of element 0 only. It gives null when the value is not a struct, has no elements
// or lacks the field.
const Value* structField(const Value& v, const std::string& field) {
    if (!v.isStruct() || v.structs().size() == 0 || !v.structs().hasField(field)) return nullptr;
    return &v.structs().field(0, field);
}

// Follows Speed_1, then Force.Data and Velocity.Data. A missing link anywhere gives one error
// describing the whole record.
ShockRecording toShockRecording(const Value& v, const std::string& file) {
    const std::string name = "ShockData";
    const Value* speed = structField(v, "Speed_1");
    const Value* force = speed ? structField(*speed, "Force") : nullptr;
    const Value* velocity = speed ? structField(*speed, "Velocity") : nullptr;
    const Value* forceData = force ? structField(*force, "Data") : nullptr;
    const Value* velocityData = velocity ? structField(*velocity, "Data") : nullptr;
    if (!forceData || !velocityData) {
        wrongKind(file, name, "a record with Speed_1.Force.Data and Speed_1.Velocity.Data", v);
    }
    ShockRecording r;
    r.forceData = toRow(*forceData, "ShockData.Speed_1.Force.Data", file);
    r.velocityData = toRow(*velocityData, "ShockData.Speed_1.Velocity.Data", file);
    return r;
}

// Each element of the struct array becomes one record. A field the array lacks gives an empty row,
// no number or empty text.
std::vector<OverlayRecord> toOverlays(const Value& v, const std::string& file) {
    std::vector<OverlayRecord> out;
    if (v.isEmpty()) return out;
    if (!v.isStruct()) wrongKind(file, "plotdata", "an array of curve records", v);
    const auto& s = v.structs();
    auto row = [&](std::size_t i, const char* f) {
        return s.hasField(f) ? toRow(s.field(i, f), std::string("plotdata.") + f, file) : Row{};
    };
    auto number = [&](std::size_t i, const char* f) -> std::optional<double> {
        if (!s.hasField(f)) return std::nullopt;
        return toOptionalNumber(s.field(i, f), std::string("plotdata.") + f, file);
    };
    auto text = [&](std::size_t i, const char* f) {
        return s.hasField(f) ? toText(s.field(i, f), std::string("plotdata.") + f, file)
                             : std::string();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        OverlayRecord r;
        r.cmpvelocity = row(i, "cmpvelocity");
        r.cmpforce = row(i, "cmpforce");
        r.rebvelocity = row(i, "rebvelocity");
        r.rebforce = row(i, "rebforce");
        r.compscale = number(i, "compscale");
        r.rebscale = number(i, "rebscale");
        r.gasforce = number(i, "gasforce");
        r.motionratio = number(i, "motionratio");
        r.compression_velocity = row(i, "compression_velocity");
        r.compression_force = row(i, "compression_force");
        r.rebound_velocity = row(i, "rebound_velocity");
        r.rebound_force = row(i, "rebound_force");
        r.curveID1 = text(i, "curveID1");
        r.curveID2 = text(i, "curveID2");
        // A record with compscale must also have the other three, since sampleForExport
        // dereferences all four. A record without compscale passes even when those are absent.
        if (r.compscale && !(r.rebscale && r.gasforce && r.motionratio)) {
            throw Error("The curve record " + std::to_string(i + 1) + " of 'plotdata' in '" +
                        file + "' lacks its scales, gas force or motion ratio.");
        }
        out.push_back(std::move(r));
    }
    return out;
}

using Assign = std::function<void(State&, const Value&, const std::string&)>;

// Window references have fromFile false and no assign function.
struct Entry {
    bool fromFile;  // window references are never taken from a file
    Assign assign;
};

// Each kind of global converts its file value in one way; the entries below
// only say which member a name stands for.
template <typename Member, typename Part, typename Convert>
std::pair<const std::string, Entry> global(std::string name, Member Part::*member,
                                           Convert convert) {
    // The converter runs before the assignment, so a throw leaves the global unchanged. The cast
    // reaches the part of State that declares the member.
    Assign assign = [member, convert, name](State& s, const Value& v, const std::string& f) {
        static_cast<Part&>(s).*member = convert(v, name, f);
    };
    return {name, Entry{true, std::move(assign)}};
}

// assignGlobal checks fromFile before calling, so the null assign is never called.
std::pair<const std::string, Entry> windowReference(std::string name) {
    return {std::move(name), Entry{false, nullptr}};
}

// Keeps the file value unchanged, for globals that store it raw.
Value asIs(const Value& v, const std::string&, const std::string&) { return v; }

// Any numeric matrix is accepted, the empty one included.
NumberMatrix toMatrix(const Value& v, const std::string& name, const std::string& file) {
    if (!v.isNumbers()) wrongKind(file, name, "a matrix of numbers", v);
    return v.numbers();
}

// Adapts to the converter signature. The name is dropped because the record's messages name the
// variable themselves.
ShockRecording toShock(const Value& v, const std::string&, const std::string& file) {
    return toShockRecording(v, file);
}

std::vector<OverlayRecord> toPlotdata(const Value& v, const std::string&,
                                      const std::string& file) {
    return toOverlays(v, file);
}

// Built once on first use. As a std::map it finds names by exact, case-sensitive match.
const std::map<std::string, Entry>& table() {
    static const std::map<std::string, Entry> t = {
        global("path", &State::path, toText),
        global("directory", &State::directory, toText),
        global("xmin", &State::xmin, toOptionalNumber),
        global("xmax", &State::xmax, toOptionalNumber),
        global("ymin", &State::ymin, toOptionalNumber),
        global("ymax", &State::ymax, toOptionalNumber),
        global("siunits", &State::siunits, toOptionalNumber),
        global("usunits", &State::usunits, toOptionalNumber),
        global("CompressionValve", &State::CompressionValve, toOptionalNumber),
        global("ReboundValve", &State::ReboundValve, toOptionalNumber),
        global("cvalve", &State::cvalve, toText),
        global("rvalve", &State::rvalve, toText),
        global("LSC", &State::LSC, toOptionalNumber),
        global("LSR", &State::LSR, toOptionalNumber),
        global("HSC", &State::HSC, toOptionalNumber),
        global("HSR", &State::HSR, toOptionalNumber),
        global("cbleed", &State::cbleed, toText),
        global("rbleed", &State::rbleed, toText),
        global("chigh", &State::chigh, toText),
        global("rhigh", &State::rhigh, toText),
        global("cbleedvalue", &State::cbleedvalue, toOptionalNumber),
        global("mrstr", &State::mrstr, toText),
        global("compvel", &State::compvel, toCurveTable),
        global("compforce", &State::compforce, toCurveTable),
        global("rebvel", &State::rebvel, toCurveTable),
        global("rebforce", &State::rebforce, toCurveTable),
        global("bleedvel", &State::bleedvel, toBleedTable),
        global("bleedforce", &State::bleedforce, toBleedTable),
        global("sitous_vel", &State::sitous_vel, toOptionalNumber),
        global("sitous_force", &State::sitous_force, toOptionalNumber),
        global("plotdata", &State::plotdata, toPlotdata),
        global("counter", &State::counter, toNumber),
        global("counter2", &State::counter2, toNumber),
        global("curveID1", &State::curveID1, toText),
        global("curveID2", &State::curveID2, toText),
        windowReference("plothandle"),
        windowReference("IDhandle"),
        windowReference("plothandle_lht"),
        windowReference("balance_lht"),
        windowReference("ID_lht"),
        windowReference("plothandle_rht"),
        windowReference("balance_rht"),
        windowReference("ID_rht"),
        global("import", &State::import, toMatrix),
        global("Cvel", &State::Cvel, toRow),
        global("Cforce", &State::Cforce, toRow),
        global("Rvel", &State::Rvel, toRow),
        global("Rforce", &State::Rforce, toRow),
        global("ShockData", &State::ShockData, toShock),
        global("fn", &State::fn, toDialogText),
        global("pn", &State::pn, toDialogText),
        global("filename", &State::filename, asIs),
        global("mr", &State::mr, asIs),
        global("compression_velocity", &State::compression_velocity, asIs),
        global("compression_force", &State::compression_force, asIs),
        global("rebound_velocity", &State::rebound_velocity, asIs),
        global("rebound_force", &State::rebound_force, asIs),
    };
    return t;
}

// Reads the data field of element k. Errors name it 1-based, such as compvel{2}(3).data.
Row recordData(const Value& records, std::size_t k, const std::string& where,
               const std::string& file) {
    const auto& s = records.structs();
    if (!s.hasField("data")) {
        throw Error("The records of " + where + " in '" + file + "' have no field 'data'.");
    }
    return toRow(s.field(k, "data"), where + "(" + std::to_string(k + 1) + ").data", file);
}

}  // namespace

// Names come in the map's byte order, so capitalised names such as "CompressionValve" come before
// all lowercase ones.
const std::vector<std::string>& globalNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, entry] : table()) n.push_back(name);
        return n;
    }();
    return names;
}

// Holds 45 names and then mat0 to mat20, 21 more since the bound is inclusive. The window
// references and the mat names are not assignable, so assignGlobal returns false for them.
const std::vector<std::string>& startupLoadList() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l = {
            "ID_lht", "ID_rht", "IDhandle", "ShockData", "balance_lht", "balance_rht",
            "cbleed", "cbleedvalue", "chigh", "compforce", "compression_force",
            "compression_velocity", "compvel", "counter", "counter2", "curveID1", "curveID2",
            "cvalve", "directory", "filename", "fn", "import", "mr", "mrstr", "path",
            "plotdata", "plothandle", "plothandle_lht", "plothandle_rht", "pn", "rbleed",
            "rebforce", "rebound_force", "rebound_velocity", "rebvel", "rhigh", "rvalve",
            "sitous_force", "sitous_vel", "siunits", "usunits", "xmax", "xmin", "ymax", "ymin"};
        for (int i = 0; i <= 20; ++i) l.push_back("mat" + std::to_string(i));
        return l;
    }();
    return list;
}

// Unknown names and window references both return false and leave the state untouched. A
// conversion error propagates with the global unchanged.
bool assignGlobal(State& state, const std::string& name, const Value& value,
                  const std::string& file) {
    auto it = table().find(name);
    if (it == table().end() || !it->second.fromFile) return false;
    it->second.assign(state, value, file);
    return true;
}

// Expects cells; only column 0 of each cell row is read, as a struct array of records.
CurveTable toCurveTable(const Value& value, const std::string& variable, const std::string& file) {
    if (!value.isCells()) wrongKind(file, variable, "a column of cells of curve records", value);
    const auto& cells = value.cells();
    // The rows come from the file's header: they must be rows the file holds before a table
    // of that many valves is made.
    if (cells.rows != 0 && (cells.cols == 0 || cells.cells.size() / cells.cols != cells.rows)) {
        wrongKind(file, variable, "a column of cells of curve records", value);
    }
    // One entry per cell row, made before filling, so each valve keeps its position.
    CurveTable out(cells.rows);
    for (std::size_t v = 0; v < cells.rows; ++v) {
        const Value& records = cells.at(v, 0);
        const std::string where = variable + "{" + std::to_string(v + 1) + "}";
        // An empty cell leaves that valve with no curves but keeps its place, so later valve
        // numbers stay aligned.
        if (records.isEmpty()) continue;
        if (!records.isStruct()) wrongKind(file, where, "an array of curve records", records);
        for (std::size_t k = 0; k < records.structs().size(); ++k) {
            out[v].push_back(recordData(records, k, where, file));
        }
    }
    return out;
}

// An empty value gives an empty table; otherwise one row is taken from each element's data field.
BleedTable toBleedTable(const Value& value, const std::string& variable, const std::string& file) {
    if (value.isEmpty()) return {};
    if (!value.isStruct()) wrongKind(file, variable, "an array of bleed curve records", value);
    BleedTable out;
    for (std::size_t k = 0; k < value.structs().size(); ++k) {
        out.push_back(recordData(value, k, variable, file));
    }
    return out;
}

}  // namespace kelmodex::files
