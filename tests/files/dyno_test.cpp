// The Roehrig button and the dynamometer recording: reading the text export
// in either unit system, the refusals, and the held drawings.
#include <gtest/gtest.h>

#include <cmath>

#include "files/curvetext.h"
#include "plot/plotfunctionmk2.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using testing::errorOf;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// Three header lines, then the zero row and two data rows.
const std::string kExport =
    "Roehrig EMA export\r\nShock: front left, 10 clicks\r\nTest: sweep\r\n"
    "0, 0, 0, 0\r\n-100, 250, 100, -300\r\n-200, 480, 200, -560\r\n";

TEST(RoehrigText, ReadsTheDataFromTheZeroRowInEitherUnitSystem) {
    // The three header lines are skipped and the rows start at the zero row. With no units line,
    // SI reads velocity as mm/s: the first column's -100 becomes Cvel 0.1, negated and divided by
    // 1000. Forces are kept as they stand.
    const files::DynoCurve si = files::readRoehrigText(kExport, true, "f.txt");
    EXPECT_EQ(si.Cvel, (core::Row{0, 0.1, 0.2}));
    EXPECT_EQ(si.Cforce, (core::Row{0, 250, 480}));
    EXPECT_EQ(si.Rvel, (core::Row{0, 0.1, 0.2}));
    EXPECT_EQ(si.Rforce, (core::Row{0, -300, -560}));
    EXPECT_FALSE(std::signbit(si.Cvel[0]));  // 0, not -0

    // In US the velocities are only negated, so -100 becomes 100.
    const files::DynoCurve us = files::readRoehrigText(kExport, false, "f.txt");
    EXPECT_EQ(us.Cvel, (core::Row{0, 100, 200}));
    EXPECT_EQ(us.Rvel, (core::Row{0, 100, 200}));
    EXPECT_EQ(us.Cforce, si.Cforce);
    EXPECT_EQ(us.Rforce, si.Rforce);
}

TEST(RoehrigText, AHeaderHoldingTheZeroRowMakesTheDataBeginThere) {
    // The zero row may follow blanks on its own line, and everything before it is treated as
    // header.
    const files::DynoCurve c =
        files::readRoehrigText("note\n  0, 0, 0, 0\n-50, 10, 50, -10\n", false, "f.txt");
    EXPECT_EQ(c.Cvel, (core::Row{0, 50}));
    // Anything between the zero row and the end must be numbers.
    const std::string message = errorOf(
        [] { files::readRoehrigText("0, 0, 0, 0 see below\n1, 2, 3, 4\n", false, "f.txt"); });
    EXPECT_NE(message.find("line 1 holds \"see\""), std::string::npos) << message;
}

