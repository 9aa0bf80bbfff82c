// Car files: random cars written and read back, the earlier layout, refusals by field, saved
// valves found by their text, atomic saves; a corner put into the main window and exported as
// a damper file that Load reads back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "core/setup.h"
#include "files/carcorner.h"
#include "files/carfile.h"
#include "files/damperfile.h"
#include "files/valvelibrary.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using json = nlohmann::ordered_json;
using testing::errorOf;
using testing::readFileBytes;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// Fixture car files of versions 1 to 3 are read from this folder, and every edited or refused case
// below starts from version2.json.
const fs::path kFixtures = fs::path(KELMODEX_TEST_FIXTURES) / "car";

// What a car file keeps of a choice: whether the pop-up is there, its item and text.
void expectSameChoice(const core::Choice& a, const core::Choice& b, const std::string& what) {
    // The label names which of the six choices of a set-up differs, since one helper checks all of
    // them.
    EXPECT_EQ(a.present, b.present) << what;
    EXPECT_EQ(a.item, b.item) << what;
    EXPECT_EQ(a.text, b.text) << what;
}

// Compares every field a car file keeps: the car's texts, then each of the four corners under a
// trace of its name, then each history entry, whose damper set-up is compared as a corner's is but
// which carries no ride values or note.
void expectSameCar(const core::Car& a, const core::Car& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.track, b.track);
    EXPECT_EQ(a.session, b.session);
    EXPECT_EQ(a.note, b.note);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(model::kCornerNames[i]);
        const core::CarCorner& x = a.corners[i];
        const core::CarCorner& y = b.corners[i];
        expectSameChoice(x.setup.compressionValve, y.setup.compressionValve, "cvalve");
        expectSameChoice(x.setup.reboundValve, y.setup.reboundValve, "rvalve");
        expectSameChoice(x.setup.lsc, y.setup.lsc, "lsc");
        expectSameChoice(x.setup.hsc, y.setup.hsc, "hsc");
        expectSameChoice(x.setup.lsr, y.setup.lsr, "lsr");
        expectSameChoice(x.setup.hsr, y.setup.hsr, "hsr");
        EXPECT_EQ(x.setup.piston, y.setup.piston);
        EXPECT_EQ(x.setup.internalShaft, y.setup.internalShaft);
        EXPECT_EQ(x.setup.externalShaft, y.setup.externalShaft);
        EXPECT_EQ(x.setup.motionRatio, y.setup.motionRatio);
        // Ride values are compared exactly: a round trip must keep each double bit for bit, and
        // randomIn draws values whose digits a lossy number-to-text step would change.
        EXPECT_EQ(x.ride.sprungMass, y.ride.sprungMass);
        EXPECT_EQ(x.ride.unsprungMass, y.ride.unsprungMass);
        EXPECT_EQ(x.ride.springRate, y.ride.springRate);
        EXPECT_EQ(x.ride.tyreRate, y.ride.tyreRate);
        EXPECT_EQ(x.note, y.note);
    }
    // An assertion, not an expectation, so the loop below never indexes past the shorter of the
    // two histories.
    ASSERT_EQ(a.history.size(), b.history.size());
    for (std::size_t i = 0; i < a.history.size(); ++i) {
        SCOPED_TRACE("history[" + std::to_string(i) + "]");
        const core::SetupHistoryEntry& x = a.history[i];
        const core::SetupHistoryEntry& y = b.history[i];
        EXPECT_EQ(x.time, y.time);
        EXPECT_EQ(x.idLine, y.idLine);
        expectSameChoice(x.setup.compressionValve, y.setup.compressionValve, "cvalve");
        expectSameChoice(x.setup.reboundValve, y.setup.reboundValve, "rvalve");
        expectSameChoice(x.setup.lsc, y.setup.lsc, "lsc");
        expectSameChoice(x.setup.hsc, y.setup.hsc, "hsc");
        expectSameChoice(x.setup.lsr, y.setup.lsr, "lsr");
        expectSameChoice(x.setup.hsr, y.setup.hsr, "hsr");
        EXPECT_EQ(x.setup.piston, y.setup.piston);
        EXPECT_EQ(x.setup.internalShaft, y.setup.internalShaft);
        EXPECT_EQ(x.setup.externalShaft, y.setup.externalShaft);
        EXPECT_EQ(x.setup.motionRatio, y.setup.motionRatio);
    }
}

// Each test gets the session's app, its scratch folders and the control helpers (control, choose,
// type, run, willOpen) used below.
class CarFile : public ::testing::Test, public testing::FilesSession {
  protected:
    // The item lists the main window's pop-ups hold now; readers check every saved choice against
    // these.
    model::ItemLists lists() { return files::mainWindowItemLists(app.gfx); }
    // Every file a test writes lies in the scratch curve folder, so counting that folder's entries
    // shows what a save left behind.
    fs::path path(const std::string& name) { return scratch.curveFolder() / name; }

