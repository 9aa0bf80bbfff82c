// The checks of globals that a data file brings in through "load".
#include "files/globaltable.h"
#include "files/loadedglobals.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "files/bleedfile.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

namespace {

// The six tables of the valving data set. A file that brings any one of them makes
// checkDataFileGlobals copy the missing ones from the state in use, and makes checkValving look at
// what changed.
const std::set<std::string> kValvingData = {"compvel",  "compforce", "rebvel",
                                            "rebforce", "bleedvel",  "bleedforce"};

// Every refusal in this file goes through here. Each message names the variable and the file and
// ends in the same closing sentence. The function never returns.
[[noreturn]] void refuse(const std::string& file, const std::string& name,
                         const std::string& what) {
    throw Error("The variable '" + name + "' in the file '" + file + "' " + what +
                ". Nothing was loaded.");
}

// An empty row passes, since all_of over an empty range is true.
bool allFinite(const core::Row& r) {
    return std::all_of(r.begin(), r.end(), [](double x) { return std::isfinite(x); });
}

// An absent value passes. Otherwise the value must lie from lowest to highest and have no
// fraction. A NaN fails both comparisons and is refused. HUGE_VAL as highest means no upper bound,
// and the message then names only the lowest. Example: counter 16 against 1..15 gives "is 16; it
// must be a whole number from 1 to 15 (the slot of the next curve)".
void checkWhole(const std::optional<double>& v, const std::string& name, double lowest,
                double highest, const std::string& file, const std::string& meaning) {
    if (!v) return;
    if (!(*v >= lowest && *v <= highest) || *v != std::floor(*v)) {
        const std::string range = highest == HUGE_VAL
                                      ? "a whole number of at least " + text::numberToText(lowest)
                                      : "a whole number from " + text::numberToText(lowest) +
                                            " to " + text::numberToText(highest);
        refuse(file, name,
               "is " + text::numberToText(*v) + "; it must be " + range + " (" + meaning + ")");
    }
}

// The first control character of a UTF-8 text: C0, DEL, or C1 (U+0080..U+009F).
std::size_t controlCharacterAt(const std::string& text) {
    // The loop walks bytes, not characters. The continuation bytes of a multi-byte UTF-8 character
    // are 0x80 or above, so they never match the C0 or DEL test.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return i;
        // A lone 0xC2 at the end is not taken for a control. The index returned points at the 0xC2
        // byte, and controlName relies on that to read the byte after it.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return i;
        }
    }
    return std::string::npos;
}

