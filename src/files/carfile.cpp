// Car files: JSON a person can read and diff. Everything is read into a new car and checked
// before the caller takes it; a refusal names the file and the field as a path
// ("corners.LF.sprungMass").
#include "files/carfile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "files/carcorner.h"
#include "files/damperfile.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// The exact value the "format" member must hold. The reader refuses any other value, and a car
// save checks an existing file for it before replacing that file.
constexpr const char* kFormatName = "kelmodex car";
// Nesting a car file never reaches; a deeper text is refused before it is parsed.
constexpr int kMaxDepth = 64;

// A pop-up of the main window as a corner stores it: the item number under the damper file's
// name, the item's text beside it.
struct ChoiceField {
    // Key of the item number, the same name the damper file uses.
    const char* number;
    // Key of the item's text, which lets the reader find a saved valve again after the list has
    // moved.
    const char* text;
    // Member pointers into the set-up and into the main window's item lists, so one loop serves
    // every pop-up.
    core::Choice core::Setup::*choice;
    std::vector<std::string> model::ItemLists::*items;
};

// Reader::damper and checkWritableDamper walk this table in this order. damperJson finds entries
// here by the names damperVariableNames gives.
const ChoiceField kChoices[] = {
    {"cvalvevalue", "cvalve", &core::Setup::compressionValve, &model::ItemLists::compressionValves},
    {"cbleedvalue", "cbleed", &core::Setup::lsc, &model::ItemLists::lsc},
    {"chighvalue", "chigh", &core::Setup::hsc, &model::ItemLists::hsc},
    {"rvalvevalue", "rvalve", &core::Setup::reboundValve, &model::ItemLists::reboundValves},
    {"rbleedvalue", "rbleed", &core::Setup::lsr, &model::ItemLists::lsr},
    {"rhighvalue", "rhigh", &core::Setup::hsr, &model::ItemLists::hsr},
};

// A one-line text box of the main window, stored under its damper-file name; a set-up without the
// text is written as null.
struct TextField {
    const char* name;
    std::optional<std::string> core::Setup::*text;
};

// Each of these keys must be present in a damper object when read, though its value may be null.
const TextField kTexts[] = {
    {"mrstr", &core::Setup::motionRatio},
    {"internalstr", &core::Setup::internalShaft},
    {"externalstr", &core::Setup::externalShaft},
    {"pistonstr", &core::Setup::piston},
};

// Returns nullptr for a name that is no pop-up number, which sends damperJson on to the text or
// spring branch.
const ChoiceField* choiceField(const std::string& number) {
    for (const ChoiceField& f : kChoices) {
        if (number == f.number) return &f;
    }
    return nullptr;
}

const TextField* textField(const std::string& name) {
    for (const TextField& f : kTexts) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

// The byte position of the first control character (C0 or DEL), npos when none.
std::size_t controlByteAt(const std::string& text) {
    // Works on single bytes. The bytes of multi-byte UTF-8 characters are 0x80 or above and never
    // match, while tab, line feed and carriage return do.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return i;
    }
    return std::string::npos;
}

// ---- writing

ordered_json itemJson(const core::Choice& c) {
    // A choice the set-up does not hold, or a NaN or infinite item, is written as null.
    if (!c.present || !std::isfinite(c.item)) return nullptr;
    // Whole values below 1e15 in magnitude are written as JSON integers, which also keeps the cast
    // to long long in range. Example: 4.0 is written as 4; 2.5 stays 2.5.
    if (c.item == std::floor(c.item) && std::fabs(c.item) < 1e15) {
        return static_cast<long long>(c.item);
    }
    return c.item;
}

// What the reader would refuse of a corner's damper, refused before anything is written: a
// pop-up item that is no whole item number, a text of more than one line.
void checkWritableDamper(const core::Setup& s, const std::string& path) {
    for (const ChoiceField& f : kChoices) {
        const core::Choice& c = s.*(f.choice);
        if (!c.present) continue;
        // The same test the reader applies, so any item written here reads back. NaN fails the
        // first comparison.
        if (!(c.item >= 1) || c.item != std::floor(c.item) || !std::isfinite(c.item)) {
            throw Error(path + "." + f.number + ": item " + text::numberToText(c.item) +
                        " is not a whole item number; choose the item again");
        }
        // The pop-up item's text is checked as well, because the reader passes it through
        // lineText.
        if (controlByteAt(c.text) != std::string::npos) {
            throw Error(path + "." + f.text + ": the item's text holds a control character");
        }
    }
    for (const TextField& f : kTexts) {
        const auto& text = s.*(f.text);
        if (text && controlByteAt(*text) != std::string::npos) {
            throw Error(path + "." + f.name +
                        ": holds a control character (a line break or tab); retype it on one "
                        "line");
        }
    }
}