    // What the main window shows of a damper, and the two globals Load sets.
    struct Shown {
        // Pop-up values in the order CompressionValve, LSC, HSC, ReboundValve, LSR, HSR, so
        // popups[1] is the LSC pop-up.
        std::vector<double> popups;
        std::vector<std::string> boxes;
        std::string seatCompression, seatRebound;
        std::optional<double> cbleedvalue;
        std::string mrstr;
        // The defaulted comparison checks every member, so one test line can show the whole window
        // and both globals unchanged.
        bool operator==(const Shown&) const = default;
    };
    // Takes a snapshot of the window after an action, to compare with one taken before or with an
    // expected one.
    Shown shown() {
        Shown s;
        for (const char* tag : {"CompressionValve", "LSC", "HSC", "ReboundValve", "LSR", "HSR"}) {
            s.popups.push_back(control(tag).value);
        }
        for (const char* tag : {"motionratio", "internalshaft", "externalshaft", "piston"}) {
            s.boxes.push_back(control(tag).string);
        }
        s.seatCompression = control("valveseatcompression").string;
        s.seatRebound = control("valveseatrebound").string;
        s.cbleedvalue = app.state.cbleedvalue;
        s.mrstr = app.state.mrstr;
        return s;
    }
    // A set-up in the main window, its seats shown.
    void setUp(const char* cvalve, const char* lsc, const char* hsc, const char* rvalve,
               const char* lsr, const char* hsr, const std::string& box) {
        choose("CompressionValve", cvalve);
        choose("LSC", lsc);
        choose("HSC", hsc);
        choose("ReboundValve", rvalve);
        choose("LSR", lsr);
        choose("HSR", hsr);
        type("motionratio", "1.5 ");  // a trailing blank is part of what was typed
        type("internalshaft", box);
        type("externalshaft", "14");
        type("piston", "46");
        run("valveseatcompression");
        run("valveseatrebound");
    }
};

// Random texts with what JSON must escape: quotes, backslashes, tabs, non-ASCII letters.
std::string randomText(std::mt19937& rng, bool multiLine) {
    // Each piece covers a case for the JSON writer: quote, backslash, slash, tab, multi-byte UTF-8
    // letters, JSON punctuation, and "1e3", a text that reads as a number.
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\"", "\\", "/",  "7", "é",
                                                    "Ø", "°", "{", "]",  ",",  "\t", "—", "1e3"};
    std::string out;
    // Up to 12 pieces; a draw of 0 gives the empty text, which must round-trip too.
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i) {
        out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        // In multi-line texts about one piece in five is followed by a line break.
        if (multiLine && rng() % 5 == 0) out += "\n";
    }
    // Single-line texts also fill the boxes, which refuse control characters, so their tabs are
    // removed; multi-line notes keep them.
    if (!multiLine) std::erase(out, '\t');
    return out;
}

// Draws a 1-based item from 1 to the list's size and lets choiceOf fill in its text; a list of
// three yields item 1, 2 or 3. The list must not be empty, or the distribution's range would be
// reversed.
core::Choice randomChoice(std::mt19937& rng, const std::vector<std::string>& items) {
    const auto n = std::uniform_int_distribution<std::size_t>(1, items.size())(rng);
    return core::choiceOf(items, static_cast<double>(n));
}

// A value spread over many decades of the range, with all its binary digits used.
double randomIn(std::mt19937& rng, double low, double high) {
    // Uniform in the logarithm, so for 0.1 to 10000 each of the five decades is equally likely; a
    // draw of 0 in log space gives exactly 1, but nearly every other draw has a full 53-bit
    // mantissa.
    return std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(rng));
}

// Fills every field the file keeps with random content valid for the given lists, so a car written
// and read back must compare equal.
core::Car randomCar(std::mt19937& rng, const model::ItemLists& lists) {
    core::Car car;
    car.name = randomText(rng, false);
    car.date = randomText(rng, false);
    car.track = randomText(rng, false);
    car.session = randomText(rng, false);
    car.note = randomText(rng, true);
    for (core::CarCorner& c : car.corners) {
        c.setup.compressionValve = randomChoice(rng, lists.compressionValves);
        c.setup.reboundValve = randomChoice(rng, lists.reboundValves);
        c.setup.lsc = randomChoice(rng, lists.lsc);
        c.setup.hsc = randomChoice(rng, lists.hsc);
        c.setup.lsr = randomChoice(rng, lists.lsr);
        c.setup.hsr = randomChoice(rng, lists.hsr);
        // A box the main window lacks is kept as no box, not as an empty text.
        const auto box = [&]() -> std::optional<std::string> {
            // About one box in six is absent.
            if (rng() % 6 == 0) return std::nullopt;
            return randomText(rng, false);
        };
        c.setup.piston = box();
        c.setup.internalShaft = box();
        c.setup.externalShaft = box();
        c.setup.motionRatio = box();
        // The values stay inside the ranges the reader's refusals name: 0.1 to 10000 kg for the
        // masses and 0.1 to 1000000 N/mm for the rates.
        c.ride = {randomIn(rng, 0.1, 10000), randomIn(rng, 0.1, 10000), randomIn(rng, 0.1, 1e6),
                  randomIn(rng, 0.1, 1e6)};
        c.note = randomText(rng, true);
    }
    // The set-ups plotted, each a corner's damper with its time and identification line.
    const auto entries = std::uniform_int_distribution<int>(0, 5)(rng);
    for (int i = 0; i < entries; ++i) {
        core::SetupHistoryEntry e;
        // Each entry copies the set-up of a randomly picked corner, as a plotted set-up comes from
        // a corner's damper.
        e.setup = car.corners[rng() % 4].setup;
        e.time = randomText(rng, false);
        e.idLine = randomText(rng, false);
        car.history.push_back(std::move(e));
    }
    return car;
}

