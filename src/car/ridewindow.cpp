// The "Ride" window, built from the graphics model's ordinary controls and axes. It reads and
// draws only in its own figure; the curves come from the chart's overlays, the quarter car from
// the car's corner chosen in the window.
#include "car/ridewindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/kelmodex_processor.h"
#include "core/setup.h"
#include "core/windows.h"
#include "model/curvenumbers.h"
#include "model/ride.h"
#include "model/trackdata.h"
#include "model/units.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "plot/windowkit.h"

namespace kelmodex::car {

namespace {

using plot::kit::label;
using plot::kit::box;
using plot::kit::popup;
using plot::kit::button;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

using plot::kit::kLabel;
// Foreground of a row whose curve cannot ride and of a status line that reports a problem; every
// other row and status uses kLabel.
constexpr graphics::Color kProblem{0.6, 0, 0};
// The client area: with its frame and title bar it fits a 1366 x 768 screen.
constexpr double kWidth = 1180, kHeight = 660;
// The table runs from 12 pixels in to 12 pixels short of the right edge, so it is 1156 pixels
// wide, one text row every 15 pixels.
constexpr double kRowHeight = 15, kTableLeft = 12, kTableWidth = kWidth - 24;
// A character of the rows' fixed-pitch font, in pixels, rounded up (8 pt at 96 dpi).
constexpr double kCharPixels = 7;
// Widths in characters of the table's first two columns: the overlay number takes kCurveChars, and
// the identification is kept between kMinIdChars and kMaxIdChars.
constexpr std::size_t kCurveChars = 6, kMinIdChars = 12, kMaxIdChars = 56;
// The rows line their columns up by padding with spaces, which works only because every character
// of this font is equally wide.
const graphics::Font kRowFont{"courier", 8};

// ---- the controls ----

bool isOpen(const core::App& app) {
    // A number of 0 means the window was never opened in this session, and the tag check keeps a
    // closed window's number from matching some other figure.
    const int n = app.state.rideWindow;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kRideWindowTag;
}

// Throws kelmodex::Error when the tag is missing, so callers can use the reference without a
// check.
Control& control(core::App& app, const std::string& tag) {
    Control* c = app.gfx.findControl(app.state.rideWindow, tag);
    if (!c) throw Error("The Ride window has no control '" + tag + "'.");
    return *c;
}

// Used only for the four axes that openRideWindow adds with these tags.
graphics::Axes& axesOf(core::App& app, const std::string& tag) {
    return app.gfx.axes(app.gfx.findOne(app.state.rideWindow, tag));
}

// The window follows the main chart's unit system and has no setting of its own.
bool chartSI(const core::App& app) {
    return model::isSI(core::unitsOf(app.gfx));
}

// ---- texts ----

std::string format(const char* f, double v) {
    // Callers pass a format with exactly one double conversion; output longer than 63 bytes is cut
    // by snprintf.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Characters as shown (UTF-8 continuation bytes take no place).
std::size_t shownLength(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are not counted: "body
    // \xce\xb6" is 7 bytes but 6 shown characters.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads to w shown characters; a longer text keeps w - 1 characters and ends with "~". For "abcdef"
// and w = 4 the loop keeps "abc", stops at "d", and returns "abc~" with no padding.
std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    if (n > w) {
        // Cut at a character boundary, leaving room for the mark.
        std::string out;
        std::size_t shown = 0;
        for (char c : s) {
            if ((c & 0xC0) != 0x80) {
                // The loop stops only before a lead byte, so the continuation bytes of a kept
                // character are always copied too and no character is split.
                if (shown + 1 >= w) break;
                ++shown;
            }
            out += c;
        }
        return out + "~" + std::string(w - shown - 1, ' ');
    }
    return s + std::string(w - n, ' ');
}
// Never cuts: a text at least w wide comes back as it is; showTable sizes its widths so that no
// cell exceeds them.
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}

// A message in a cell must not break the window's single-line row or the tab-separated text, so
// tabs and line breaks become spaces.
std::string oneLine(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// ---- the kerb boxes ----

struct KerbBox {
    // The control's tag, and also the last part of the setting key that remembers the box.
    const char* tag;
    const char* name;  // as messages name it
    const char* tooltip;
};
// The order is the order of the boxes from left to right and the order in which kerbOf checks
// them, so a bad height is reported before anything else.
constexpr KerbBox kKerbBoxes[4] = {
    {"height", "kerb height", "How far the road rises over the kerb"},
    {"length", "kerb length", "The length of the ramp up the kerb, in metres"},
    {"speed", "speed", "The car's speed over the kerb, in metres per second"},
    {"duration", "duration", "How long the strike is followed, in seconds"},
};

// Only the height changes with the unit system; length, speed and duration are in SI in both. Any
// tag not matched above gets seconds.
std::string kerbUnit(const char* tag, bool si) {
    if (std::strcmp(tag, "height") == 0) return si ? "mm" : "inch";
    if (std::strcmp(tag, "length") == 0) return "m";
    if (std::strcmp(tag, "speed") == 0) return "m/s";
    return "s";
}

// Each unit system keeps its own kerb, for example "ride/us/height", so switching the chart's
// units shows the kerb last typed in that system rather than a converted one.
std::string settingKey(bool si, const char* what) {
    return std::string("ride/") + (si ? "si/" : "us/") + what;
}

// A box's number in its unit and the kerb's field in SI.
double& kerbField(model::Kerb& k, const char* tag) {
    // Returns a reference so that reading and writing share one mapping; any tag not matched above
    // maps to the duration.
    if (std::strcmp(tag, "height") == 0) return k.height;
    if (std::strcmp(tag, "length") == 0) return k.length;
    if (std::strcmp(tag, "speed") == 0) return k.speed;
    return k.duration;
}
// The kerb keeps the height in metres and the box shows millimetres or inches: 0.025 m shows as 25
// in SI, and as 25 divided by model::kMillimetresPerInch in US.
double shownValue(const model::Kerb& k, const char* tag, bool si) {
    // The const_cast only lets the shared mapping be reused; the field is read, never written.
    double v = kerbField(const_cast<model::Kerb&>(k), tag);
    if (std::strcmp(tag, "height") == 0) {
        v *= 1000;  // mm
        if (!si) v /= model::kMillimetresPerInch;
    }
    return v;
}
// The inverse of shownValue: a US height of 1 becomes model::kMillimetresPerInch millimetres, then
// that divided by 1000 metres.
void setFromShown(model::Kerb& k, const char* tag, double v, bool si) {
    if (std::strcmp(tag, "height") == 0) {
        if (!si) v *= model::kMillimetresPerInch;
        v /= 1000;
    }
    kerbField(k, tag) = v;
}

// Reads the four texts as a kerb; throws kelmodex::Error naming the first box that is no
// number or that the ride model refuses.
model::Kerb kerbOf(const std::function<std::string(const char*)>& text, bool si) {
    // Starts from the default kerb, and each of the four boxes then overwrites its own field.
    model::Kerb k;
    for (const KerbBox& b : kKerbBoxes) {
        const std::string typed = text(b.tag);
        // Text that is no number, and NaN or infinity, are refused here with the unit the box
        // expects.
        const std::optional<double> v = text::toNumber(typed);
        if (!v || !std::isfinite(*v)) {
            throw Error(std::string("The ") + b.name + " '" + typed + "' is not a number: type one in " +
                        kerbUnit(b.tag, si) + ".");
        }
        // The height is checked in the box's unit, so that the message shows what was typed.
        if (std::strcmp(b.tag, "height") == 0 && !(*v > 0)) {
            throw Error(std::string("The kerb height ") + typed + " " + kerbUnit(b.tag, si) +
                        " is not a positive number.");
        }
        // Only the height is converted; ranges of the other fields are left to model::checkKerb
        // below.
        setFromShown(k, b.tag, *v, si);
    }
    // checkKerb reports with model::RideError, and its message is thrown again as kelmodex::Error,
    // the type that typedKerb catches before it restores the boxes.
    try {
        model::checkKerb(k);
    } catch (const model::RideError& e) {
        throw Error(e.what());
    }
    return k;
}

// The kerb of a unit system as remembered; the defaults where it was never set or no longer
// reads.
model::Kerb rememberedKerb(core::App& app, bool si) {
    // A default-constructed kerb: its values fill keys never written, and it is returned whole
    // when the remembered ones are refused.
    const model::Kerb defaults;
    try {
        return kerbOf(
            [&](const char* tag) {
                // Each box falls back on its own, so a kerb can mix remembered fields with default
                // ones.
                return app.services->readSetting(settingKey(si, tag))
                    .value_or(text::numberToText(shownValue(defaults, tag, si)));
            },
            si);
    } catch (const std::exception&) {
        // A remembered set that no longer reads, or that checkKerb refuses, gives all four
        // defaults, not a partly remembered kerb.
        return defaults;
    }
}

// Shows the kerb of the chart's unit system in the boxes, with its units in the labels; the
// height label's value marks the system shown (1 SI, 2 US).
void loadBoxes(core::App& app, bool si) {
    // The boxes always show a kerb that kerbOf accepted or the defaults, never raw remembered
    // text.
    const model::Kerb k = rememberedKerb(app, si);
    static const std::map<std::string, std::string> names = {
        {"height", "Kerb height"}, {"length", "length"}, {"speed", "speed"}, {"duration", "duration"}};
    for (const KerbBox& b : kKerbBoxes) {
        control(app, b.tag).string = text::numberToText(shownValue(k, b.tag, si));
        control(app, std::string(b.tag) + "Label").string =
            names.at(b.tag) + " (" + kerbUnit(b.tag, si) + "):";
    }
    // refresh compares this mark with the chart's system and reloads the boxes only when the two
    // differ, so typed numbers are otherwise left alone.
    control(app, "heightLabel").value = si ? 1 : 2;
}

// ---- the curves ----

struct RideCurve {
    // The chart's overlay number; it heads the row and fills the baseline pop-up.
    int overlay = 0;
    std::string id;
    model::CurveBranch compression, rebound;  // SI, as drawn
    std::optional<model::RideNumbers> numbers;
    // Filled only when rideNumbers threw; the row then shows it in place of numbers.
    std::string why;  // why the curve cannot ride; numbers then empty
};

// The overlays the chart draws, in SI. The chart's own branches in SI are the US chart's
// curves converted back, without the rounding of a round trip.
std::vector<RideCurve> chartCurves(const core::App& app) {
    // A new entry starts whenever the overlay differs from the previous branch's, so the two
    // branches of an overlay are joined only when they arrive one after the other.
    std::vector<RideCurve> out;
    const std::vector<int>& hidden = app.state.hiddenCurves;
    for (const plot::ChartBranch& b : plot::chartBranches(app.state, app.state, true)) {
        if (b.overlay == 0) continue;  // the held measured curves are no damper of the car
        // Curves hidden on the chart are left out of the table and the plots as well.
        if (std::find(hidden.begin(), hidden.end(), b.overlay) != hidden.end()) continue;
        if (out.empty() || out.back().overlay != b.overlay) {
            out.push_back({});
            out.back().overlay = b.overlay;
        }
        RideCurve& c = out.back();
        // rfind with position 0 tests whether the id starts with the prefix; the "Comp: " or "Reb:
        // " mark is dropped so that both branches can share one name.
        std::string part = b.id;
        for (const char* prefix : {"Comp: ", "Reb: "}) {
            if (part.rfind(prefix, 0) == 0) part = part.substr(std::strlen(prefix));
        }
        // Any branch not named "compression" is taken as the rebound branch.
        if (b.branch == "compression") {
            c.compression = {b.velocity, b.force};
            c.id = part;
        } else {
            c.rebound = {b.velocity, b.force};
            // With compression "Comp: A12", a rebound "Reb: A12" leaves the id "A12", while "Reb:
            // B7" makes it "A12 / B7".
            if (part != c.id) c.id += c.id.empty() ? part : " / " + part;
        }
    }
    return out;
}

// Results by everything they are computed from, so that an action that changes one curve (or
// none) computes only that one again.
struct CacheEntry {
    // Either the numbers or the message of the failure that prevented them.
    std::optional<model::RideNumbers> numbers;
    std::string why;
};
// One map for the whole program, kept across refreshes and across closing and opening the window.
std::map<std::string, CacheEntry>& rideCache() {
    static std::map<std::string, CacheEntry> cache;
    return cache;
}
// When the map holds more than this, computeAll empties it before a pass, so one pass can still
// add up to kRideRows entries beyond it.
constexpr std::size_t kCacheLimit = 64;

// The element count goes before the values so that arrays split differently give different keys:
// velocity {1, 2} with force {3} must not match velocity {1} with force {2, 3}.
void addBytes(std::string& key, const std::vector<double>& v) {
    const std::size_t n = v.size();
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
}

// The key holds the raw bytes of everything rideNumbers receives except the sweep, which is the
// same for every call, so two entries match only when every input is bit for bit equal.
std::string cacheKey(const model::QuarterCar& q, const model::Kerb& k, const RideCurve& c) {
    const double head[8] = {q.sprungMass, q.unsprungMass, q.springRate, q.tyreRate,
                            k.height,     k.length,       k.speed,      k.duration};
    std::string key(reinterpret_cast<const char*>(head), sizeof head);
    addBytes(key, c.compression.velocity);
    addBytes(key, c.compression.force);
    addBytes(key, c.rebound.velocity);
    addBytes(key, c.rebound.force);
    return key;
}

void computeAll(std::vector<RideCurve>& curves, const model::QuarterCar& q, const model::Kerb& k) {
    std::map<std::string, CacheEntry>& cache = rideCache();
    // The whole cache is dropped rather than trimmed; the pass that follows computes every curve
    // again.
    if (cache.size() > kCacheLimit) cache.clear();
    // Computed once, on the first pass.
    static const std::vector<double> sweep = model::rideSweepFrequencies();
    for (RideCurve& c : curves) {
        const std::string key = cacheKey(q, k, c);
        auto it = cache.find(key);
        if (it == cache.end()) {
            CacheEntry e;
            // A failure is cached as well, so a curve that cannot ride is not tried again until
            // one of its inputs changes.
            try {
                e.numbers = model::rideNumbers(q, c.compression, c.rebound, sweep, k);
            } catch (const std::exception& ex) {
                e.why = ex.what();
            }
            it = cache.emplace(key, std::move(e)).first;
        }
        c.numbers = it->second.numbers;
        c.why = it->second.why;
    }
}

// The pop-up counts from 1 (LF, RF, LR, RR); the clamp turns any value outside 1..4 into the
// nearest corner, so 0 gives LF.
int chosenCorner(core::App& app) {
    return std::clamp(static_cast<int>(control(app, "corner").value) - 1, 0, 3);
}

// ---- the table ----

// The numbers of a row in the order of the headings, in the chart's units; the mode cells are
// empty when the car is overdamped on this curve.
struct Column {
    // Headings are the name followed by the unit of the chart's system; an empty unit leaves the
    // name alone.
    std::string name, siUnit, usUnit;
    std::string shortName;  // in the window's narrow column; empty: the name
    // Gives the number in the chart's unit system from numbers kept in SI.
    std::function<std::optional<double>(const model::RideNumbers&, bool si)> value;
    // Marks numbers from the modes, which mean nothing when the car is overdamped on the curve.
    bool mode = false;
};

// Newtons to pounds of force, by model::kNewtonsPerPound.
double usForce(double newtons) { return newtons / model::kNewtonsPerPound; }

// The order matters: shownCell writes "overdamped" into index 1, the first mode column.
const std::vector<Column>& columns() {
    using N = model::RideNumbers;
    static const std::vector<Column> cols = {
        {"c", "N s/m", "lbs s/in", "",
         [](const N& n, bool si) -> std::optional<double> {
             // N s/m becomes lbs s/in by turning newtons into pounds and then multiplying by
             // metres per inch, since a speed of one inch per second is that fraction of a metre
             // per second.
             return si ? n.damping : usForce(n.damping) * model::kMetresPerInch;
         }},
        {"body f", "Hz", "Hz", "", [](const N& n, bool) -> std::optional<double> { return n.modes.bodyFrequency; }, true},
        {"body \xce\xb6", "", "", "", [](const N& n, bool) -> std::optional<double> { return n.modes.bodyDamping; }, true},
        {"wheel f", "Hz", "Hz", "", [](const N& n, bool) -> std::optional<double> { return n.modes.wheelFrequency; }, true},
        {"wheel \xce\xb6", "", "", "", [](const N& n, bool) -> std::optional<double> { return n.modes.wheelDamping; }, true},
        {"peak body acc", "m/s\xc2\xb2", "m/s\xc2\xb2", "peak acc",
         [](const N& n, bool) -> std::optional<double> { return n.kerb.peakBodyAcceleration; }},
        {"min tyre load", "% static", "% static", "min load",
         [](const N& n, bool) -> std::optional<double> { return n.kerb.minTyreLoad; }},
        {"max compression", "mm", "in", "max comp",
         [](const N& n, bool si) -> std::optional<double> {
             // The compression is kept in millimetres, so dividing by millimetres per inch gives
             // inches.
             return si ? n.kerb.maxCompression : n.kerb.maxCompression / model::kMillimetresPerInch;
         }},
        {"peak v comp", "m/s", "in/s", "v comp",
         [](const N& n, bool si) -> std::optional<double> {
             // Metres per second divided by metres per inch gives inches per second; the rebound
             // column below does the same.
             return si ? n.kerb.peakCompressionVelocity
                       : n.kerb.peakCompressionVelocity / model::kMetresPerInch;
         }},
        {"peak v reb", "m/s", "in/s", "v reb",
         [](const N& n, bool si) -> std::optional<double> {
             return si ? n.kerb.peakReboundVelocity : n.kerb.peakReboundVelocity / model::kMetresPerInch;
         }},
    };
    return cols;
}

const std::string& shortName(const Column& c) { return c.shortName.empty() ? c.name : c.shortName; }

// Empty when the curve could not ride, and in the mode columns when the car is overdamped on the
// curve.
std::optional<double> cellValue(const RideCurve& c, std::size_t col, bool si) {
    if (!c.numbers) return std::nullopt;
    const Column& k = columns()[col];
    if (k.mode && c.numbers->modes.overdamped) return std::nullopt;
    return k.value(*c.numbers, si);
}

// Everything one refresh, copy or CSV needs, built once by currentTable so that the plots, the
// rows and the text agree.
struct Table {
    bool si = true;
    int corner = 0;
    model::QuarterCar car;
    model::Kerb kerb;
    std::vector<RideCurve> curves;
    // Index into curves of the baseline, set only when the chosen curve has numbers.
    std::optional<std::size_t> baseline;
};

Table currentTable(core::App& app) {
    Table t;
    t.si = chartSI(app);
    t.corner = chosenCorner(app);
    // chosenCorner keeps the index within 0..3, so this always names one of the four corners.
    t.car = app.state.car.corners[static_cast<std::size_t>(t.corner)].ride;
    t.kerb = rememberedKerb(app, t.si);
    t.curves = chartCurves(app);
    // Curves beyond the table's rows are dropped before anything is computed, so the plots, the
    // baseline and the copied text see the same curves as the rows.
    if (t.curves.size() > static_cast<std::size_t>(kRideRows)) t.curves.resize(kRideRows);
    computeAll(t.curves, t.car, t.kerb);
    // The pop-up's items are "None" and overlay numbers as text, so "None" never matches a curve.
    const std::string chosen = control(app, "baseline").selectedItem();
    for (std::size_t i = 0; i < t.curves.size(); ++i) {
        if (std::to_string(t.curves[i].overlay) == chosen && t.curves[i].numbers) t.baseline = i;
    }
    return t;
}

std::string heading(const Column& c, bool si) {
    const std::string& unit = si ? c.siUnit : c.usUnit;
    return unit.empty() ? c.name : c.name + " (" + unit + ")";
}

// sep is '\t' for the clipboard and ',' for CSV; the same cells serve both.
std::string tableText(const Table& t, char sep) {
    const auto cell = [sep](const std::string& s) {
        // Tab-separated cells are never quoted; a CSV cell containing a comma, quote or line break
        // is wrapped in quotes with each quote doubled, so A"1 becomes "A""1".
        if (sep == '\t' || s.find_first_of(",\"\n") == std::string::npos) return s;
        std::string out = "\"";
        for (char ch : s) {
            if (ch == '"') out += '"';
            out += ch;
        }
        return out + "\"";
    };
    const RideCurve* base = t.baseline ? &t.curves[*t.baseline] : nullptr;
    std::vector<std::string> header = {"Curve", "Identification"};
    for (const Column& c : columns()) header.push_back(heading(c, t.si));
    if (base) {
        for (const Column& c : columns()) {
            // One change column per number column, placed after all the numbers.
            header.push_back(c.name + " change vs " + std::to_string(base->overlay) + " (%)");
        }
    }
    header.push_back("Note");
    std::string out;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? std::string(1, sep) : "") + cell(cells[i]);
        out += "\n";
    };
    line(header);
    for (const RideCurve& c : t.curves) {
        std::vector<std::string> cells = {std::to_string(c.overlay), c.id};
        for (std::size_t k = 0; k < columns().size(); ++k) {
            const std::optional<double> v = cellValue(c, k, t.si);
            cells.push_back(v ? text::numberToText(*v) : "");
        }
        if (base) {
            for (std::size_t k = 0; k < columns().size(); ++k) {
                const std::optional<double> v = cellValue(c, k, t.si), b = cellValue(*base, k, t.si);
                const std::optional<double> change =
                    &c != base && v && b ? model::percentChange(*v, *b) : std::nullopt;
                cells.push_back(change ? text::numberToText(*change) : "");
            }
        }
        std::string note = oneLine(c.why);
        // An overdamped curve is noted in one cell, since its mode cells are left empty.
        if (c.numbers && c.numbers->modes.overdamped) note = "overdamped";
        cells.push_back(note);
        line(cells);
    }
    return out;
}

// The window's form of a cell: four significant digits, then the change against the baseline.
std::string shownCell(const RideCurve& c, std::size_t col, const RideCurve* base, bool si) {
    if (c.numbers && columns()[col].mode && c.numbers->modes.overdamped) {
        // The note goes into the first mode column and the other mode columns stay blank.
        return col == 1 ? "overdamped" : "";
    }
    const std::optional<double> v = cellValue(c, col, si);
    if (!v) return "";
    // A number within 1e-9 of zero shows as "0" rather than something like "1.2e-12"; %.4g turns
    // 1234.56 into "1235" and 0.012345 into "0.01235".
    std::string s = std::abs(*v) < 1e-9 ? "0" : format("%.4g", *v);
    if (base) {
        const std::optional<double> b = &c != base ? cellValue(*base, col, si) : std::nullopt;
        const std::optional<double> change = b ? model::percentChange(*v, *b) : std::nullopt;
        // The change is signed and has no decimals, for example " +12%" or " -3%".
        s += change ? " " + format("%+.0f", *change) + "%" : "";
    }
    return s;
}

void showTable(core::App& app, const Table& t) {
    const RideCurve* base = t.baseline ? &t.curves[*t.baseline] : nullptr;
    const std::vector<Column>& cols = columns();
    std::vector<std::size_t> widths(cols.size());
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const Column& c = cols[k];
        // A column starts as wide as its short name or its unit, whichever is longer, and grows to
        // its widest cell below.
        widths[k] = std::max(shownLength(shortName(c)), shownLength(t.si ? c.siUnit : c.usUnit));
    }
    std::vector<std::vector<std::string>> cells(t.curves.size());
    // Every curve's id counts, including those that cannot ride, whose cell list stays empty.
    std::size_t idChars = shownLength("Identification");
    for (std::size_t i = 0; i < t.curves.size(); ++i) {
        idChars = std::max(idChars, shownLength(t.curves[i].id));
        if (!t.curves[i].numbers) continue;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            cells[i].push_back(shownCell(t.curves[i], k, base, t.si));
            widths[k] = std::max(widths[k], shownLength(cells[i].back()));
        }
    }
    // Two spaces between columns; a table too wide for the window shortens the identification
    // (the chart's list shows it in full), then leaves one space.
    const std::size_t room = static_cast<std::size_t>(kTableWidth / kCharPixels);
    // Each number column takes its width plus the gap.
    std::size_t gap = 2, numbers = 0;
    for (std::size_t w : widths) numbers += w + gap;
    // The extra character leaves a space after the identification. With room at 165 characters
    // (1156 / 7), an id of 40 characters gives 41, and with numbers of 130 the total of 177 is 12
    // over, so the id is cut to 29.
    idChars = std::clamp(idChars + 1, kMinIdChars, kMaxIdChars);
    if (kCurveChars + idChars + numbers > room) {
        const std::size_t over = kCurveChars + idChars + numbers - room;
        idChars = std::max(kMinIdChars, idChars - std::min(idChars, over));
    }
    // When even the shortest identification leaves the table too wide, the columns are set one
    // space apart instead of two.
    if (kCurveChars + idChars + numbers > room) gap = 1;
    std::string header = left("Curve", kCurveChars) + left("Identification", idChars);
    // The units line is blank under the curve and identification columns, so each unit sits under
    // its heading.
    std::string units = std::string(kCurveChars + idChars, ' ');
    for (std::size_t k = 0; k < cols.size(); ++k) {
        header += right(shortName(cols[k]), widths[k] + gap);
        units += right(t.si ? cols[k].siUnit : cols[k].usUnit, widths[k] + gap);
    }
    control(app, "header").string = header;
    control(app, "headerunits").string = units;
    for (int r = 1; r <= kRideRows; ++r) {
        Control& row = control(app, "row" + std::to_string(r));
        const std::size_t i = static_cast<std::size_t>(r - 1);
        // Rows past the last curve are emptied so that no row from an earlier refresh stays.
        if (i >= t.curves.size()) {
            row.string.clear();
            continue;
        }
        const RideCurve& c = t.curves[i];
        std::string line = left(std::to_string(c.overlay), kCurveChars) + left(c.id, idChars);
        if (!c.numbers) {
            // Its cells are empty, so such a row shows the reason after its identification instead
            // of going through the columns.
            line += "  " + oneLine(c.why);
        } else {
            for (std::size_t k = 0; k < cols.size(); ++k) line += right(cells[i][k], widths[k] + gap);
        }
        row.string = line;
        row.foreground = c.numbers ? kLabel : kProblem;
    }
}