// Keys follow damperVariableNames' order, and ordered_json keeps insertion order in the output.
// Each pop-up adds two keys, its number and then its text.
ordered_json damperJson(const core::Setup& s) {
    ordered_json d = ordered_json::object();
    for (const std::string& name : damperVariableNames()) {
        if (const ChoiceField* f = choiceField(name)) {
            const core::Choice& c = s.*(f->choice);
            d[f->number] = itemJson(c);
            d[f->text] = c.present ? ordered_json(c.text) : ordered_json(nullptr);
        } else if (const TextField* t = textField(name)) {
            const auto& text = s.*(t->text);
            d[name] = text ? ordered_json(*text) : ordered_json(nullptr);
        } else {
            d[name] = nullptr;  // the spring values: no control of the main window holds them
        }
    }
    return d;
}

// ---- reading

std::string describe(const json& j) {
    // Short descriptions used inside refusal messages. A text longer than 40 characters is cut to
    // its first 37 plus "...".
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string: {
            std::string t = j.get<std::string>();
            if (t.size() > 40) t = t.substr(0, 37) + "...";
            return "the text \"" + t + "\"";
        }
        case json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            // Every JSON number kind is shown through a double, so a very large integer may appear
            // rounded.
            return text::numberToText(j.get<double>());
        default:
            return "of another kind";
    }
}

// The deepest nesting of lists and objects, outside strings (stops counting past the limit).
int nestingDepth(const std::string& text) {
    // A scan run before parsing, so a deeply nested text is refused before the parser descends
    // into it. Brackets inside strings, including those after an escaped quote, are not counted.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // Stops as soon as the limit is passed; the result is then kMaxDepth + 1, which is
            // enough for the callers' test.
            if (deepest > kMaxDepth) break;
        } else if (c == ']' || c == '}') {
            // Depth may go negative on an unbalanced text. Only the greatest depth matters here,
            // and the parser judges the balance.
            --depth;
        }
    }
    return deepest;
}

// Turns a parsed JSON tree into a Car, stopping at the first problem with a message that names the
// file and the field path. It holds references to the item lists and the file name, so it must not
// outlive them; carFromJson uses it only as a temporary.
class Reader {
  public:
    Reader(const model::ItemLists& lists, const std::string& what) : lists_(lists), what_(what) {}

    // Every refusal goes through here, so each message has the same shape: file, path, problem,
    // and "Nothing was loaded."
    [[noreturn]] void refuse(const std::string& path, const std::string& problem) const {
        throw Error("The car file '" + what_ + "' cannot be loaded: " + path + ": " + problem +
                    ". Nothing was loaded.");
    }

    // The member key of an object; nullptr when it is missing (and may be).
    const json* member(const json& object, const std::string& key) const {
        // find on a JSON value that is not an object returns end(), so callers get nullptr there
        // rather than an exception.
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    const json& required(const json& object, const std::string& key,
                         const std::string& path) const {
        const json* j = member(object, key);
        // refuse never returns, so a null j is never dereferenced.
        if (!j) refuse(path, "missing");
        return *j;
    }
    void requireObject(const json& j, const std::string& path, const std::string& what) const {
        // what names the expected content in the message. Example: "must be an object (a corner),
        // is a list".
        if (!j.is_object()) refuse(path, "must be an object (" + what + "), is " + describe(j));
    }

    // A free text of the car or a corner: missing is empty.
    std::string freeText(const json& object, const std::string& key,
                         const std::string& path) const {
        const json* j = member(object, key);
        // A missing key gives an empty text, but null or a number under the key is refused.
        if (!j) return {};
        if (!j->is_string()) refuse(path, "must be a text, is " + describe(*j));
        return j->get<std::string>();
    }

    // A text of the damper as a box or pop-up shows it: one line.
    std::optional<std::string> lineText(const json& j, const std::string& path) const {
        // Null means the set-up holds no such text; it is kept as nullopt, distinct from an empty
        // text.
        if (j.is_null()) return std::nullopt;
        if (!j.is_string()) refuse(path, "must be a text or null, is " + describe(j));
        std::string t = j.get<std::string>();
        if (const std::size_t at = controlByteAt(t); at != std::string::npos) {
            char code[8];
            // Shows the offending byte in hex at a 1-based position. Example: a tab at index 4
            // gives "0x09 at byte 5".
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(t[at]));
            refuse(path, "holds the control character " + std::string(code) + " at byte " +
                             std::to_string(at + 1) + "; it must be one line of text");
        }
        return t;
    }

