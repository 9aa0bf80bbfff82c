// The Import and Export # buttons: the imported curve on the chart, the
// block appended to export.txt, and every refusal leaving things as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>

#include "files/exportblock.h"
#include "files/textfile.h"
#include "model/synthesis.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using testing::errorOf;
using testing::readFileBytes;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// Fixture for the Import tests. It joins gtest with FilesSession, so each test gets its own
// scratch folders, app, services stub and chart.
class Import : public ::testing::Test, public testing::FilesSession {
  protected:
    // Writes the given bytes under the scratch curve folder and returns the full path, ready to
    // hand to willOpen before the import button is pressed.
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = scratch.curveFolder() / name;
        writeFileBytes(p, bytes);
        return p;
    }
};

TEST_F(Import, DrawsTheFileBlueDashedOverTheChartInItsOwnUnits) {
    run("view");
    const std::size_t before = chart().lines.size();
    // Captured before the import, because the dialog's pattern is built from the folder held
    // before the press and pn changes once a file is chosen.
    const std::string startFolder = *app.state.pn;
    // Mixes tab and comma separators, CRLF line ends and an empty line. The result is two rows of
    // four numbers, the empty line dropped.
    willOpen(file("measured.txt", "0.5\t100\t-80\t7\r\n\r\n1,200,-150,7\r\n"));
    run("import");

    EXPECT_EQ(services.lastOpenPattern, startFolder + "*.txt");
    EXPECT_EQ(services.lastOpenTitle, "Select an Import File...");
    EXPECT_EQ(*app.state.fn, "measured.txt");
    // After a successful import, pn holds the chosen file's folder with a trailing slash, so the
    // next dialog opens there.
    EXPECT_EQ(*app.state.pn, scratch.curveFolder().string() + "/");
    const core::NumberMatrix& m = app.state.import;
    ASSERT_EQ(m.rows, 2u);
    ASSERT_EQ(m.cols, 4u);
    // at() counts from zero: second row, third column, the -150 of the comma-separated line.
    EXPECT_EQ(m.at(1, 2), -150);

    // Added to what the chart showed, not in place of it.
    ASSERT_EQ(chart().lines.size(), before + 2);
    // The import appends its lines after those already drawn: index before is column 2
    // (compression), before + 1 is column 3 (rebound), both against column 1.
    const graphics::Line& comp = chart().lines[before];
    const graphics::Line& reb = chart().lines[before + 1];
    for (const graphics::Line* l : {&comp, &reb}) {
        EXPECT_EQ(l->color, (graphics::Color{0, 0, 1}));
        EXPECT_EQ(l->style, graphics::LineStyle::Dashed);
        EXPECT_EQ(l->x, (std::vector<double>{0.5, 1}));  // no unit conversion
    }
    EXPECT_EQ(comp.y, (std::vector<double>{100, 200}));
    EXPECT_EQ(reb.y, (std::vector<double>{-80, -150}));  // below the axis
    EXPECT_TRUE(chart().grid);
    EXPECT_EQ(chart().xlim, (graphics::Limits{0, 10}));
    // The import drew into figure 1 and left it current.
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
}

TEST_F(Import, CancellingChangesOnlyTheDialogGlobals) {
    const std::size_t before = chart().lines.size();
    // A default nextOpen makes the stubbed dialog answer as a Cancel.
    services.nextOpen = {};
    run("import");
    EXPECT_FALSE(app.state.fn.has_value());
    EXPECT_FALSE(app.state.pn.has_value());
    // A fresh session's import matrix, 1 by 3 of zeros, stays untouched.
    EXPECT_EQ(app.state.import, (core::NumberMatrix{1, 3, {0, 0, 0}}));
    EXPECT_EQ(chart().lines.size(), before);
    // The next dialog opens in the curve-file folder again.
    services.nextOpen = {};
    run("import");
    // With pn unset by the cancel, the pattern falls back to state.directory.
    EXPECT_EQ(services.lastOpenPattern, app.state.directory + "*.txt");
}