// ---- the plots ----

void drawPlots(core::App& app, const Table& t) {
    graphics::Axes& body = axesOf(app, "bodygain");
    graphics::Axes& tyre = axesOf(app, "tyregain");
    graphics::Axes& kerbBody = axesOf(app, "kerbbody");
    graphics::Axes& kerbTyre = axesOf(app, "kerbtyre");
    // Every refresh draws the lines again from the table, so a removed curve disappears from the
    // plots.
    for (graphics::Axes* a : {&body, &tyre, &kerbBody, &kerbTyre}) a->lines.clear();
    // Only the tyre plot changes unit; body acceleration per road height is in SI in both systems.
    tyre.ylabel.text = t.si ? "Tyre-load gain (N/m)" : "Tyre-load gain (lbs/inch)";
    // The time axes span exactly the duration the strike is followed.
    kerbBody.xlim = graphics::Limits{0, t.kerb.duration};
    kerbTyre.xlim = graphics::Limits{0, t.kerb.duration};
    for (const RideCurve& c : t.curves) {
        if (!c.numbers) continue;  // its row says why
        // As the chart draws the curve.
        graphics::Line style;
        // The chart's colour for the overlay, so a curve has the same colour in both windows.
        style.color = plot::overlayColor(c.overlay);
        graphics::Line g = style, l = style;
        for (const model::RideResponse& r : c.numbers->responses) {
            g.x.push_back(r.frequency);
            g.y.push_back(r.bodyGain);
            l.x.push_back(r.frequency);
            // N/m is N/mm × 1000.
            l.y.push_back(t.si ? r.tyreGain : r.tyreGain / 1000 / model::kNewtonsPerMmPerLbsPerInch);
        }
        body.lines.push_back(std::move(g));
        tyre.lines.push_back(std::move(l));
        const model::KerbStrike& k = c.numbers->kerb;
        graphics::Line a = style, w = style;
        // The strike's series are drawn as the model gives them, the tyre load as a percentage of
        // the static load.
        a.x = k.time;
        a.y = k.bodyAcceleration;
        w.x = k.time;
        w.y = k.tyreLoad;
        kerbBody.lines.push_back(std::move(a));
        kerbTyre.lines.push_back(std::move(w));
    }
}