    double rideNumber(const json& object, const std::string& key, const std::string& path,
                      double low, double high, const char* unit) const {
        // Missing, non-number, non-positive and out-of-range values are all refused.
        // cornerNumberProblem gives the same wording that checkCornerRide uses on writing.
        const json& j = required(object, key, path);
        if (!j.is_number()) {
            refuse(path, "must be a number (" + std::string(unit) + "), is " + describe(j));
        }
        const double v = j.get<double>();
        if (const std::string problem = cornerNumberProblem(v, low, high, unit); !problem.empty()) {
            refuse(path, problem);
        }
        return v;
    }

    // Resolves a pop-up's stored number and text against the main window's current list, so a
    // saved valve that moved in the library is found under its new number.
    core::Choice choice(const json& damper, const ChoiceField& f, const std::string& path) const {
        const std::vector<std::string>& items = lists_.*(f.items);
        const json& number = required(damper, f.number, path + "." + f.number);
        std::string text;
        // A missing text key and a null text both count as no text.
        if (const json* t = member(damper, f.text)) {
            text = lineText(*t, path + "." + f.text).value_or("");
        }
        // A null number is accepted only when the list is empty, giving a Choice with present
        // false. With a non-empty list, null falls through to the next check and is refused.
        if (number.is_null() && items.empty()) return {};  // the main window has no such pop-up
        if (!number.is_number()) {
            refuse(path + "." + f.number, "must be an item number, is " + describe(number));
        }
        const double n = number.get<double>();
        // Checked before choiceItem so the message can show the JSON value as written.
        if (!(n >= 1) || n != std::floor(n) || !std::isfinite(n)) {
            refuse(path + "." + f.number, "must be a whole item number, is " + describe(number));
        }
        // The error path names the text key when there is a text, since the text decides the item;
        // otherwise it names the number key.
        const std::string field = path + "." + (text.empty() ? f.number : f.text);
        double item = 0;
        try {
            item = choiceItem(core::Choice{true, n, text}, items, field);
        } catch (const Error& e) {
            // choiceItem's message already begins with the field path, so it is wrapped here
            // without refuse's path prefix.
            throw Error("The car file '" + what_ + "' cannot be loaded: " + e.what() +
                        ". Nothing was loaded.");
        }
        return core::choiceOf(items, item);
    }

    core::Setup damper(const json& d, const std::string& path) const {
        requireObject(d, path, "the damper's set-up");
        core::Setup s;
        // Fixes which problem is reported first: pop-ups in kChoices order, then the texts, then
        // the springs.
        for (const ChoiceField& f : kChoices) s.*(f.choice) = choice(d, f, path);
        for (const TextField& f : kTexts) {
            const std::string at = path + "." + f.name;
            s.*(f.text) = lineText(required(d, f.name, at), at);
        }
        // Spring values are never taken into the set-up. Null or a number is accepted and ignored;
        // anything else is refused.
        for (const char* spring : {"cspringvalue", "rspringvalue"}) {
            const json* j = member(d, spring);
            if (j && !j->is_null() && !j->is_number()) {
                refuse(path + "." + spring,
                       "must be null (no control of the main window holds it), is " + describe(*j));
            }
        }
        return s;
    }

    core::CarCorner corner(const json& c, const std::string& path) const {
        requireObject(c, path, "a corner");
        core::CarCorner corner;
        // The damper is read before the ride numbers, so a corner with problems in both reports
        // the damper's.
        corner.setup = damper(required(c, "damper", path + ".damper"), path + ".damper");
        corner.ride.sprungMass =
            rideNumber(c, "sprungMass", path + ".sprungMass", kMinCornerMass, kMaxCornerMass, "kg");
        corner.ride.unsprungMass = rideNumber(c, "unsprungMass", path + ".unsprungMass",
                                              kMinCornerMass, kMaxCornerMass, "kg");
        corner.ride.springRate = rideNumber(c, "springRate", path + ".springRate", kMinCornerRate,
                                            kMaxCornerRate, "N/mm");
        corner.ride.tyreRate =
            rideNumber(c, "tyreRate", path + ".tyreRate", kMinCornerRate, kMaxCornerRate, "N/mm");
        // Optional: a missing note gives an empty text.
        corner.note = freeText(c, "note", path + ".note");
        return corner;
    }