// Forty random cars are each written to the same file and read back; every write after the first
// replaces the car file left by the previous one.
TEST_F(CarFile, RandomCarsComeBackAsWritten) {
    const unsigned seed = std::random_device{}();
    // The seed is shown in every failure so that the failing car can be rebuilt by seeding the
    // generator with it.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const model::ItemLists l = lists();
    const fs::path file = path("car.json");
    for (int i = 0; i < 40; ++i) {
        const core::Car car = randomCar(rng, l);
        files::writeCarFile(file.string(), car);
        const core::Car back = files::readCarFile(file.string(), l);
        expectSameCar(back, car);
        // Written again, the file is the same bytes: nothing drifts over load-save cycles.
        EXPECT_EQ(files::carToJson(back), readFileBytes(file));
        // Stops at the first car that fails, so one bad car does not bury the output under
        // thirty-nine more reports.
        if (::testing::Test::HasFailure()) break;
    }
}

// Checks the written JSON directly: its format and version keys, the four corners named in their
// order, and each damper variable under its damper-file name.
TEST_F(CarFile, TheLayoutIsReadableJsonWithNamedCorners) {
    core::Car car;
    car.name = "GT3 #7";
    // Item 3 is the list's third entry, index 2, which the cvalve text check below relies on.
    car.corners[2].setup.compressionValve = core::choiceOf(lists().compressionValves, 3);
    car.corners[2].ride.sprungMass = 312.5;
    const json top = json::parse(files::carToJson(car));
    EXPECT_EQ(top["format"], "kelmodex car");
    EXPECT_EQ(top["version"], files::kCarFormatVersion);
    std::vector<std::string> corners;
    // ordered_json keeps object keys in the order of the text, so the names come out as the file
    // writes them; LF, RF, LR, RR is required.
    for (const auto& [name, corner] : top["corners"].items()) corners.push_back(name);
    EXPECT_EQ(corners, (std::vector<std::string>{"LF", "RF", "LR", "RR"}));
    const json& lr = top["corners"]["LR"];
    EXPECT_EQ(lr["sprungMass"], 312.5);
    // An item number is written as a JSON integer, 3 and not 3.0.
    EXPECT_TRUE(lr["damper"]["cvalvevalue"].is_number_integer());
    EXPECT_EQ(lr["damper"]["cvalvevalue"], 3);
    EXPECT_EQ(lr["damper"]["cvalve"], lists().compressionValves[2]);
    // cspringvalue is written for this car, with the value null.
    EXPECT_TRUE(lr["damper"]["cspringvalue"].is_null());
    // Every damper-file variable is there under its damper-file name.
    for (const auto& name : files::damperVariableNames()) {
        EXPECT_TRUE(lr["damper"].contains(name)) << name;
    }
}