std::string controlName(const std::string& text, std::size_t at) {
    // The four most common controls get a word; every other one falls through to a code point.
    switch (text[at]) {
        case '\n':
            return "a line break";
        case '\r':
            return "a carriage return";
        case '\t':
            return "a tab";
        case '\0':
            return "a NUL character";
        default:
            break;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    // For a C1 control the code point is the second byte itself; for C0 and DEL it is the byte.
    // Example: the escape byte 0x1B gives "the control character U+001B".
    const unsigned code = c == 0xC2 ? static_cast<unsigned char>(text[at + 1]) : c;
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("the control character U+00") + kHex[code >> 4] + kHex[code & 15];
}

void checkFactor(const std::optional<double>& v, const std::string& name, const std::string& file) {
    // An absent factor passes. NaN and infinity fail isfinite, and zero or a negative value fails
    // the second test.
    if (v && !(std::isfinite(*v) && *v > 0)) {
        refuse(file, name,
               "is " + text::numberToText(*v) + "; a unit factor must be a positive number");
    }
}

void checkPair(const core::Row& a, const core::Row& b, const std::string& nameA,
               const std::string& nameB, const std::string& file, const std::string& variable) {
    // Only the lengths are compared. variable is the name the message leads with; nameA and nameB
    // say which two parts differ.
    if (a.size() != b.size()) {
        refuse(file, variable,
               "has " + std::to_string(a.size()) + " values in " + nameA + " but " +
                   std::to_string(b.size()) + " in " + nameB + "; they must be equally long");
    }
}

void checkOverlays(const std::vector<core::OverlayRecord>& records, const std::string& file) {
    // Empty records are skipped, and the first problem in any record ends the check by throwing.
    // Records are counted from 1 in messages, so the third record is called plotdata(3) and curve
    // record 3.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const core::OverlayRecord& r = records[i];
        if (r.isEmpty()) continue;
        const std::string name = "plotdata";
        const std::string which = "curve record " + std::to_string(i + 1);
        const std::string element = name + "(" + std::to_string(i + 1) + ")";
        checkOneLineText(r.curveID1, element + ".curveID1", file);
        checkOneLineText(r.curveID2, element + ".curveID2", file);
        checkPair(r.cmpvelocity, r.cmpforce, which + ".cmpvelocity", "cmpforce", file, name);
        checkPair(r.rebvelocity, r.rebforce, which + ".rebvelocity", "rebforce", file, name);
        checkPair(r.compression_velocity, r.compression_force, which + ".compression_velocity",
                  "compression_force", file, name);
        checkPair(r.rebound_velocity, r.rebound_force, which + ".rebound_velocity", "rebound_force",
                  file, name);
        // The finite test covers these four rows. The compression_ and rebound_ rows get the
        // length comparison above.
        for (const core::Row* row : {&r.cmpvelocity, &r.cmpforce, &r.rebvelocity, &r.rebforce}) {
            if (!allFinite(*row))
                refuse(file, name, "holds a value that is not finite in " + which);
        }
        // The area ratios and the motion ratio must be finite and above zero. The gas force must
        // only be finite, so any sign passes.
        const bool scalesGood = std::isfinite(*r.compscale) && *r.compscale > 0 &&
                                std::isfinite(*r.rebscale) && *r.rebscale > 0 &&
                                std::isfinite(*r.motionratio) && *r.motionratio > 0 &&
                                std::isfinite(*r.gasforce);
        if (!scalesGood) {
            refuse(file, name,
                   "has in " + which +
                       " an area ratio or motion ratio that is not a positive number, "
                       "or a gas force that is not finite");
        }
    }
}

void checkValving(const core::State& s, const std::vector<std::string>& taken,
                  const LoadContext& context, const std::string& file) {
    // Only what differs from the data set in use needs the check: that one is the
    // shipped data set or one that passed this check when it was loaded.
    const core::State& before = *context.current;
    // Each valving variable is paired with whether the loaded table equals the one in use.
    const std::pair<const char*, bool> same[] = {{"compvel", s.compvel == before.compvel},
                                                 {"compforce", s.compforce == before.compforce},
                                                 {"rebvel", s.rebvel == before.rebvel},
                                                 {"rebforce", s.rebforce == before.rebforce},
                                                 {"bleedvel", s.bleedvel == before.bleedvel},
                                                 {"bleedforce", s.bleedforce == before.bleedforce}};
    std::vector<std::string> brought;
    // The names are collected in the file's order. A valving variable that only repeats the table
    // in use is left out, and when every one does, the check is skipped.
    for (const auto& n : taken) {
        if (!kValvingData.count(n)) continue;
        for (const auto& [name, unchanged] : same) {
            if (n == name && !unchanged) brought.push_back(n);
        }
    }
    if (brought.empty()) return;
    model::ValvingData data{s.compvel, s.compforce, s.rebvel, s.rebforce, s.bleedvel, s.bleedforce};
    // An empty bleed curve is replaced by the bleed data file's curves through context.bleedData,
    // which are those the next Plot reads. When the context has no such function, the empty curve
    // goes to the check as it is.
    if ((data.bleedvel.empty() || data.bleedforce.empty()) && context.bleedData) {
        std::tie(data.bleedvel, data.bleedforce) = context.bleedData();
    }
    std::string names;
    for (const auto& n : brought) names += (names.empty() ? "" : ", ") + n;
    std::vector<model::Violation> violations;
    // checkValvingData may throw on a data set it cannot process. That becomes the same kind of
    // refusal, naming the file and the variables brought.
    try {
        violations = model::checkValvingData(data, context.popups);
    } catch (const std::exception& e) {
        // A data set so far off that the check itself cannot go on.
        throw Error("The file '" + file + "' brings a valving data set (" + names +
                    ") that the program cannot compute with: " + e.what() +
                    ". Nothing was loaded.");
    }
    if (violations.empty()) return;
    const model::Violation& first = violations.front();
    std::string more;
    // Only the first violation is spelled out; the rest are counted. Example: four violations end
    // in " (and 3 more problems)".
    if (violations.size() > 1) {
        more = " (and " + std::to_string(violations.size() - 1) + " more problems)";
    }
    throw Error("The file '" + file + "' brings a valving data set (" + names +
                ") that the program cannot compute with: " + first.where + ": " + first.detail +
                more + ". Nothing was loaded.");
}

}  // namespace