// ---- keeping the window up to date ----

std::string rideSummary(const model::QuarterCar& q, bool si) {
    // Rounds to one decimal place: 312.46 kg shows as 312.5 kg.
    const auto mass = [si](double kg) {
        return text::numberToText(std::round((si ? kg : kg / model::kKilogramsPerPound) * 10) / 10) +
               (si ? " kg" : " lb");
    };
    const auto rate = [si](double nmm) {
        return text::numberToText(
                   std::round((si ? nmm : nmm / model::kNewtonsPerMmPerLbsPerInch) * 10) / 10) +
               (si ? " N/mm" : " lbs/inch");
    };
    return "Sprung " + mass(q.sprungMass) + ", unsprung " + mass(q.unsprungMass) + ", spring " +
           rate(q.springRate) + ", tyre " + rate(q.tyreRate) + " (edit them in the Car window)";
}

void refresh(core::App& app) {
    const bool si = chartSI(app);
    // The boxes are reloaded only when the chart changed unit system since they were last filled.
    if (control(app, "heightLabel").value != (si ? 1 : 2)) loadBoxes(app, si);
    const Table t = currentTable(app);

    control(app, "cornerride").string = rideSummary(t.car, si);
    // The baseline can only be a curve with numbers, so only those are offered.
    std::vector<std::string> items = {"None"};
    for (const RideCurve& c : t.curves) {
        if (c.numbers) items.push_back(std::to_string(c.overlay));
    }
    Control& baseline = control(app, "baseline");
    const std::string chosen = baseline.selectedItem();
    baseline.items = items;
    const auto it = std::find(items.begin(), items.end(), chosen);
    // The earlier choice is kept by its text; when its curve is gone the pop-up falls back to item
    // 1, "None".
    baseline.value = it == items.end() ? 1 : static_cast<double>(it - items.begin() + 1);

    std::string status;
    try {
        // A corner the ride model refuses is reported with its name first, for example "LF: " and
        // the model's message.
        model::checkQuarterCar(t.car);
    } catch (const model::RideError& e) {
        status = std::string(model::kCornerNames[static_cast<std::size_t>(t.corner)]) + ": " +
                 e.what();
    }
    if (status.empty()) {
        // The ramp time is length divided by speed: a kerb 0.5 m long taken at 10 m/s gives "0.05
        // s".
        status = t.curves.empty() ? "No curve on the chart: plot one to see how it rides."
                                  : "Gains per metre of road height; the kerb rises over a "
                                    "half-cosine ramp of " +
                                        format("%.3g", t.kerb.length / t.kerb.speed) +
                                        " s and stays up.";
    }
    Control& s = control(app, "status");
    s.string = status;
    // A problem colours the status only while there are curves; with none, the plain hint or
    // message shows as ordinary text.
    s.foreground = t.curves.empty() || status.rfind("Gains", 0) == 0 ? kLabel : kProblem;
    drawPlots(app, t);
    showTable(app, t);
    // The figure is marked changed only after the plots and the table are complete.
    app.gfx.touch(app.state.rideWindow);
}