// The fixtures hold one car in three versions; only version 3 has a history, and its two entries
// hold the LF and RF set-ups.
TEST_F(CarFile, TheSetUpHistoryComesWithVersionThreeAndEarlierVersionsReadWithout) {
    const core::Car v1 = files::readCarFile((kFixtures / "version1.json").string(), lists());
    const core::Car v2 = files::readCarFile((kFixtures / "version2.json").string(), lists());
    const core::Car v3 = files::readCarFile((kFixtures / "version3.json").string(), lists());
    EXPECT_TRUE(v1.history.empty());
    EXPECT_TRUE(v2.history.empty());
    ASSERT_EQ(v3.history.size(), 2u);
    EXPECT_EQ(v3.history[0].time, "2026-05-14 10:12:31");
    EXPECT_EQ(v3.history[1].idLine, "2  Comp:  variant with RF clicks");
    // Each entry's damper reads as a corner's does: the same set-up as the corner it came from.
    core::Car corners = v3;
    // The expected history is built from corners 0 and 1, with empty texts at first, then given
    // the fixture's time and identification line for each entry.
    corners.history = {{v3.corners[0].setup, "", ""}, {v3.corners[1].setup, "", ""}};
    for (std::size_t i = 0; i < 2; ++i) {
        corners.history[i].time = v3.history[i].time;
        corners.history[i].idLine = v3.history[i].idLine;
    }
    expectSameCar(v3, corners);
    // Apart from the history, version 3 is version 2.
    core::Car withoutHistory = v3;
    withoutHistory.history.clear();
    // With its history removed, version 3 must equal version 2 field by field.
    expectSameCar(withoutHistory, v2);
    // Written and read again, nothing drifts.
    const fs::path again = path("again.json");
    files::writeCarFile(again.string(), v3);
    expectSameCar(files::readCarFile(again.string(), lists()), v3);

    // A history that is not a list of set-ups is refused by its place.
    json top = json::parse(readFileBytes(kFixtures / "version3.json"));
    const fs::path file = path("history.json");
    struct Case {
        const char* name;
        json history;
        const char* says;
    };
    const Case cases[] = {
        {"not a list", json::object(), "history: must be a list of plotted set-ups"},
        {"an entry not an object", json::array({5}), "history[0]: must be an object"},
        {"an entry without damper", json::array({json{{"time", "t"}, {"id", "i"}}}),
         "history[0].damper: missing"},
        {"a click beyond the list", [&] {
             json h = top["history"];
             h[1]["damper"]["chighvalue"] = 52;
             h[1]["damper"]["chigh"] = nullptr;
             return h;
         }(),
         "history[1].damper.chighvalue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the history differs from the valid file, so the refusal can come from nothing else.
        json bad = top;
        bad["history"] = c.history;
        writeFileBytes(file, bad.dump(2));
        const std::string message = errorOf([&] { files::readCarFile(file.string(), lists()); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Every refusal, whatever its cause, ends by saying that nothing was loaded.
        EXPECT_NE(message.find("Nothing was loaded"), std::string::npos) << message;
    }
}

// A version 1 file, whose corners are a list, loads as the same car as its version 2 twin, whose
// corners are named.
TEST_F(CarFile, TheEarlierLayoutLoadsAsItsTwin) {
    const core::Car v1 = files::readCarFile((kFixtures / "version1.json").string(), lists());
    const core::Car v2 = files::readCarFile((kFixtures / "version2.json").string(), lists());
    expectSameCar(v1, v2);
    // The corners keep their places: not all four the same, and the third is LR.
    EXPECT_EQ(v1.name, "Test car");
    // Checked against the fixture so the comparison cannot pass on a car whose corners all read
    // the same.
    EXPECT_EQ(v1.corners[0].ride.sprungMass, 245);
    EXPECT_EQ(v1.corners[2].ride.sprungMass, 262.5);
    EXPECT_EQ(v1.corners[3].setup.compressionValve.text, "D30");
    EXPECT_EQ(v1.corners[3].note, "new bump rubber");
    EXPECT_EQ(v1.corners[1].setup.motionRatio, "0.7");
}

// A valid car file with one change at a path of object keys (the value null: the key removed).
std::string edited(const std::vector<std::string>& where, const json& value) {
    json top = json::parse(readFileBytes(kFixtures / "version2.json"));
    json* at = &top;
    // Stops one key short so the last key can be set or erased in its parent.
    for (std::size_t i = 0; i + 1 < where.size(); ++i) at = &(*at)[where[i]];
    if (value.is_null()) {
        at->erase(where.back());
    } else {
        (*at)[where.back()] = value;
    }
    return top.dump(2);
}

// Each case writes a faulty file; its refusal must name the file, contain each expected part and
// end with "Nothing was loaded."; the file, the loaded car and the window must stay as they were.
TEST_F(CarFile, BadFilesAreRefusedNamingTheFieldAndChangeNothing) {
    const std::vector<std::string> lfDamper = {"corners", "LF", "damper"};
    // Edits one key of the LF corner's damper.
    const auto damper = [&](const std::string& key, const json& v) {
        std::vector<std::string> w = lfDamper;
        w.push_back(key);
        return edited(w, v);
    };
    // An item past the 51-item hsc list together with a text the list lacks; the refusal must name
    // item 52 and quote the text.
    const std::string chigh52 = [] {
        json top = json::parse(readFileBytes(kFixtures / "version2.json"));
        top["corners"]["RR"]["damper"]["chighvalue"] = 52;
        top["corners"]["RR"]["damper"]["chigh"] = "fifty-two";
        return top.dump();
    }();
    // The same item 52 with no text, so the refusal names chighvalue instead of chigh.
    const std::string chighNumberOnly = [] {
        json top = json::parse(readFileBytes(kFixtures / "version2.json"));
        top["corners"]["RR"]["damper"]["chighvalue"] = 52;
        top["corners"]["RR"]["damper"].erase("chigh");
        return top.dump();
    }();
    // A rebound valve text the list lacks, with a valid item number; the refusal advises removing
    // the text so that the item is taken.
    const std::string renamedValve = [] {
        json top = json::parse(readFileBytes(kFixtures / "version2.json"));
        top["corners"]["LR"]["damper"]["rvalve"] = "L999";
        return top.dump();
    }();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> says;
    };
    // Types, ranges, missing keys, item numbers, control characters in boxes, format and version,
    // bad JSON, deep nesting and size over 1 MB, each in turn.
    const Case cases[] = {
        {"negative mass",
         edited({"corners", "LF", "sprungMass"}, -3),
         {"corners.LF.sprungMass: must be a positive number, is -3"}},
        {"mass out of range",
         edited({"corners", "RF", "unsprungMass"}, 20000),
         {"corners.RF.unsprungMass: must be between 0.1 and 10000 kg, is 20000"}},
        {"rate out of range",
         edited({"corners", "LR", "springRate"}, 0.05),
         {"corners.LR.springRate: must be between 0.1 and 1000000 N/mm"}},
        {"rate as text",
         edited({"corners", "RR", "tyreRate"}, "300"),
         {"corners.RR.tyreRate: must be a number (N/mm), is the text \"300\""}},
        {"mass missing",
         edited({"corners", "RF", "sprungMass"}, nullptr),
         {"corners.RF.sprungMass: missing"}},
        {"item beyond the list, named nowhere",
         chigh52,
         {"corners.RR.damper.chigh: item 52 is not in the list of 51 items", "fifty-two"}},
        {"item beyond the list, no text",
         chighNumberOnly,
         {"corners.RR.damper.chighvalue: item 52 is not in the list of 51 items"}},
        {"a valve text no longer in the list",
         renamedValve,
         {"corners.LR.damper.rvalve: \"L999\" is not in the list", "remove it to take item"}},
        {"fractional item",
         damper("cbleedvalue", 2.5),
         {"corners.LF.damper.cbleedvalue: must be a whole item number, is 2.5"}},
        {"item 0",
         damper("cvalvevalue", 0),
         {"corners.LF.damper.cvalvevalue: must be a whole item number, is 0"}},
        {"item as text",
         damper("rhighvalue", "3"),
         {"corners.LF.damper.rhighvalue: must be an item number, is the text \"3\""}},
        {"box text as number",
         damper("pistonstr", 46),
         {"corners.LF.damper.pistonstr: must be a text or null, is 46"}},
        {"box text of two lines",
         damper("mrstr", "1.5\n2"),
         {"corners.LF.damper.mrstr: holds the control character 0x0A at byte 4"}},
        {"box text missing",
         damper("externalstr", nullptr),
         {"corners.LF.damper.externalstr: missing"}},
        {"spring as text", damper("cspringvalue", "soft"), {"corners.LF.damper.cspringvalue"}},
        {"damper not an object",
         edited({"corners", "LF", "damper"}, json::array()),
         {"corners.LF.damper: must be an object", "is a list"}},
        {"corner missing", edited({"corners", "LR"}, nullptr), {"corners.LR: missing"}},
        {"note not a text",
         edited({"corners", "RF", "note"}, 5),
         {"corners.RF.note: must be a text, is 5"}},
        {"car name not a text", edited({"name"}, json::array()), {"name: must be a text"}},
        {"version missing", edited({"version"}, nullptr), {"version: missing"}},
        {"format missing", edited({"format"}, nullptr), {"format: missing"}},
        {"another format",
         edited({"format"}, "kelmodex damper"),
         {"format: is the text \"kelmodex damper\"", "not a kelmodex car file"}},
        {"version 0", edited({"version"}, 0), {"version: must be 1 to 3, is 0"}},
        {"version as text", edited({"version"}, "2"), {"version: must be a whole number"}},
        {"newer version",
         edited({"version"}, 4),
         {"was written by a newer kelmodex (car file version 4); this one reads versions 1 "
          "to 3"}},
        {"version 1 with named corners",
         edited({"version"}, 1),
         {"corners: must be a list of four corners (LF, RF, LR, RR), is an object"}},
        {"not JSON",
         "{\"format\": \"kelmodex car\",\n \"version\": 2,,}",
         {"is not JSON text", "line 2", "byte"}},
        {"a list, not an object", "[1, 2]", {"is not a kelmodex car file", "a list"}},
        {"nested beyond reason",
         std::string(100000, '[') + std::string(100000, ']'),
         {"nest more than"}},
        {"more than a megabyte", edited({"note"}, std::string(1100000, 'x')), {"at most 1 MB"}},
    };
    // A car already loaded, so a refused file can be seen not to replace it.
    app.state.hasCar = true;
    app.state.car.name = "before";
    // Taken once, before any case, so each refusal is compared with the same window.
    const Shown window = shown();
    const fs::path file = path("refused.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file, c.text);
        const std::string message = errorOf([&] { files::readCarFile(file.string(), lists()); });
        // The message quotes the file's path in single quotes.
        EXPECT_NE(message.find("'" + file.string() + "'"), std::string::npos) << message;
        for (const auto& part : c.says) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        EXPECT_NE(message.find("Nothing was loaded."), std::string::npos) << message;
        // Reading never changes the file, refused or not.
        EXPECT_EQ(readFileBytes(file), c.text);
        EXPECT_EQ(app.state.car.name, "before");
        EXPECT_TRUE(shown() == window);
    }
}

// Keys the reader does not know, at the top, in a corner and in a damper, are passed over: the car
// equals the one read from the plain fixture.
TEST_F(CarFile, UnknownKeysOfANewerMinorAdditionAreIgnored) {
    json top = json::parse(readFileBytes(kFixtures / "version2.json"));
    top["tyrePressures"] = {1.8, 1.8, 1.7, 1.7};
    top["corners"]["LF"]["camber"] = -3.5;
    top["corners"]["RR"]["damper"]["gas"] = "nitrogen";
    // carFromJson reads JSON text directly; the third argument is the name a refusal would give.
    const core::Car withExtras = files::carFromJson(top.dump(), lists(), "extras.json");
    expectSameCar(withExtras, files::readCarFile((kFixtures / "version2.json").string(), lists()));
}

// Numbers: the car is saved with compression item 3, "S1", and rebound item 1, "L10". In the new
// lists S1 is item 4 and L10 is item 2, so the texts, not the numbers, decide which items come
// back.
TEST(CarFileChoices, AValveTextWinsOverAMovedNumber) {
    // The car was saved when the library held S1 only; S0 has come before it since.
    model::ItemLists then{{"D10", "D20", "S1"}, {"L10", "S1"}, {"0", "1"},
                          {"0", "1"},           {"0", "1"},    {"0", "1"}};
    core::Car car;
    for (core::CarCorner& c : car.corners) {
        c.setup.compressionValve = core::choiceOf(then.compressionValves, 3);
        c.setup.reboundValve = core::choiceOf(then.reboundValves, 1);
        // All four click choices get item 2, "1"; the four click lists hold the same entries.
        c.setup.lsc = c.setup.hsc = c.setup.lsr = c.setup.hsr = core::choiceOf(then.lsc, 2);
    }
    const std::string text = files::carToJson(car);
    model::ItemLists now = then;
    now.compressionValves = {"D10", "D20", "S0", "S1"};
    now.reboundValves = {"S0", "L10", "S1"};  // a data-set valve that moved is found too
    const core::Car back = files::carFromJson(text, now, "car.json");
    for (const core::CarCorner& c : back.corners) {
        EXPECT_EQ(c.setup.compressionValve.item, 4);
        EXPECT_EQ(c.setup.compressionValve.text, "S1");
        EXPECT_EQ(c.setup.reboundValve.item, 2);
        EXPECT_EQ(c.setup.reboundValve.text, "L10");
    }
    // Gone from the library: refused, though the old number still names an item.
    now.compressionValves = {"D10", "D20", "S0"};
    const std::string message = errorOf([&] { files::carFromJson(text, now, "car.json"); });
    EXPECT_NE(message.find("corners.LF.damper.cvalve: \"S1\" is not in the list of 3 items "
                           "(item 3 there is \"S0\")"),
              std::string::npos)
        << message;
}

// A save that runs out of room fails with a message naming the file, leaves the old file's bytes
// as they were and leaves no entry beside it; a car the reader would refuse, or a target that is
// not a car file, is not written.
TEST_F(CarFile, ASaveThatFailsLeavesTheOldFile) {
    const fs::path file = path("car.json");
    core::Car car;
    car.name = "old";
    files::writeCarFile(file.string(), car);
    const std::string before = readFileBytes(file);
    // Counts every entry of the scratch curve folder.
    const auto entries = [&] {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(scratch.curveFolder())) n += !e.path().empty();
        return n;
    };
    const std::size_t entriesBefore = entries();

    car.name = "new";
    // 200000 bytes of note, more than the 64 KiB limit set below.
    car.note = std::string(200000, 'n');  // beyond the file size limit below
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, writing past the file size limit makes the write fail with an error
    // instead of the signal ending the test process.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old limit can be set back.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = errorOf([&] { files::writeCarFile(file.string(), car); });
    // The limit and the signal are restored right after the failing save, before the reads and
    // saves that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find("The car was not saved"), std::string::npos) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(entries(), entriesBefore);  // no temporary file left beside it

    // A car the reader would refuse is never written.
    car.note.clear();
    // NaN tyre rate on RF, index 1: the writer checks the car as the reader would and refuses it.
    car.corners[1].ride.tyreRate = std::nan("");
    const std::string nan = errorOf([&] { files::writeCarFile(file.string(), car); });
    EXPECT_NE(nan.find("corners.RF.tyreRate: must be a finite number"), std::string::npos) << nan;
    EXPECT_EQ(readFileBytes(file), before);

    // Nor does a car take the place of another kind of file.
    const fs::path damper = path("front.mat");
    // A file whose content is not a car file.
    writeFileBytes(damper, "MATLAB 5.0 MAT-file");
    // The rate is valid again, so the refusal can only be caused by the file the save would
    // replace.
    car.corners[1].ride.tyreRate = 300;
    const std::string other = errorOf([&] { files::writeCarFile(damper.string(), car); });
    EXPECT_NE(other.find("is not a car file; a car save replaces only a car file"),
              std::string::npos)
        << other;
    EXPECT_EQ(readFileBytes(damper), "MATLAB 5.0 MAT-file");
}

TEST_F(CarFile, ASaveIntoAReadOnlyFolderLeavesTheOldFile) {
    // The superuser is not stopped by a folder's permissions, so there would be nothing to see.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    const fs::path folder = path("locked");
    fs::create_directories(folder);
    const fs::path file = folder / "car.json";
    core::Car car;
    files::writeCarFile(file.string(), car);
    const std::string before = readFileBytes(file);
    // Only the folder loses its write permission; the file keeps its own, so the save fails on the
    // folder.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    car.name = "new";
    const std::string message = errorOf([&] { files::writeCarFile(file.string(), car); });
    // Write permission is given back so the scratch folder can be cleaned up.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(readFileBytes(file), before);
}

TEST_F(CarFile, ACornerGoesIntoTheMainWindowAndOutAsADamperFileThatLoadReads) {
    // Arguments in order: compression valve, LSC, HSC, rebound valve, LSR, HSR, then the internal
    // shaft box.
    setUp("D30", "10", "20", "L45", "5", "0", "6");
    Shown saved = shown();
    // Load, and a corner put back, leave the two globals with what they put into the controls.
    saved.cbleedvalue = saved.popups[1];
    saved.mrstr = "1.5 ";
    const core::CarCorner corner =
        files::cornerFromSetup(core::readSetup(app.gfx), {300, 45, 80, 250}, "front left");
    EXPECT_EQ(corner.ride.sprungMass, 300);
    EXPECT_EQ(corner.note, "front left");
    EXPECT_EQ(corner.setup.compressionValve.text, "D30");

    // Exported, the main window changed, then loaded through Load.
    const fs::path file = path("corner.mat");
    files::writeCornerDamperFile(app, file.string(), corner);
    // A different set-up, so only Load can bring the saved one back.
    setUp("D21", "3", "5", "L100", "12", "9", "7");
    // Makes sure the window really changed, or the check after Load would prove nothing.
    ASSERT_FALSE(shown() == saved);
    // The file is given before Load runs and asks for it.
    willOpen(file);
    run("load");
    EXPECT_TRUE(shown() == saved);

    // Like Save, the export replaces a damper file only.
    const fs::path library = files::valveLibraryPath(app);
    fs::create_directories(library.parent_path());
    writeFileBytes(library, "the library");
    const fs::path text = path("export.txt");
    // Whatever export.txt holds beforehand must still be there after the refused export.
    const std::string textBefore = readFileBytes(text);
    // Both targets, the valve library and a text file, are refused with the same advice, and
    // neither is changed.
    for (const fs::path& kept : {library, text}) {
        const std::string refused =
            errorOf([&] { files::writeCornerDamperFile(app, kept.string(), corner); });
        EXPECT_NE(refused.find("Nothing was saved; choose another name."), std::string::npos)
            << refused;
    }
    EXPECT_EQ(readFileBytes(library), "the library");
    EXPECT_EQ(readFileBytes(text), textBefore);

    // Put back from another window: the main window takes it, whatever figure is current.
    setUp("D21", "3", "5", "L100", "12", "9", "7");
    // Both globals are cleared so that only applyCorner can set them again.
    app.state.cbleedvalue.reset();
    app.state.mrstr.clear();
    // The new figure becomes current; applyCorner must still fill the main window and leave the
    // new figure current.
    const int other = app.gfx.newFigure().number;
    ASSERT_EQ(app.gfx.currentFigureNumber(), other);
    files::applyCorner(app, corner);
    EXPECT_EQ(app.gfx.currentFigureNumber(), other);
    EXPECT_TRUE(shown() == saved);

    // A corner whose valve the pop-up no longer holds changes nothing.
    setUp("D21", "3", "5", "L100", "12", "9", "7");
    const Shown before = shown();
    core::CarCorner gone = corner;
    // A rebound valve text the pop-up lacks: the refusal names the ReboundValve control and quotes
    // the text, and no control changes, not even those applyCorner would have set before reaching
    // the rebound valve.
    gone.setup.reboundValve.text = "L999";
    const std::string message = errorOf([&] { files::applyCorner(app, gone); });
    EXPECT_NE(message.find("ReboundValve"), std::string::npos) << message;
    EXPECT_NE(message.find("\"L999\" is not in the list"), std::string::npos) << message;
    EXPECT_TRUE(shown() == before);
}

// Fifty random damper set-ups turned into a set-up with SI units and back must come back with
// every item number and box text the same.
TEST_F(CarFile, DamperSetupOfUndoesSetupOf) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const model::ItemLists l = lists();
    // Draws an item from 1 to the list's size as a double, the type the damper set-up's item
    // fields take.
    const auto item = [&](const std::vector<std::string>& items) {
        return static_cast<double>(
            std::uniform_int_distribution<std::size_t>(1, items.size())(rng));
    };
    for (int i = 0; i < 50; ++i) {
        files::DamperSetup d;
        d.cvalvevalue = item(l.compressionValves);
        d.cbleedvalue = item(l.lsc);
        d.chighvalue = item(l.hsc);
        d.rvalvevalue = item(l.reboundValves);
        d.rbleedvalue = item(l.lsr);
        d.rhighvalue = item(l.hsr);
        d.mrstr = randomText(rng, false);
        d.internalstr = randomText(rng, false);
        d.externalstr = randomText(rng, false);
        d.pistonstr = randomText(rng, false);
        const files::DamperSetup back =
            files::damperSetupOf(files::setupOf(d, l, model::Units::SI));
        EXPECT_EQ(back.cvalvevalue, d.cvalvevalue);
        EXPECT_EQ(back.cbleedvalue, d.cbleedvalue);
        EXPECT_EQ(back.chighvalue, d.chighvalue);
        EXPECT_EQ(back.rvalvevalue, d.rvalvevalue);
        EXPECT_EQ(back.rbleedvalue, d.rbleedvalue);
        EXPECT_EQ(back.rhighvalue, d.rhighvalue);
        EXPECT_EQ(back.mrstr, d.mrstr);
        EXPECT_EQ(back.internalstr, d.internalstr);
        EXPECT_EQ(back.externalstr, d.externalstr);
        EXPECT_EQ(back.pistonstr, d.pistonstr);
    }
}

}  // namespace
}  // namespace kelmodex