void checkOneLineText(const std::string& text, const std::string& name, const std::string& file) {
    const std::size_t at = controlCharacterAt(text);
    if (at == std::string::npos) return;
    std::string before = text.substr(0, at);
    // Keeps the message short: text longer than 20 bytes before the control is cut to "..." plus
    // its last 17 bytes. Example: a line break after 30 bytes shows "..." followed by bytes 14 to
    // 30.
    if (before.size() > 20) before = "..." + before.substr(before.size() - 17);
    refuse(file, name,
           "holds " + controlName(text, at) +
               (at == 0 ? std::string(" at its start") : " after \"" + before + "\"") +
               "; a text of a data file must be one line of printable characters");
}

void checkLoadedGlobals(const core::State& s, const std::vector<std::string>& taken,
                        const LoadContext& context, const std::string& file) {
    auto took = [&taken](const char* name) {
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    // Each check runs only for a variable the file brought. The first refusal throws, so this
    // order fixes which problem is reported when there are several.
    if (took("counter")) {
        checkWhole(s.counter, "counter", 1, 15, file, "the slot of the next curve");
    }
    if (took("counter2")) {
        checkWhole(s.counter2, "counter2", 0, HUGE_VAL, file, "the count of Plot actions");
    }
    // These selections and the compression bleed value are numbers counted from 1. Only the lower
    // bound is checked here.
    const std::pair<const char*, const std::optional<double>*> selections[] = {
        {"CompressionValve", &s.CompressionValve},
        {"ReboundValve", &s.ReboundValve},
        {"LSC", &s.LSC},
        {"LSR", &s.LSR},
        {"HSC", &s.HSC},
        {"HSR", &s.HSR},
        {"cbleedvalue", &s.cbleedvalue}};
    for (const auto& [name, value] : selections) {
        if (took(name)) checkWhole(*value, name, 1, HUGE_VAL, file, "an item or record number");
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"path", &s.path},         {"directory", &s.directory}, {"cvalve", &s.cvalve},
        {"rvalve", &s.rvalve},     {"cbleed", &s.cbleed},       {"rbleed", &s.rbleed},
        {"chigh", &s.chigh},       {"rhigh", &s.rhigh},         {"mrstr", &s.mrstr},
        {"curveID1", &s.curveID1}, {"curveID2", &s.curveID2}};
    for (const auto& [name, text] : texts) {
        if (took(name)) checkOneLineText(*text, name, file);
    }
    // fn and pn are optional texts, and an absent one passes.
    for (const auto& [name, text] : {std::pair{"fn", &s.fn}, std::pair{"pn", &s.pn}}) {
        if (took(name) && *text) checkOneLineText(**text, name, file);
    }
    if (took("sitous_vel")) checkFactor(s.sitous_vel, "sitous_vel", file);
    if (took("sitous_force")) checkFactor(s.sitous_force, "sitous_force", file);
    if (took("plotdata")) checkOverlays(s.plotdata, file);
    if (took("import")) {
        const core::NumberMatrix& m = s.import;
        // At least one row of three columns is needed. Only infinite values are refused, so a NaN
        // passes this check.
        if (m.rows == 0 || m.cols < 3) {
            refuse(file, "import",
                   "is a " + std::to_string(m.rows) + " x " + std::to_string(m.cols) +
                       " matrix; an imported curve needs at least one row of "
                       "three columns (velocity, compression force, rebound force)");
        }
        for (double x : m.data) {
            if (std::isinf(x)) refuse(file, "import", "holds an infinite value");
        }
    }
    // Either half of the pair starts the length comparison, because a half the file did not bring
    // was copied from the state in use by checkDataFileGlobals. The message names the file's
    // variable, Cvel when both came.
    if (took("Cvel") || took("Cforce")) {
        checkPair(s.Cvel, s.Cforce, "Cvel", "Cforce", file, took("Cvel") ? "Cvel" : "Cforce");
    }
    if (took("Rvel") || took("Rforce")) {
        checkPair(s.Rvel, s.Rforce, "Rvel", "Rforce", file, took("Rvel") ? "Rvel" : "Rforce");
    }
    if (took("ShockData")) {
        const core::ShockRecording& r = s.ShockData;
        // Only the two sample counts are compared.
        if (r.velocityData.size() != r.forceData.size()) {
            refuse(file, "ShockData",
                   "has " + std::to_string(r.velocityData.size()) +
                       " samples in Speed_1.Velocity.Data but " +
                       std::to_string(r.forceData.size()) +
                       " in Speed_1.Force.Data; a recording has one force per velocity");
        }
    }
    // The valving check runs only when the context asks for it.
    if (context.checkValving) checkValving(s, taken, context, file);
}

