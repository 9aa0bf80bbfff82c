// The curve text readers on files from the field: decimal commas refused, the dynamometer's
// zero row found only where a line begins with it, and a dynamometer export read in the units
// its header names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "files/curvetext.h"
#include "model/synthesis.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using testing::errorOf;
namespace fs = std::filesystem;

constexpr double kInch = 0.0254;             // m
constexpr double kPound = 4.45374;           // N, the pound of the chart's US units
constexpr double kKilogramForce = 9.80665;   // N

TEST(DecimalCommas, AFileWrittenWithThemIsRefusedAndTheMessageSaysWhatToDo) {
    const struct {
        const char* name;
        std::string text;
        std::string says;  // empty: read as before
    } cases[] = {
        {"tabs", "0,05\t120,5\t-80,2\n0,1\t240,5\t-160,25\n",
         "The import file 'c.txt' is written with decimal commas (line 1 holds \"0,05\"), and "
         "decimal commas are not read. Write the numbers with decimal points (0.05) and "
         "separate them by tabs, blanks or commas, then choose the file again."},
        {"semicolons, CR-LF, an empty line", "\r\n1,5;120;-80\r\n2;240,75;-160\r\n",
         "(line 2 holds \"1,5\")"},
        {"a trailing blank line", "0,05\t1\t-1\n0,1\t2\t-2\n   \n", "(line 1 holds \"0,05\")"},
        {"commas as separators", "0.05,120.5,-80.2\n0.1,240,-160\n", ""},
        {"commas and tabs, decimal points", "0.05,120.5\t-80.2\n", ""},
        {"commas and tabs, a point in each row", "0.05,120\t-80\r\n1,2.5\t-3\r\n", ""},
        {"one row without a decimal comma", "0,05\t120,5\t-80,2\n0.1\t240\t-160\n",
         "line 2 has 3 numbers where the first row has 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.says.empty()) {
            EXPECT_EQ(files::readImportText(c.text, "c.txt").cols, 3u);
            continue;
        }
        const std::string message = errorOf([&] { files::readImportText(c.text, "c.txt"); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// A header, then the zero row and one data row, in whatever the header says.
TEST(RoehrigZeroRow, BeginsALineOrFollowsOnlyBlanks) {
    const struct {
        const char* name;
        std::string text;
        core::Row cvel;  // empty: refused as having no zero row
    } cases[] = {
        {"a header number ending in 0", "Test 10, 0, 0, 0\n0, 0, 0, 0\n-50, 10, 50, -10\n",
         {0, 50}},
        {"only that header", "speeds: 10, 0, 0, 0\n-50, 10, 50, -10\n", {}},
        {"blanks before it", "head\n \t 0, 0, 0, 0\n-50, 10, 50, -10\n", {0, 50}},
        {"text before it", "note 0, 0, 0, 0\n-50, 10, 50, -10\n", {}},
        {"a number that goes on", "0, 0, 0, 0.5\n0, 0, 0, 0\n-7, 1, 7, -1\n", {0, 7}},
        {"at the very start, CR line ends", "0, 0, 0, 0\r-3, 1, 3, -1\r", {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cvel.empty()) {
            const std::string message =
                errorOf([&] { files::readRoehrigText(c.text, false, "z.txt"); });
            EXPECT_NE(message.find("must begin with the zero row"), std::string::npos)
                << message;
            continue;
        }
        EXPECT_EQ(files::readRoehrigText(c.text, false, "z.txt").Cvel, c.cvel);
    }
}

TEST(RoehrigUnits, AUnitsLineIsReadAndConvertedIntoTheUnitsSelected) {
    const std::string data = "0, 0, 0, 0\n-2, 100, 3, -50\n";
    const struct {
        const char* line;  // nullptr: no units line
        bool si;
        double velocity, force;  // what 1 of each in the file becomes
    } cases[] = {
        {"Units: in/sec, lbs", true, kInch, kPound},
        {"Units: in/sec, lbs", false, 1, 1},
        {"units: in/s, lbf", true, kInch, kPound},
        {"UNITS : MM/S , n", true, 0.001, 1},
        {"Units: mm/s, N", false, 0.001 / kInch, 1 / kPound},
        {"Units: m/s, kgf", true, 1, kKilogramForce},
        {"Units: m/s, kgf", false, 1 / kInch, kKilogramForce / kPound},
        {"  Units:\tin/sec,lbs  ", false, 1, 1},
        {nullptr, true, 0.001, 1},
        {nullptr, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line ? c.line : "no units line") + (c.si ? " (SI)" : " (US)"));
        const std::string text =
            "Roehrig export\r\n" + std::string(c.line ? c.line : "Test: sweep") + "\r\n" + data;
        const files::DynoCurve d = files::readRoehrigText(text, c.si, "u.txt");
        ASSERT_EQ(d.Cvel.size(), 2u);
        EXPECT_EQ(d.Cvel[0], 0);
        EXPECT_FALSE(std::signbit(d.Cvel[0]));
        EXPECT_DOUBLE_EQ(d.Cvel[1], 2 * c.velocity);
        EXPECT_DOUBLE_EQ(d.Rvel[1], 3 * c.velocity);
        EXPECT_DOUBLE_EQ(d.Cforce[1], 100 * c.force);
        EXPECT_DOUBLE_EQ(d.Rforce[1], -50 * c.force);
    }
    // Pounds are the chart's pounds: read in N and switched to US units (the chart's own
    // conversion), a force in lbs comes back as the file's number.
    const files::DynoCurve inNewtons =
        files::readRoehrigText("Units: in/sec, lbs\n0, 0, 0, 0\n-10, 481.2, 10, -451.7\n", true,
                               "");
    EXPECT_NEAR(inNewtons.Rforce[1] / model::kUsForceDivisor, -451.7, 1e-9);
    EXPECT_NEAR(inNewtons.Cforce[1] / model::kUsForceDivisor, 481.2, 1e-9);
    // The units of the file itself are kept to the last bit, and mm/s gives today's m/s.
    const files::DynoCurve same = files::readRoehrigText("Units: in/sec, lbs\n" + data, false, "");
    EXPECT_EQ(same.Cforce[1], 100);
    EXPECT_EQ(files::readRoehrigText("Units: mm/s, N\n" + data, true, "").Cvel,
              files::readRoehrigText(data, true, "").Cvel);
}

TEST(RoehrigUnits, AnUnknownOrIncompleteUnitsLineIsRefusedNamingIt) {
    const struct {
        std::string line, says;
    } cases[] = {
        {"Units: furlong/s, lbs",
         "names the velocity unit \"furlong/s\" on line 2, which is not read: write in/sec, "
         "in/s, m/s or mm/s there. The previous dynamometer curve is kept."},
        {"Units: in/sec, stone",
         "names the force unit \"stone\" on line 2, which is not read: write lbs, lbf, N or "
         "kgf there."},
        {"Units: in/sec", "does not name a velocity unit and a force unit separated by a comma"},
        {"Units: m/s, N, s", "does not name a velocity unit and a force unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string message = errorOf([&] {
            files::readRoehrigText("Export\n" + c.line + "\n0, 0, 0, 0\n-1, 2, 1, -2\n", true,
                                   "u.txt");
        });
        EXPECT_NE(message.find("The dynamometer file 'u.txt' "), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // A value that the conversion takes beyond a double is refused, not drawn as infinite.
    const std::string message = errorOf([] {
        files::readRoehrigText("Units: m/s, N\n0, 0, 0, 0\n-1e308, 2, 1, -2\n", false, "u.txt");
    });
    EXPECT_NE(message.find("data row 2 (counting the zero row as 1) a value too large"),
              std::string::npos)
        << message;
}

class RoehrigUnitsProgram : public ::testing::Test, public testing::FilesSession {};

TEST_F(RoehrigUnitsProgram, TheShippedSampleIsReadInItsInchesAndPoundsInEitherUnitSystem) {
    const fs::path sample = fs::path(KELMODEX_SOURCE_DATA) / "data" / "roehrig_sample.txt";
    const files::DynoCurve us = files::readRoehrigFile(sample, false);
    const files::DynoCurve si = files::readRoehrigFile(sample, true);
    ASSERT_EQ(us.Cvel.size(), si.Cvel.size());
    EXPECT_EQ(us.Cvel[1], 0.5);
    EXPECT_EQ(us.Cforce[1], 24.4);  // the sample's second row: -0.50, 24.4
    for (std::size_t i = 0; i < us.Cvel.size(); ++i) {
        EXPECT_DOUBLE_EQ(si.Cvel[i], us.Cvel[i] * kInch);
        EXPECT_DOUBLE_EQ(si.Rforce[i], us.Rforce[i] * kPound);
    }

    // The Roehrig button reads it in the units selected.
    units(false);
    willOpen(sample);
    run("roehrig");
    ASSERT_EQ(app.state.Cvel.size(), si.Cvel.size());
    EXPECT_EQ(app.state.Cvel, si.Cvel);
    EXPECT_EQ(app.state.Cforce, si.Cforce);
    // Switched to US units, the curve shows the sample's own numbers (its -449.2 lbs at 7 inches/s).
    run("us");
    ASSERT_EQ(app.state.Rforce.size(), us.Rforce.size());
    for (std::size_t i = 0; i < us.Rforce.size(); ++i) {
        EXPECT_NEAR(app.state.Rforce[i], us.Rforce[i], 1e-9 * (1 + std::fabs(us.Rforce[i])));
        EXPECT_NEAR(app.state.Cforce[i], us.Cforce[i], 1e-9 * (1 + std::fabs(us.Cforce[i])));
    }
    EXPECT_NE(std::find(us.Rforce.begin(), us.Rforce.end(), -449.2), us.Rforce.end());
    units(true);
    willOpen(sample);
    run("roehrig");
    EXPECT_EQ(app.state.Rvel, us.Rvel);
    EXPECT_EQ(app.state.Rforce, us.Rforce);
}

}  // namespace
}  // namespace kelmodex