namespace kelmodex {
namespace {

// A valve saved under a name goes into both valve pop-ups; a corner using it, exported as a damper
// file and read by Load, brings the window back with that name chosen.
TEST_F(CarFile, ASavedValveOfACornerComesBackThroughItsDamperFile) {
    // A saved valve made of the data set's third compression and rebound valves.
    const core::State& s = app.state;
    // The third point, index 2, of each of the data set's four vectors; at() throws if any holds
    // fewer than three.
    files::saveValve(app, {"Soft D30", s.compvel.at(2), s.compforce.at(2), s.rebvel.at(2),
                           s.rebforce.at(2), ""});
    setUp("Soft D30", "10", "20", "Soft D30", "5", "0", "6");
    Shown saved = shown();
    saved.cbleedvalue = saved.popups[1];
    saved.mrstr = "1.5 ";
    // With the set-up only: the ride values and note take what cornerFromSetup gives by default,
    // which this test does not check.
    const core::CarCorner corner = files::cornerFromSetup(core::readSetup(app.gfx));
    EXPECT_EQ(corner.setup.reboundValve.text, "Soft D30");
    const fs::path file = path("saved.mat");
    files::writeCornerDamperFile(app, file.string(), corner);
    setUp("D21", "3", "5", "L100", "12", "9", "7");
    willOpen(file);
    run("load");
    EXPECT_TRUE(shown() == saved);
}

}  // namespace
}  // namespace kelmodex