    core::SetupHistoryEntry historyEntry(const json& e, const std::string& path) const {
        requireObject(e, path, "a plotted set-up");
        core::SetupHistoryEntry entry;
        // time and id are optional free texts; only the damper is required.
        entry.time = freeText(e, "time", path + ".time");
        entry.idLine = freeText(e, "id", path + ".id");
        entry.setup = damper(required(e, "damper", path + ".damper"), path + ".damper");
        return entry;
    }

    // Example: a version of 2 or 2.0 passes as 2, and 2.5 is refused as not whole. A version above
    // kCarFormatVersion gets its own message before the below-1 check, so 0 gives "must be 1 to
    // N".
    int version(const json& top) const {
        const json* f = member(top, "format");
        if (!f) {
            refuse("format",
                   "missing: this is not a kelmodex car file (one begins "
                   "{\"format\": \"kelmodex car\", \"version\": ...)");
        }
        if (!f->is_string() || f->get<std::string>() != kFormatName) {
            refuse("format", "is " + describe(*f) + ", not \"" + kFormatName +
                                 "\": this is not a kelmodex car file");
        }
        const json& v = required(top, "version", "version");
        // get<double> reads integer and float JSON numbers alike, so 2 and 2.0 count the same.
        if (!v.is_number() || v.get<double>() != std::floor(v.get<double>())) {
            refuse("version", "must be a whole number, is " + describe(v));
        }
        const double n = v.get<double>();
        if (n > kCarFormatVersion) {
            throw Error("The car file '" + what_ +
                        "' was written by a newer kelmodex (car file version " +
                        text::numberToText(n) + "); this one reads versions 1 to " +
                        std::to_string(kCarFormatVersion) +
                        ". Open it with the newer kelmodex. Nothing was loaded.");
        }
        if (n < 1) {
            refuse("version", "must be 1 to " + std::to_string(kCarFormatVersion) + ", is " +
                                  text::numberToText(n));
        }
        return static_cast<int>(n);
    }

    core::Car car(const json& top) const {
        if (!top.is_object()) {
            throw Error("The car file '" + what_ + "' is not a kelmodex car file: it holds " +
                        describe(top) + ", not an object. Nothing was loaded.");
        }
        // The version picks the layout. Version 1 holds a list of corners, version 2 and later an
        // object keyed by corner name, and version 3 and later may carry a history.
        const int format = version(top);
        core::Car car;
        car.name = freeText(top, "name", "name");
        car.date = freeText(top, "date", "date");
        car.track = freeText(top, "track", "track");
        car.session = freeText(top, "session", "session");
        car.note = freeText(top, "note", "note");
        const json& corners = required(top, "corners", "corners");
        if (format == 1) {
            // The earlier layout: a list of the four corners in the order LF, RF, LR, RR.
            if (!corners.is_array() || corners.size() != 4) {
                refuse("corners",
                       "must be a list of four corners (LF, RF, LR, RR), is " +
                           (corners.is_array() ? "a list of " + std::to_string(corners.size())
                                               : describe(corners)));
            }
            for (std::size_t i = 0; i < 4; ++i) {
                // Version 1 paths use list indices ("corners[0]") rather than corner names.
                car.corners[i] = corner(corners[i], "corners[" + std::to_string(i) + "]");
            }
        } else {
            requireObject(corners, "corners", "the corners LF, RF, LR and RR");
            for (std::size_t i = 0; i < 4; ++i) {
                // Only the four named keys are read; any other key in the corners object is
                // ignored.
                const std::string name = model::kCornerNames[i];
                const std::string path = "corners." + name;
                car.corners[i] = corner(required(corners, name, path), path);
            }
        }
        if (format >= 3) {
            // An absent history gives an empty one; a history in a version 2 file is not read.
            if (const json* h = member(top, "history")) {
                if (!h->is_array()) {
                    refuse("history", "must be a list of plotted set-ups, is " + describe(*h));
                }
                for (std::size_t i = 0; i < h->size(); ++i) {
                    // One bad entry refuses the whole file; entries keep their list order.
                    car.history.push_back(
                        historyEntry((*h)[i], "history[" + std::to_string(i) + "]"));
                }
            }
        }
        return car;
    }