CheckedGlobals checkDataFileGlobals(const datafile::NamedValues& vars, const LoadContext& context,
                                    const std::string& file) {
    CheckedGlobals out;
    out.file = file;
    // The values are converted into an empty state, which the rules then read; the partners
    // they compare with (Cforce for Cvel, the rest of the valving data) come from the state in
    // use. A copy of that whole state would cost more than the check.
    core::State trial;
    std::vector<std::string> taken;
    // Each variable either names a global, in which case assignGlobal converts it into trial and
    // it is recorded in the file's order, or it is kept in others untouched.
    for (const auto& [name, value] : vars) {
        if (files::assignGlobal(trial, name, value, file)) {
            out.globals.emplace_back(name, value);
            taken.push_back(name);
        } else {
            out.others[name] = value;
        }
    }
    // A file that names no global returns here with nothing checked.
    if (taken.empty()) return out;
    auto took = [&taken](const char* name) {
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    const core::State& current = *context.current;
    // Copies a member from the state in use into trial when the file did not bring it, so the pair
    // checks compare the file's half with the half that will stay. Example: a file with Cvel alone
    // gets Cforce from the current state, and checkPair compares their lengths.
    auto partner = [&](const char* name, auto member) {
        if (!took(name)) trial.*member = current.*member;
    };
    partner("Cvel", &core::State::Cvel);
    partner("Cforce", &core::State::Cforce);
    partner("Rvel", &core::State::Rvel);
    partner("Rforce", &core::State::Rforce);
    const bool valving = std::any_of(taken.begin(), taken.end(),
                                     [](const std::string& n) { return kValvingData.count(n); });
    // The six tables are copied only when one of them came. Tables copied here equal the state in
    // use, so checkValving counts them as unchanged.
    if (valving) {
        partner("compvel", &core::State::compvel);
        partner("compforce", &core::State::compforce);
        partner("rebvel", &core::State::rebvel);
        partner("rebforce", &core::State::rebforce);
        partner("bleedvel", &core::State::bleedvel);
        partner("bleedforce", &core::State::bleedforce);
    }
    checkLoadedGlobals(trial, taken, context, file);
    // The slot is reported only when the file sets it.
    if (took("counter")) out.counter = trial.counter;
    return out;
}

void takeCheckedGlobals(core::State& s, const CheckedGlobals& checked) {
    // Converts the file's values again, this time into the real state, in the order the file holds
    // them.
    for (const auto& [name, value] : checked.globals) files::assignGlobal(s, name, value, checked.file);
}

std::pair<core::BleedTable, core::BleedTable> bleedDataOf(const core::App& app) {
    // Reads the bleed data file in the working directory on every call.
    return readBleedFile(bleedFilePath(app.workingDirectory())).tables();
}

}  // namespace kelmodex::files
