// Damper files across programs: what the program writes reads correctly in
// scipy.io.loadmat, and files that scipy wrote load correctly here.
//
// The fixtures tests/fixtures/files/scipy_*.mat are made by
//   /usr/bin/python3 tools/fixtures/make_files_fixtures.py
// and files are read with scipy by tools/fixtures/read_mat_with_scipy.py.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

// Build-defined folder of the scipy-made .mat fixtures.
const fs::path kFixtures = KELMODEX_FILES_FIXTURES;
const char* const kPython = "/usr/bin/python3";

// The standard output of a command; its exit status in status.
std::string runCommand(const std::string& command, int& status) {
    // Runs the command through popen and collects its standard output 4096 bytes at a time until
    // fread returns 0. status gets pclose's wait status, so 0 means the command exited with 0. If
    // popen fails, status is -1 and the output is empty.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    status = pclose(pipe);
    return out;
}

// scipy is part of the test setup: its absence fails the test, naming the package.
::testing::AssertionResult scipyIsInstalled() {
    int status = 0;
    // Error output is discarded: only the exit status of the import decides.
    runCommand(std::string(kPython) + " -c 'import scipy.io' 2>/dev/null", status);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << kPython << " cannot import scipy.io: install the Debian package python3-scipy "
           << "(apt-get install python3-scipy), as the README's package list does";
}

std::string readWithScipy(const fs::path& file) {
    int status = 0;
    // The script path and file path are each wrapped in single quotes for the shell. 2>&1 puts any
    // Python traceback into the returned output, so a failed comparison shows it.
    const std::string out =
        runCommand(std::string(kPython) + " '" + KELMODEX_SOURCE_ROOT +
                       "/tools/fixtures/read_mat_with_scipy.py' '" + file.string() + "' 2>&1",
                   status);
    // EXPECT rather than ASSERT, so the output is still returned and compared, showing what scipy
    // printed.
    EXPECT_EQ(status, 0) << out;
    return out;
}

class Interop : public ::testing::Test, public testing::FilesSession {};

TEST_F(Interop, ScipyReadsTheDamperFileTheProgramWrites) {
    ASSERT_TRUE(scipyIsInstalled());
    choose("CompressionValve", "D30");
    choose("LSC", "10");
    choose("HSC", "20");
    choose("ReboundValve", "L45");
    choose("LSR", "5");
    choose("HSR", "0");
    // Blanks before and after the typed strings must reach the file unchanged. The piston string
    // holds a two-byte UTF-8 character.
    control("motionratio").string = "1.5 ";
    control("internalshaft").string = "";
    control("externalshaft").string = " 12";
    control("piston").string = "\xC3\x98 40";  // "Ø 40": a character beyond ASCII
    const fs::path file = scratch.curveFolder() / "ours.mat";
    willSave(file);
    run("save");

    // The control's value printed as scipy prints a float64 scalar: a value of 3 gives "3.0".
    auto item = [this](const char* tag) { return std::to_string(int(control(tag).value)) + ".0"; };
    // One line per variable: name, type, shape, value. The two spring values are empty 0x0 arrays.
    // Text sits between bars, so kept blanks show, and the empty internal shaft string prints as
    // "||".
    const std::string expected = "cvalvevalue\tfloat64\t1x1\t" + item("CompressionValve") +
                                 "\n"
                                 "cspringvalue\tfloat64\t0x0\t\n"
                                 "cbleedvalue\tfloat64\t1x1\t" +
                                 item("LSC") +
                                 "\n"
                                 "chighvalue\tfloat64\t1x1\t" +
                                 item("HSC") +
                                 "\n"
                                 "rvalvevalue\tfloat64\t1x1\t" +
                                 item("ReboundValve") +
                                 "\n"
                                 "rspringvalue\tfloat64\t0x0\t\n"
                                 "rbleedvalue\tfloat64\t1x1\t" +
                                 item("LSR") +
                                 "\n"
                                 "rhighvalue\tfloat64\t1x1\t" +
                                 item("HSR") +
                                 "\n"
                                 "mrstr\tchar\t1\t|1.5 |\n"
                                 "internalstr\tchar\t0\t||\n"
                                 "externalstr\tchar\t1\t| 12|\n"
                                 "pistonstr\tchar\t1\t|\xC3\x98 40|\n";
    EXPECT_EQ(readWithScipy(file), expected);
}

TEST_F(Interop, ADamperFileWrittenByScipyLoads) {
    willOpen(kFixtures / "scipy_damper.mat");
    run("load");
    EXPECT_EQ(control("CompressionValve").value, 4);
    EXPECT_EQ(control("LSC").value, 12);
    EXPECT_EQ(control("HSC").value, 30);  // stored as an unsigned 8-bit integer
    EXPECT_EQ(control("ReboundValve").value, 7);
    EXPECT_EQ(control("LSR").value, 9);
    EXPECT_EQ(control("HSR").value, 15);
    EXPECT_EQ(control("motionratio").string, "1.6 ");
    EXPECT_EQ(control("internalshaft").string, "0");
    EXPECT_EQ(control("externalshaft").string, "12.5");
    EXPECT_EQ(control("piston").string, "46");
    EXPECT_EQ(app.state.cbleedvalue, 12);
    EXPECT_EQ(app.state.mrstr, "1.6 ");
}

TEST_F(Interop, AShockDataFileWrittenByScipyLoadsAndDraws) {
    // Read before loading, to show the ShockData file leaves the LSC setting alone.
    const double lsc = control("LSC").value;
    willOpen(kFixtures / "scipy_shockdata.mat");
    run("load");
    EXPECT_EQ(app.state.ShockData.velocityData, (core::Row{-0.2, -0.1, 0, 0.1, 0.2}));
    EXPECT_EQ(app.state.ShockData.forceData, (core::Row{-50, -20, 10, 40, 90}));
    EXPECT_EQ(control("LSC").value, lsc);  // no set-up in that file, and the user is told
    const std::string told = services.takeError();
    EXPECT_NE(told.find("holds no damper set-up; it brought in ShockData"), std::string::npos)
        << told;

    // Held, the ShockData curve is drawn by the rescale redraw.
    control("holdroehrig").value = 1;
    run("rescale");
    const auto& lines = chart().lines;
    // The held ShockData curve is found by its style, dashed black, and its 5 points.
    const auto it = std::find_if(lines.begin(), lines.end(), [](const graphics::Line& l) {
        return l.style == graphics::LineStyle::Dashed && l.color == graphics::kBlack &&
               l.x.size() == 5;
    });
    ASSERT_NE(it, lines.end());
    // x holds the absolute velocities: -0.2 is drawn at 0.2.
    EXPECT_EQ(it->x, (std::vector<double>{0.2, 0.1, 0, 0.1, 0.2}));
    // The force at zero velocity, 10, is taken from every force: -50 becomes -60 and 90 becomes
    // 80.
    EXPECT_EQ(it->y, (std::vector<double>{-60, -30, 0, 30, 80}));  // less the offset 10
}

}  // namespace
}  // namespace kelmodex