  private:
    const model::ItemLists& lists_;
    const std::string& what_;
};

// Example: 1572864 bytes gives "1.5 MB".
std::string sizeText(std::uintmax_t bytes) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return out;
}

}  // namespace

// Checks run in this order: finite, then positive, then range. Example: -3 gives "must be a
// positive number, is -3"; 20000 kg gives the range message.
std::string cornerNumberProblem(double value, double low, double high, const std::string& unit) {
    if (!std::isfinite(value)) return "must be a finite number (" + unit + ")";
    if (!(value > 0)) return "must be a positive number, is " + text::numberToText(value);
    if (value < low || value > high) {
        return "must be between " + text::numberToText(low) + " and " + text::numberToText(high) +
               " " + unit + ", is " + text::numberToText(value);
    }
    return {};
}

void checkCornerRide(const model::QuarterCar& ride, const std::string& path) {
    const struct {
        double value;
        const char* key;
        double low, high;
        const char* unit;
    } numbers[] = {
        {ride.sprungMass, "sprungMass", kMinCornerMass, kMaxCornerMass, "kg"},
        {ride.unsprungMass, "unsprungMass", kMinCornerMass, kMaxCornerMass, "kg"},
        {ride.springRate, "springRate", kMinCornerRate, kMaxCornerRate, "N/mm"},
        {ride.tyreRate, "tyreRate", kMinCornerRate, kMaxCornerRate, "N/mm"},
    };
    // Stops at the first bad number, in the order sprung mass, unsprung mass, spring rate, tyre
    // rate.
    for (const auto& n : numbers) {
        if (const std::string p = cornerNumberProblem(n.value, n.low, n.high, n.unit); !p.empty()) {
            throw Error(path + "." + n.key + ": " + p);
        }
    }
}

// Every corner and every history entry is checked before any text is returned. The result is
// indented by two spaces and ends with a newline.
std::string carToJson(const core::Car& car) {
    ordered_json top = ordered_json::object();
    top["format"] = kFormatName;
    top["version"] = kCarFormatVersion;
    top["name"] = car.name;
    top["date"] = car.date;
    top["track"] = car.track;
    top["session"] = car.session;
    top["note"] = car.note;
    ordered_json corners = ordered_json::object();
    for (std::size_t i = 0; i < 4; ++i) {
        const core::CarCorner& c = car.corners[i];
        const std::string name = model::kCornerNames[i];
        // A number the reader refuses is never written: the file must load again.
        try {
            // Paths use the corner name, as the reader's version 2 and later paths do, so errors
            // on writing and reading name a field alike.
            checkCornerRide(c.ride, "corners." + name);
            checkWritableDamper(c.setup, "corners." + name + ".damper");
        } catch (const Error& e) {
            throw Error("The car cannot be written: " + std::string(e.what()) + ".");
        }
        ordered_json corner = ordered_json::object();
        corner["damper"] = damperJson(c.setup);
        corner["sprungMass"] = c.ride.sprungMass;
        corner["unsprungMass"] = c.ride.unsprungMass;
        corner["springRate"] = c.ride.springRate;
        corner["tyreRate"] = c.ride.tyreRate;
        corner["note"] = c.note;
        corners[name] = std::move(corner);
    }
    top["corners"] = std::move(corners);
    // The history is always written, as an empty list when the car has none.
    ordered_json history = ordered_json::array();
    for (std::size_t i = 0; i < car.history.size(); ++i) {
        const core::SetupHistoryEntry& e = car.history[i];
        try {
            checkWritableDamper(e.setup, "history[" + std::to_string(i) + "].damper");
        } catch (const Error& err) {
            throw Error("The car cannot be written: " + std::string(err.what()) + ".");
        }
        ordered_json entry = ordered_json::object();
        entry["time"] = e.time;
        entry["id"] = e.idLine;
        entry["damper"] = damperJson(e.setup);
        history.push_back(std::move(entry));
    }
    top["history"] = std::move(history);
    try {
        // dump throws when a string is not valid UTF-8; that exception is turned into a message
        // asking to retype the text.
        return top.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        throw Error(
            "The car cannot be written: one of its texts (a name, note or damper text) "
            "is not valid UTF-8 text. Retype it.");
    }
}