namespace kelmodex {
namespace {

// Each spoiled car is refused with a message naming the field under its file key, and the car file
// already there keeps its bytes.
TEST_F(CarFile, ACarTheReaderWouldRefuseIsNeverWritten) {
    struct Case {
        const char* name;
        std::function<void(core::Car&)> spoil;
        const char* says;
    };
    // Set-up members map to damper-file keys: hsr to rhighvalue and piston to pistonstr; corners
    // 1, 2 and 3 are RF, LR and RR.
    const Case cases[] = {
        {"mass zero", [](core::Car& c) { c.corners[0].ride.sprungMass = 0; },
         "corners.LF.sprungMass: must be a positive number, is 0"},
        {"rate infinite", [](core::Car& c) { c.corners[3].ride.springRate = INFINITY; },
         "corners.RR.springRate: must be a finite number"},
        {"item between two", [](core::Car& c) { c.corners[2].setup.hsr.item = 2.5; },
         "corners.LR.damper.rhighvalue: item 2.5 is not a whole item number"},
        {"box of two lines", [](core::Car& c) { c.corners[1].setup.piston = "46\n40"; },
         "corners.RF.damper.pistonstr: holds a control character"},
    };
    const fs::path file = path("car.json");
    // A valid car from the fixture is written first, so each refusal can be checked against an
    // existing file.
    const core::Car good = files::readCarFile((kFixtures / "version2.json").string(), lists());
    files::writeCarFile(file.string(), good);
    const std::string before = readFileBytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one spoiled field does not carry into the next case.
        core::Car car = good;
        c.spoil(car);
        const std::string message = errorOf([&] { files::writeCarFile(file.string(), car); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(readFileBytes(file), before);
    }
}

}  // namespace
}  // namespace kelmodex