// A kerb box typed in: all four boxes are read; a refused value shows its message and the
// boxes go back to the kerb in use.
void typedKerb(core::App& app) {
    // All four boxes are read because kerbOf builds and checks a whole kerb, not one field.
    const bool si = chartSI(app);
    model::Kerb k;
    try {
        k = kerbOf([&](const char* tag) { return control(app, tag).string; }, si);
    } catch (const Error&) {
        // A refused value puts back the kerb in use, and the error then goes on to the caller with
        // its message.
        loadBoxes(app, si);
        app.gfx.touch(app.state.rideWindow);
        throw;
    }
    for (const KerbBox& b : kKerbBoxes) {
        const std::string text = text::numberToText(shownValue(k, b.tag, si));
        const std::string key = settingKey(si, b.tag);
        // The settings hold the kerb in its formatted text, and a key is written only when that
        // text changed.
        if (app.services->readSetting(key) != text) app.services->writeSetting(key, text);
    }
    // refresh reads the kerb back from the settings, which are the only path from the boxes to the
    // numbers.
    refresh(app);
}

void saveCsv(core::App& app) {
    const Table t = currentTable(app);
    const bool si = t.si;
    const model::QuarterCar& q = t.car;
    // Unlike the window's summary, the CSV gives masses and rates without rounding.
    const auto mass = [si](double kg) {
        return text::numberToText(si ? kg : kg / model::kKilogramsPerPound) + (si ? " kg" : " lb");
    };
    const auto rate = [si](double nmm) {
        return text::numberToText(si ? nmm : nmm / model::kNewtonsPerMmPerLbsPerInch) +
               (si ? " N/mm" : " lbs/inch");
    };
    // What the numbers were computed with, each on a line of its own without a comma.
    std::string csv = "# Corner: " +
                      std::string(model::kCornerNames[static_cast<std::size_t>(t.corner)]) + "\n";
    csv += "# Sprung mass: " + mass(q.sprungMass) + "\n";
    csv += "# Unsprung mass: " + mass(q.unsprungMass) + "\n";
    csv += "# Spring rate: " + rate(q.springRate) + "\n";
    csv += "# Tyre rate: " + rate(q.tyreRate) + "\n";
    csv += "# Kerb: " + text::numberToText(shownValue(t.kerb, "height", si)) +
           (si ? " mm" : " inch") + " high; " + text::numberToText(t.kerb.length) + " m long; " +
           text::numberToText(t.kerb.speed) + " m/s; followed for " +
           text::numberToText(t.kerb.duration) + " s\n";
    // The heading lines before the table start with "#" and hold no comma, so they never add CSV
    // columns.
    csv += tableText(t, ',');
    plot::saveTableCsv(app, csv, "The ride table");
}