core::Car carFromJson(const std::string& text, const model::ItemLists& lists,
                      const std::string& what) {
    // The size test comes first, and the nesting check then bounds the parser's depth before it
    // runs.
    if (text.size() > kMaxCarFileBytes) {
        throw Error("The car file '" + what + "' is " + sizeText(text.size()) +
                    "; a car file is at most 1 MB, so this is none. Nothing was loaded.");
    }
    if (nestingDepth(text) > kMaxDepth) {
        throw Error("The car file '" + what +
                    "' is not a kelmodex car file: its lists and "
                    "objects nest more than " +
                    std::to_string(kMaxDepth) + " deep. Nothing was loaded.");
    }
    json top;
    try {
        top = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string reason = e.what();
        // Strips the bracketed prefix that begins "[json.exception" up to "] ", so the message
        // shows only the reason.
        if (const auto close = reason.find("] ");
            reason.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
            reason = reason.substr(close + 2);
        }
        // e.byte is the parser's byte position of the error.
        throw Error("The car file '" + what + "' is not JSON text (" + reason + ", byte " +
                    std::to_string(e.byte) + "). Nothing was loaded.");
    } catch (const json::exception& e) {
        throw Error("The car file '" + what + "' is not JSON text (" + e.what() +
                    "). Nothing was loaded.");
    }
    // The Reader is a temporary, so its references to lists and what stay valid while it runs.
    return Reader(lists, what).car(top);
}

core::Car readCarFile(const std::string& file, const model::ItemLists& lists) {
    std::error_code ec;
    // With an error code, status does not throw; a status that cannot be found counts as not
    // existing.
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        throw Error("The car file '" + file + "' does not exist. Nothing was loaded.");
    }
    if (!fs::is_regular_file(status)) {
        throw Error("'" + file + "' is not a file; choose a car file. Nothing was loaded.");
    }
    // When the size cannot be found, ec is set and this test is skipped; the bounded read below
    // still enforces the limit.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxCarFileBytes) {
        throw Error("The car file '" + file + "' is " + sizeText(size) +
                    "; a car file is at most 1 MB, so this is none. Nothing was loaded.");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw Error("The car file '" + file + "' cannot be read (" + std::strerror(errno) +
                    "). Nothing was loaded.");
    }
    // Read at most one byte past the limit: a file that grew since is refused all the same.
    std::string text(kMaxCarFileBytes + 1, '\0');
    // A file shorter than the buffer sets eof and fail, which are expected here; only bad() counts
    // as a read error.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        throw Error("The car file '" + file + "' cannot be read. Nothing was loaded.");
    }
    // gcount gives the bytes actually read. A file over the limit leaves kMaxCarFileBytes + 1
    // bytes, which carFromJson refuses by size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return carFromJson(text, lists, file);
}

void writeCarFile(const std::string& file, const core::Car& car) {
    // The text is built first, so a car that cannot be written is refused before the existing file
    // is looked at.
    const std::string text = carToJson(car);
    std::error_code ec;
    // A car save replaces a car file only, never a damper file or any other file.
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0) {
        bool isCar = false;
        // A file larger than a car file can be, or whose size cannot be found, counts as not a car
        // file.
        if (!ec && fs::file_size(file, ec) <= kMaxCarFileBytes) {
            std::ifstream in(file, std::ios::binary);
            const std::string old{std::istreambuf_iterator<char>(in), {}};
            if (nestingDepth(old) <= kMaxDepth) {
                // With exceptions off, a text that is not JSON gives a discarded value, which is
                // no object, so isCar stays false.
                const json top = json::parse(old, nullptr, false);
                isCar = top.is_object() && top.contains("format") && top["format"] == kFormatName;
            }
        }
        if (!isCar) {
            throw Error("'" + file +
                        "' is not a car file; a car save replaces only a car file. "
                        "Nothing was saved; choose another name.");
        }
    }
    try {
        // Errors from the write are wrapped in a message that names the car save.
        datafile::writeFileBytes(file, text);
    } catch (const Error& e) {
        throw Error("The car was not saved: " + std::string(e.what()) +
                    ". A file that was there before is unchanged.");
    }
}

}  // namespace kelmodex::files