TEST(RoehrigText, RefusalsSayWhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        std::string text;
        std::string says;
    };
    // "0,0,0,0" without blanks is not taken as the zero row. Five columns are refused by width,
    // and an empty text is refused as having no zero row.
    const Case cases[] = {
        {"no zero row", "header\n-100, 250, 100, -300\n", "must begin with the zero row"},
        {"zero row written otherwise", "0,0,0,0\n1,2,3,4\n", "must begin with the zero row"},
        {"three columns", "h\n0, 0, 0, 0\n1, 2, 3\n",
         "line 3 has 3 numbers where the first row has 4"},
        {"text in the data", "h\nh\n0, 0, 0, 0\n-1, 2, x, -4\n", "line 4 holds \"x\""},
        {"five columns", "0, 0, 0, 0, 0\n1, 2, 3, 4, 5\n", "rows of 5 numbers"},
        {"infinite", "0, 0, 0, 0\n-1, Inf, 1, -2\n", "infinite value in data row 2"},
        {"empty", "", "must begin with the zero row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message =
            errorOf([&] { files::readRoehrigText(c.text, true, "dyno.txt"); });
        EXPECT_NE(message.find("'dyno.txt'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

class Roehrig : public ::testing::Test, public testing::FilesSession {
  protected:
    // Writes the raw bytes into the curve folder and returns the path for willOpen.
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = scratch.curveFolder() / name;
        writeFileBytes(p, bytes);
        return p;
    }
    // Counts chart lines drawn dashed and black, the style in which these tests expect dynamometer
    // curves.
    long dashedBlack() {
        return std::count_if(chart().lines.begin(), chart().lines.end(), [](const auto& l) {
            return l.style == graphics::LineStyle::Dashed && l.color == graphics::kBlack;
        });
    }
};

TEST_F(Roehrig, DrawsTheCurveBlackDashedInTheSelectedUnits) {
    run("view");
    const std::size_t before = chart().lines.size();
    willOpen(file("dyno.txt", kExport));
    // Reading the file sets state and also draws, without a separate view run.
    run("roehrig");  // US selected at start-up: inches/s as they stand
    EXPECT_EQ(services.lastOpenTitle, "Select a Damper File...");
    EXPECT_NE(services.lastOpenPattern.find("*.txt"), std::string::npos);
    EXPECT_EQ(app.state.Cvel, (core::Row{0, 100, 200}));
    // One new line per branch, with compression first and rebound second.
    ASSERT_EQ(chart().lines.size(), before + 2);
    EXPECT_EQ(chart().lines[before].x, (std::vector<double>{0, 100, 200}));
    EXPECT_EQ(chart().lines[before].y, (std::vector<double>{0, 250, 480}));
    EXPECT_EQ(chart().lines[before + 1].y, (std::vector<double>{0, -300, -560}));
    EXPECT_EQ(dashedBlack(), 2);
    // The curve is drawn into figure 1.
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);

    // After switching to SI, the same file is read as mm/s, so 100 becomes 0.1.
    units(false);
    willOpen(file("dyno.txt", kExport));
    run("roehrig");
    EXPECT_EQ(app.state.Rvel, (core::Row{0, 0.1, 0.2}));
}

TEST_F(Roehrig, ARefusedFileKeepsThePreviousCurve) {
    willOpen(file("good.txt", kExport));
    run("roehrig");
    const core::Row cvel = app.state.Cvel;
    const std::size_t lines = chart().lines.size();
    // A file without a zero row is refused, and the curve and chart from good.txt stay.
    willOpen(file("bad.txt", "no data here\n"));
    const std::string message = errorOf([&] { run("roehrig"); });
    EXPECT_NE(message.find("previous dynamometer curve is kept"), std::string::npos) << message;
    EXPECT_EQ(app.state.Cvel, cvel);
    EXPECT_EQ(chart().lines.size(), lines);
}

TEST_F(Roehrig, HeldCurveStaysThroughPlotAndRescale) {
    willOpen(file("dyno.txt", kExport));
    run("roehrig");
    run("view");
    EXPECT_EQ(dashedBlack(), 0);  // not held: gone at the redraw
    control("holdroehrig").value = 1;
    run("view");
    // The text export, and the start-up recording (a single point at the origin).
    EXPECT_EQ(dashedBlack(), 3);
    // Rescaling keeps all three held lines.
    run("rescale");
    EXPECT_EQ(dashedBlack(), 3);
}

// With Hold ticked, the identification list names a dynamometer curve only once there is one:
// the text export after Roehrig read a file, the recording after one was loaded (the start-up
// recording is a single point at the origin, drawn but no curve).
TEST_F(Roehrig, TheListNamesOnlyTheDynamometerCurvesThatAreThere) {
    control("holdroehrig").value = 1;
    // Collects only the identification notes that name a dynamometer.
    const auto listed = [this] {
        std::vector<std::string> dyno;
        for (const std::string& n : app.state.chartNotes) {
            if (n.find("Dynamometer") != std::string::npos) dyno.push_back(n);
        }
        return dyno;
    };
    run("view");
    // Hold is ticked but nothing has been read, so the start-up recording is drawn but not named.
    EXPECT_EQ(listed(), std::vector<std::string>{});

    willOpen(file("dyno.txt", kExport));
    run("roehrig");
    for (const char* action : {"view", "rescale"}) {
        SCOPED_TRACE(action);
        run(action);
        EXPECT_EQ(listed(), std::vector<std::string>{"Dynamometer curve"});
    }

    // A recording of three samples placed directly in state counts as a curve, and it is listed
    // before the text export.
    app.state.ShockData.velocityData = {-0.2, 0, 0.2};
    app.state.ShockData.forceData = {-50, 10, 90};
    run("view");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Dynamometer recording", "Dynamometer curve"}));
}

TEST(ShockRecording, DrawnAgainstSpeedLessTheForceAtTheLastSampleNotAbove0) {
    core::ShockRecording r;
    r.velocityData = {-0.2, -0.1, 0, 0.1, 0.2};
    r.forceData = {-50, -20, 10, 40, 90};
    // The force at the last sample at or below 0 is subtracted, here index 2 with force 10: -50
    // gives -60 and 90 gives 80. Velocities are taken as their absolute values.
    const plot::RecordingCurve c = plot::recordingCurve(r);
    EXPECT_EQ(c.velocity, (core::Row{0.2, 0.1, 0, 0.1, 0.2}));
    EXPECT_EQ(c.force, (core::Row{-60, -30, 0, 30, 80}));

    // No velocity at or below 0: no offset.
    r.velocityData = {0.1, 0.2};
    r.forceData = {40, 90};
    EXPECT_EQ(plot::recordingCurve(r).force, (core::Row{40, 90}));
}

}  // namespace
}  // namespace kelmodex