TEST_F(Import, RefusedFilesKeepTheImportedCurveAndSayWhatIsWrong) {
    // A good import first, so each refusal below can be checked against the curve it must keep.
    willOpen(file("good.txt", "1 2 -3\n2 4 -6\n"));
    run("import");
    const core::NumberMatrix kept = app.state.import;
    const std::size_t lines = chart().lines.size();

    // A folder whose name ends in .txt, for the "is a folder" case.
    fs::create_directory(scratch.curveFolder() / "folder.txt");
    struct Case {
        const char* name;
        std::string bytes;  // ignored for the missing file and the folder
        std::string says;
    };
    const Case cases[] = {
        {"empty.txt", "", "is empty"},
        {"blank.txt", "\r\n  \n\t\n", "is empty"},
        {"words.txt", "velocity comp reb\n1 2 3\n", "line 1 holds \"velocity\""},
        {"twocolumns.txt", "1 2\n3 4\n", "has 2 columns; it needs three"},
        {"ragged.txt", "1 2 3\n4 5 6\n7 8\n", "line 3 has 2 numbers where the first row has 3"},
        {"binary.txt", std::string("\x01\x02\0\xff 1 2", 8), "is not a table of numbers"},
        {"infinite.txt", "1 2 3\n2 Inf 5\n", "infinite value in row 2"},
        {"missing.txt", "", "No such file"},
        {"folder.txt", "", "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = scratch.curveFolder() / c.name;
        // The missing file gets no bytes, so it stays absent, and the folder is not overwritten,
        // so it stays a folder.
        if (std::string(c.name) != "missing.txt" && std::string(c.name) != "folder.txt") {
            writeFileBytes(p, c.bytes);
        }
        willOpen(p);
        // errorOf returns the message of the error raised inside the lambda.
        const std::string message = errorOf([&] { run("import"); });
        EXPECT_NE(message.find(p.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Checked after every case, so no refusal replaced the matrix in part or added lines to
        // the chart.
        EXPECT_EQ(app.state.import, kept);
        EXPECT_EQ(chart().lines.size(), lines);
    }
}

// Files that are no text file at all: each is refused at once, without waiting on a pipe or
// reading a device that never ends, and both readers (Import, Roehrig) say what it is.
TEST_F(Import, APipeADeviceOrAnOversizedFileIsRefusedWithoutReadingIt) {
    willOpen(file("good.txt", "1 2 -3\n2 4 -6\n"));
    run("import");
    const core::NumberMatrix kept = app.state.import;

    const fs::path dir = scratch.curveFolder();
    // A named pipe: opening it for reading blocks until a writer appears, so the readers must
    // refuse it by its file type before opening it.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    // /dev/zero is a character device that yields zero bytes without end.
    fs::create_symlink("/dev/zero", dir / "zeros.txt");
    {
        // Sparse: one byte past the limit costs no disk.
        std::ofstream big(dir / "huge.txt", std::ios::binary);
        // Seeking to kMaxTextFileBytes and writing one byte gives a file of kMaxTextFileBytes + 1
        // bytes.
        big.seekp(static_cast<std::streamoff>(files::kMaxTextFileBytes));
        big.put('1');
    }
    const struct {
        const char* name;
        std::string says;
    } cases[] = {
        {"pipe.txt", "it is a pipe, not a regular file"},
        {"zeros.txt", "it is a device, not a regular file"},
        {"huge.txt", "it is larger than 64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        // The same file goes to both the import and the roehrig reader, and each must refuse it
        // with the same words.
        for (const char* action : {"import", "roehrig"}) {
            willOpen(p);
            const std::string message = errorOf([&] { run(action); });
            // The message names the file inside single quotes.
            EXPECT_NE(message.find("'" + p.string() + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
        // Checked once after both presses: the roehrig refusal must not touch the import matrix
        // either.
        EXPECT_EQ(app.state.import, kept);
    }
}

TEST_F(Import, HeldImportSurvivesTheNextPlotAndAnUnheldOneDoesNot) {
    willOpen(file("held.txt", "1 50 -40\n2 90 -70\n"));
    run("import");
    // Counts the lines in the import's style, blue and dashed, whatever else the chart holds.
    auto dashedBlue = [this] {
        return std::count_if(chart().lines.begin(), chart().lines.end(), [](const auto& l) {
            return l.style == graphics::LineStyle::Dashed && l.color == graphics::Color{0, 0, 1};
        });
    };
    // Without holdimport set, the next Plot redraws the chart without the imported curve.
    run("view");
    EXPECT_EQ(dashedBlue(), 0);
    // Each drawing of the import adds two lines, compression and rebound, so 4 below means two
    // drawings.
    control("holdimport").value = 1;
    run("view");
    // Drawn by the chart's redraw and again by the held-curve redraw after it.
    EXPECT_EQ(dashedBlue(), 4);
}

// ------------------------------------------------------------------ export

class Export : public ::testing::Test, public testing::FilesSession {
  protected:
    // A fresh session holds this file empty, which the tests expecting "" rely on.
    fs::path exportFile() const { return scratch.curveFolder() / "export.txt"; }
    std::string exported() const { return readFileBytes(exportFile()); }
    // Types the curve number into the plotindex field, then presses Export.
    void exportCurve(const std::string& number) {
        control("plotindex").string = number;
        run("export");
    }
    // Splits at each '\n'. A final '\n' adds no empty entry, so a 24-line block ending in '\n'
    // gives 24 strings.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find('\n', pos);
            out.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return out;
    }
    // A stored curve with hand-picked samples: compression 0, 0.1, 0.2 m/s
    // against 5, 7, 9 N; rebound 0, 0.1 m/s against 0, -3 N.
    void storeSmallCurve() {
        // The curve's stored fields are set by hand, so exported forces can be traced sample by
        // sample.
        core::OverlayRecord r;
        r.cmpvelocity = {0, 0.1, 0.2};
        r.cmpforce = {5, 7, 9};
        r.rebvelocity = {0, 0.1};
        r.rebforce = {0, -3};
        // Scales and motion ratio of 1 with no gas force leave the sampled forces as the raw
        // samples: 7 exports as 7.00000.
        r.compscale = r.rebscale = r.motionratio = 1;
        r.gasforce = 0;
        r.curveID1 = "1  small";
        r.curveID2 = "     MR:1";
        app.state.plotdata = {r};
        // plotdata holds one record; counter is one more than the stored records' count, as after
        // a single Plot.
        app.state.counter = 2;
    }
};

TEST_F(Export, TwiceGivesTwoIdenticalBlocksWithOneEmptyLineBetween) {
    run("view");
    exportCurve("1");
    const std::string block = exported();
    EXPECT_EQ(services.waited, 0.8);
    const auto l = lines(block);
    // 24 lines: an empty line, the two ID lines each indented three blanks, an empty line, then 20
    // sample rows (l[4] to l[23]).
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "   " + app.state.plotdata[0].curveID1);
    EXPECT_EQ(l[2], "   " + app.state.plotdata[0].curveID2);
    EXPECT_EQ(l[3], "");
    // Line ends are '\n' only, with none of the CRLF the import accepts.
    EXPECT_EQ(block.find('\r'), std::string::npos);
    EXPECT_EQ(block.back(), '\n');

    exportCurve("1");
    // Export appends and never rewrites: the second block is an exact copy, and its own leading
    // empty line is the one that separates them.
    EXPECT_EQ(exported(), block + block);
    const auto both = lines(exported());
    ASSERT_EQ(both.size(), 48u);
    EXPECT_NE(both[23], "");                                      // the last row of the first block
    EXPECT_EQ(both[24], "");                                      // one empty line ...
    EXPECT_EQ(both[25], "   " + app.state.plotdata[0].curveID1);  // ... then the next block
    // The pointer is back to the arrow once the export is done.
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
}

TEST_F(Export, SamplesInTheUnitsSelectedNow) {
    run("view");  // the start-up selection: US
    exportCurve("1");
    auto l = lines(exported());
    // Velocity is the first column with three decimals. In US units the rows run from 0.000 to
    // 10.000.
    EXPECT_EQ(l[4].substr(0, 6), "0.000\t");
    EXPECT_EQ(l[23].substr(0, 7), "10.000\t");

    // Metric selected after the Plot: the SI velocities, and the forces in N
    // (the last Plot's factors were the US ones).
    units(false);
    // Emptied so the second block can be read as the whole file.
    writeFileBytes(exportFile(), "");
    exportCurve("1");
    l = lines(exported());
    EXPECT_EQ(l[4].substr(0, 6), "0.000\t");
    EXPECT_EQ(l[23].substr(0, 6), "0.250\t");
    const core::OverlayRecord& r = app.state.plotdata[0];
    // The block equals one written with factors of 1, the SI values unconverted, and differs from
    // one using the stored sitous factors.
    EXPECT_EQ(exported(), files::exportBlock(r, 1, 1, false));
    EXPECT_NE(exported(),
              files::exportBlock(r, *app.state.sitous_vel, *app.state.sitous_force, false));
}

TEST_F(Export, ForceAtAVelocityIsThatOfTheFirstSampleAboveIt) {
    storeSmallCurve();
    units(false);
    exportCurve("1");
    const auto l = lines(exported());
    // At velocity 0 the first compression sample above it is 0.1 (7 N), and the first rebound
    // sample above it is also 0.1 (-3 N).
    EXPECT_EQ(l[4], "0.000\t7.00000\t-3.00000");  // not the sample at 0
    EXPECT_EQ(l[5], "0.005\t7.00000\t-3.00000");
    // At 0.1 compression takes the 0.2 sample (9 N). Rebound has no sample above 0.1, so NaN.
    EXPECT_EQ(l[18], "0.100\t9.00000\tNaN");  // 0.1 is not above 0.1
    EXPECT_EQ(l[23], "0.250\tNaN\tNaN");      // no sample above: never another row's force
    // The export says which rows have no force.
    const std::string m = services.takeError();
    // Rows count sample rows from 1, so row 15 is l[18]. Rows 15 to 20 run from velocity 0.1 to
    // 0.25 and lack a rebound force.
    EXPECT_NE(m.find("rows 15, 16, 17, 18, 19 and 20"), std::string::npos) << m;
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
}

TEST_F(Export, ACurveNumberThatIsNotStoredWritesNothing) {
    // Two Plots store two curves, so the valid numbers are 1 and 2.
    run("view");
    run("view");
    // Out of range, zero, negative, fractional, empty, not a number, overflowing to infinity and
    // NaN: each is refused.
    for (const char* typed : {"3", "0", "-1", "1.5", "", "two", "1e400", "NaN"}) {
        SCOPED_TRACE(typed);
        const std::string message = errorOf([&] { exportCurve(typed); });
        EXPECT_NE(message.find("1 to 2"), std::string::npos) << message;
        EXPECT_EQ(exported(), "");
        EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
    }
    // No refused export reached the 0.8 wait.
    EXPECT_EQ(services.waited, 0);
}

TEST_F(Export, WithNoStoredCurveItSaysToPlotFirst) {
    const std::string message = errorOf([&] { exportCurve("1"); });
    EXPECT_NE(message.find("press Plot first"), std::string::npos) << message;
}

TEST_F(Export, AMissingExportFileIsNeverCreated) {
    run("view");
    // The export must report a missing file rather than create it.
    fs::remove(exportFile());
    const std::string message = errorOf([&] { exportCurve("1"); });
    EXPECT_NE(message.find(exportFile().string()), std::string::npos) << message;
    EXPECT_NE(message.find("does not exist"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(exportFile()));
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");

    // A folder in the file's place is refused and stays a folder.
    fs::create_directory(exportFile());
    errorOf([&] { exportCurve("1"); });
    EXPECT_TRUE(fs::is_directory(exportFile()));
}

// The disk fills in the middle of the block: the file keeps what it held.
TEST_F(Export, AWriteCutShortLeavesTheFileAsItWas) {
    run("view");
    const std::string before = "earlier exports\n";
    writeFileBytes(exportFile(), before);
    // RLIMIT_FSIZE caps this process's file size at the old contents plus 100 bytes, less than a
    // 24-line block, so the append fails part way.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Past the size limit the kernel sends SIGXFSZ, which would end the test process. Ignored, the
    // write fails with an error instead.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = errorOf([&] { exportCurve("1"); });
    // Limit and handler are restored before any expectation, so later tests run without them.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find("nothing was added"), std::string::npos) << message;
    EXPECT_EQ(exported(), before);
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
}

TEST(ExportBlock, NamesTheRowsWithoutAForce) {
    core::OverlayRecord r;
    r.cmpvelocity = {0, 0.02, 0.3};
    r.cmpforce = {0, 10, 20};
    r.rebvelocity = {0, 0.3};
    r.rebforce = {0, -20};
    r.compscale = r.rebscale = r.motionratio = 1;
    r.gasforce = 0;
    // Rebound samples reaching 0.3 lie above every SI row, the last at 0.25, so no row lacks a
    // force.
    EXPECT_TRUE(files::undefinedRows(files::sampleForExport(r, 1, 1, false)).empty());
    r.rebvelocity = {0, 0.01};
    r.rebforce = {0, -1};
    // With rebound samples only up to 0.01, rows 1 (0.000) and 2 (0.005) still find the 0.01
    // sample. Every row from 3 on has none.
    EXPECT_EQ(files::undefinedRows(files::sampleForExport(r, 1, 1, false)),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

}  // namespace
}  // namespace kelmodex