// The callback keeps a pointer to app, which must outlive the window's controls; a callback that
// runs after the window closed does nothing.
std::function<void()> guarded(core::App& app, void (*work)(core::App&)) {
    core::App* a = &app;
    return [a, work] {
        core::runGuarded(*a, [a, work] {
            if (isOpen(*a)) work(*a);
        });
    };
}

// The common style of the four plots, placed in pixels within the window.
graphics::Axes plotAxes(std::string tag, Rect position, std::string title, std::string xlabel,
                        std::string ylabel) {
    graphics::Axes a;
    a.tag = std::move(tag);
    a.units = graphics::Units::Pixels;
    a.position = position;
    a.box = true;
    a.grid = true;
    a.tickFont = {"arial", 7};
    a.title = {std::move(title), {"arial", 9}, true};
    a.xlabel = {std::move(xlabel), {"arial", 8}, true};
    a.ylabel = {std::move(ylabel), {"arial", 8}, true};
    return a;
}

}  // namespace

int openRideWindow(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // An open window is only raised and brought up to date; no second window is made.
    if (isOpen(app)) {
        g.raiseFigure(app.state.rideWindow);
        refresh(app);
        return app.state.rideWindow;
    }
    graphics::Figure& f = plot::kit::newToolWindow(app, "Ride", kRideWindowTag, kWidth, kHeight);
    const int n = f.number;
    // Stored before any control is added, because control(), axesOf() and refresh() all find the
    // window through this number.
    app.state.rideWindow = n;

    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    // y falls from row to row, so rectangles count y from the bottom of the client area: the top
    // row sits 34 pixels below the top.
    double y = kHeight - 34;
    add(label("Corner:", {12, y, 48, 20}));
    Control corner = popup("corner", {"LF", "RF", "LR", "RR"}, {62, y, 64, 22},
                           "The corner of the car whose masses and rates the curves ride on");
    corner.onClick = guarded(app, refresh);
    add(corner);
    add(label("", {136, y, 640, 20}, "cornerride"));
    Control copy = button("copytable", "Copy table", {910, y, 110, 24},
                          "Copy the table to the clipboard");
    // The same tab-separated text rideText returns.
    copy.onClick = guarded(app, [](core::App& x) { x.services->copyText(rideText(x)); });
    add(copy);
    Control csv = button("savecsv", "Save as CSV\u2026", {1030, y, 130, 24},
                         "Save the table as a CSV file");
    csv.onClick = guarded(app, saveCsv);
    add(csv);

    y -= 32;
    double x = 12;
    for (const KerbBox& b : kKerbBoxes) {
        // The height label is wider to hold "Kerb height (inch):"; after the four boxes x is 692,
        // where the baseline pop-up's label follows.
        const double w = std::strcmp(b.tag, "height") == 0 ? 118 : 86;
        add(label("", {x, y, w, 20}, std::string(b.tag) + "Label"));
        Control e = box(b.tag, {x + w + 2, y, 60, 22}, b.tooltip);
        e.onClick = guarded(app, typedKerb);
        add(e);
        x += w + 76;
    }
    add(label("Baseline:", {x + 20, y, 64, 20}));
    Control baseline = popup("baseline", {"None"}, {x + 86, y, 90, 22},
                             "Every other curve also shows its change in % against this one");
    baseline.onClick = guarded(app, refresh);
    add(baseline);

    Control status = label("", {12, y - 28, kWidth - 24, 20}, "status");
    status.font = {"arial", 8};
    add(status);

    // Four plots side by side: the two frequency responses, then the kerb strike.
    constexpr double kPlotBottom = 318, kPlotHeight = 200, kPlotWidth = 222, kPlotStep = 292;
    // Plots start at x = 62, 354, 646 and 938, each 222 pixels wide, so the last ends at 1160,
    // inside the 1180-pixel window.
    const auto at = [&](int i) {
        return Rect{62 + kPlotStep * i, kPlotBottom, kPlotWidth, kPlotHeight};
    };
    graphics::Axes body = plotAxes("bodygain", at(0), "Body acceleration per road height",
                                   "Frequency (Hz)", "Gain ((m/s\xc2\xb2)/m)");
    graphics::Axes tyre = plotAxes("tyregain", at(1), "Tyre load per road height",
                                   "Frequency (Hz)", "Tyre-load gain (N/m)");
    // The two responses share a logarithmic frequency axis from 0.5 to 30 Hz.
    for (graphics::Axes* a : {&body, &tyre}) {
        a->xLog = true;
        a->xlim = graphics::Limits{0.5, 30};
    }
    g.addAxes(n, std::move(body));
    g.addAxes(n, std::move(tyre));
    g.addAxes(n, plotAxes("kerbbody", at(2), "Kerb strike: body", "Time (s)",
                          "Body acceleration (m/s\xc2\xb2)"));
    g.addAxes(n, plotAxes("kerbtyre", at(3), "Kerb strike: tyre", "Time (s)",
                          "Tyre load (% of static)"));

    // The table below.
    y = 266;
    // Adds the two heading rows and kRideRows rows with the tags showTable fills: "header",
    // "headerunits", "row1" onwards.
    plot::kit::addTextTable(g, n, kTableLeft, y, kTableWidth, kRowHeight, kRideRows, kRowFont);
    // The unit mark starts on neither system (0), so the first refresh fills the boxes.
    refresh(app);
    return n;
}

void followRide(core::App& app) {
    // Nothing is computed for a closed window.
    if (!isOpen(app)) return;
    try {
        refresh(app);
    } catch (const std::exception& e) {
        // The window must never fail the action it follows; it says what went wrong instead.
        if (Control* s = app.gfx.findControl(app.state.rideWindow, "status")) s->string = e.what();
    }
}

std::string rideText(core::App& app) {
    // The same Table the window shows, but with full numbers from numberToText in place of the
    // rounded cells.
    if (!isOpen(app)) throw Error("The Ride window is not open.");
    return tableText(currentTable(app), '\t');
}

}  // namespace kelmodex::car
