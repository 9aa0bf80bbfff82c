// Logger exports read for their damper channels: layouts, units, the time window, Invert, US
// velocities, and every refusal with the row and column it names.
#include "core/tracklog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/error.h"
#include "tests/support/folders.h"

namespace kelmodex::core {
namespace {

namespace fs = std::filesystem;

// Tests readTrackLog, windowedVelocity and logChannelNames on logger text written into a scratch
// folder. LogFolder writes the text in binary mode, so CRLF line ends, a byte order mark and raw
// bytes reach the reader unchanged. Every file reuses one name, so each write replaces the
// previous file. The tests cover layouts that must give the same velocities, windowing, inversion
// and US scaling, refusals that name row and column on one line, a header wider than the reader's
// buffer, and a long file whose first bad row must still be named.
struct LogFolder : testing::ScratchFolder {
    LogFolder() : testing::ScratchFolder("tracklog") {}
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path p = path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// Positions 0, 1, 3, 3, 2 mm at 2 ms steps: velocities 0.5, 0.75, 0.5, -0.25, -0.5 m/s.
const std::vector<double> kVelocities{0.5, 0.75, 0.5, -0.25, -0.5};

TEST(TrackLogRead, LayoutsOfLoggerExportsGiveTheSameVelocities) {
    const LogFolder folder;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"quoted, metadata, units",
         "\"Format\",\"MoTeC CSV File\"\n\"Venue\",\"Spa\"\n\n"
         "\"Time\",\"Damper Pos FL\",\"Speed\"\n\"s\",\"mm\",\"km/h\"\n"
         "\"0.000\",\"0\",\"100\"\n\"0.002\",\"1\",\"101\"\n\"0.004\",\"3\",\"102\"\n"
         "\"0.006\",\"3\",\"103\"\n\"0.008\",\"2\",\"104\"\n"},
        {"no units row: mm, CRLF",
         "Time,Damper Pos FL\r\n0,0\r\n0.002,1\r\n0.004,3\r\n0.006,3\r\n0.008,2\r\n"},
        {"semicolon with decimal commas, time in ms",
         "Logger;X\nTime;Speed;Damper Pos FL\nms;km/h;mm\n0;1;0\n2;1;1,0\n4;1;3\n6;1;3,0\n8;1;2\n"},
        {"tab, metres, a trailing blank line",
         "Time\tDamper Pos FL\ns\tm\n0\t0\n0.002\t0.001\n0.004\t0.003\n0.006\t0.003\n0.008\t0.002\n\n"},
        {"inches, UTF-8 byte order mark",
         "\xEF\xBB\xBFTime,Damper Pos FL\ns,in\n0,0\n0.002,0.03937007874015748\n"
         "0.004,0.11811023622047244\n0.006,0.11811023622047244\n0.008,0.07874015748031496\n"},
    };
    // The layouts vary the delimiter, quoting, metadata lines, units row, time in ms, decimal
    // commas, metres and inches; each must give time[4] = 0.008 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackLog log = readTrackLog(folder.write("log.csv", c.text), {"Damper Pos FL"});
        ASSERT_EQ(log.time.size(), 5u);
        EXPECT_DOUBLE_EQ(log.time[4], 0.008);
        ASSERT_EQ(log.channels.size(), 1u);
        for (std::size_t i = 0; i < 5; ++i) {
            // Interior samples use central differences and the ends one-sided ones; with mm over
            // ms giving m/s, sample 1 is (3 - 0) / 4 = 0.75 and sample 4 is (2 - 3) / 2 = -0.5.
            // The 1e-12 tolerance covers rounding in the inch and metre conversions.
            EXPECT_NEAR(log.channels[0].velocity[i], kVelocities[i], 1e-12) << i;
        }
    }
}

TEST(TrackLogRead, WindowInvertAndUnitsPickAndScaleTheVelocities) {
    const LogFolder folder;
    // The request "pos" finds the column "Pos", so the name match here does not depend on case.
    const TrackLog log = readTrackLog(
        folder.write("log.csv", "Time,Pos\n0,0\n0.002,1\n0.004,3\n0.006,3\n0.008,2\n"), {"pos"});
    // The window is inclusive and picks from velocities of the whole file: the first sample of
    // the window keeps its central difference.
    const WindowedVelocity w = windowedVelocity(log, 0, 0.002, 0.006, false, model::Units::SI);
    // The inclusive window 0.002 to 0.006 s keeps samples 1 to 3.
    EXPECT_EQ(w.velocity, (std::vector<double>{0.75, 0.5, -0.25}));
    EXPECT_EQ(w.time.size(), 3u);
    const WindowedVelocity inv = windowedVelocity(log, 0, std::nullopt, 0.002, true, model::Units::SI);
    // With no start, the window keeps samples 0 and 1 (0.5 and 0.75), and Invert negates them.
    EXPECT_EQ(inv.velocity, (std::vector<double>{-0.5, -0.75}));
    const WindowedVelocity us = windowedVelocity(log, 0, 0.008, std::nullopt, false, model::Units::US);
    ASSERT_EQ(us.velocity.size(), 1u);
    // With no end, only the last sample at 0.008 s remains, and US units scale it by
    // kUsVelocityFactor.
    EXPECT_EQ(us.velocity[0], -0.5 * model::kUsVelocityFactor);
    try {
        // The samples at 0.004 s and 0.006 s lie just outside the window, so it is empty and
        // refused.
        windowedVelocity(log, 0, 0.0041, 0.0059, false, model::Units::SI);
        ADD_FAILURE() << "an empty window was not refused";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("No sample of the log lies between 0.0041 s and 0.0059 s"),
                  std::string::npos) << e.what();
    }
}

TEST(TrackLogRead, RefusalsNameTheRowAndColumn) {
    const LogFolder folder;
    // With the names row and the units row first, data rows start at row 3, so the third data row
    // is row 5.
    const std::string head = "Time,Damper Pos FL,Other\ns,mm,x\n";
    const struct {
        const char* name;
        std::string text;
        std::string channel;
        std::vector<std::string> says;
    } cases[] = {
        {"no Time column", "Stamp,Damper Pos FL\n0,1\n1,2\n2,3\n", "Damper Pos FL",
         {"no row of column names with a 'Time' column"}},
        {"time not rising", head + "0,1,1\n0.002,2,1\n0.002,3,1\n", "Damper Pos FL",
         {"row 5, column 'Time'", "does not rise after 0.002"}},
        {"time falling", head + "0,1,1\n0.002,2,1\n0.001,3,1\n", "Damper Pos FL", {"row 5"}},
        {"text in a number cell", head + "0,1,1\n0.002,abc,1\n0.004,3,1\n", "Damper Pos FL",
         {"row 4, column 'Damper Pos FL'", "'abc'"}},
        {"NaN", head + "0,1,1\n0.002,nan,1\n0.004,3,1\n", "Damper Pos FL", {"row 4", "'nan'"}},
        {"inf", head + "0,1,1\n0.002,2,1\n0.004,-inf,1\n", "Damper Pos FL", {"row 5", "'-inf'"}},
        {"an empty cell", head + "0,1,1\n0.002,,1\n0.004,3,1\n", "Damper Pos FL", {"row 4"}},
        {"a short row", head + "0,1,1\n0.002\n0.004,3,1\n", "Damper Pos FL",
         {"row 4 is short", "'Damper Pos FL'"}},
        {"two samples", head + "0,1,1\n0.002,2,1\n", "Damper Pos FL", {"holds 2 samples", "three"}},
        {"unknown channel", head + "0,1,1\n0.002,2,1\n0.004,3,1\n", "Damper Pos RR",
         {"no channel 'Damper Pos RR'", "'Damper Pos FL', 'Other'"}},
        {"the time as channel", head + "0,1,1\n0.002,2,1\n0.004,3,1\n", "Time", {"is the log's time"}},
        {"unknown position unit", "Time,Damper Pos FL\ns,deg\n0,1\n1,2\n2,3\n", "Damper Pos FL",
         {"row 2, column 'Damper Pos FL'", "'deg' is not a position unit"}},
        {"unknown time unit", "Time,Damper Pos FL\nmin,mm\n0,1\n1,2\n2,3\n", "Damper Pos FL",
         {"row 2, column 'Time'", "not s or ms"}},
        {"binary", std::string("Time,Pos\n0,1\n\x00\x01\x02", 16) + "\n", "Pos", {"binary or UTF-16"}},
        {"UTF-16", std::string("\xFF\xFET\0i\0m\0e\0", 10), "Pos", {"binary or UTF-16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readTrackLog(folder.write("bad.csv", c.text), {c.channel});
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            for (const std::string& s : c.says) {
                EXPECT_NE(std::string(e.what()).find(s), std::string::npos) << e.what();
            }
            // Every refusal must fit on one line.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
    }
    EXPECT_THROW(readTrackLog(folder.path() / "none.csv", {"Pos"}), Error);
    // Both a missing file and a folder path are refused with Error.
    EXPECT_THROW(readTrackLog(folder.path(), {"Pos"}), Error);
}

TEST(TrackLogRead, LongLinesAndManyRowsCrossTheBuffer) {
    // Rows across the reader's buffer boundary and a header wider than it.
    const LogFolder folder;
    std::string text = "Time";
    // Each name is over 400 characters long, so the header exceeds a megabyte, wider than the
    // reader's buffer.
    for (int c = 0; c < 3000; ++c) text += ",Channel " + std::string(400, 'x') + std::to_string(c);
    text += ",Damper Pos RR\n";
    std::string tail;
    for (int c = 0; c < 3000; ++c) tail += ",0";
    for (int i = 0; i < 2000; ++i) {
        // Time is i ms written in seconds, and the position is i % 7 mm.
        text += std::to_string(i * 0.001) + tail + "," + std::to_string(i % 7) + "\n";
    }
    const TrackLog log = readTrackLog(folder.write("wide.csv", text), {"Damper Pos RR"});
    ASSERT_EQ(log.time.size(), 2000u);
    EXPECT_NEAR(log.channels[0].velocity[1], (0.002 - 0) / 0.002, 1e-9);  // (2 - 0) mm / 2 ms
    // The 3002 names are Time, the 3000 padded channels and Damper Pos RR.
    EXPECT_EQ(logChannelNames(folder.path() / "wide.csv").size(), 3002u);
}

TEST(TrackLogRead, ALongLogReadInPartsKeepsEveryRowAndNamesTheFirstBadOne) {
    // Some 6 MB: long enough to be read in parts side by side.
    const LogFolder folder;
    constexpr int kRows = 150000;
    const std::string pad(24, 'p');
    std::vector<std::string> lines;
    for (int i = 0; i < kRows; ++i) {
        // Row i holds time i ms, position i % 11 mm and a padding column, each quoted.
        lines.push_back("\"" + std::to_string(i) + "\",\"" + std::to_string(i % 11) + "\",\"" + pad + "\"\n");
    }
    const auto file = [&](int badRow, const std::string& badLine) {
        // The metadata line, names row and units row come first, so data row i is file row i + 4.
        std::string text = "\"Meta\",\"x\"\n\"Time\",\"Pos\",\"Note\"\n\"ms\",\"mm\",\"\"\n";
        for (int i = 0; i < kRows; ++i) text += i == badRow ? badLine : lines[static_cast<std::size_t>(i)];
        return folder.write("long.csv", text);
    };
    const TrackLog log = readTrackLog(file(-1, ""), {"Pos"});
    ASSERT_EQ(log.time.size(), static_cast<std::size_t>(kRows));
    for (int i = 1; i + 1 < kRows; i += 997) {
        EXPECT_DOUBLE_EQ(log.time[static_cast<std::size_t>(i)], i * 0.001);
        // This is the central difference of the positions around row i over 2 ms; for i = 1 it is
        // (2 - 0) * 0.001 / 0.002 = 1 m/s. When i + 1 wraps past 10 in the % 11 pattern, the value
        // turns negative.
        const double want = ((i + 1) % 11 - (i - 1) % 11) * 0.001 / 0.002;
        EXPECT_NEAR(log.channels[0].velocity[static_cast<std::size_t>(i)], want, 1e-9) << i;
    }
    // A bad row anywhere is named by its line (three lines come before the first row).
    std::mt19937 rng(7);
    for (int trial = 0; trial < 6; ++trial) {
        // The seed 7 makes the bad rows the same on every run.
        const int row = static_cast<int>(rng() % kRows);
        const std::string line = std::to_string(row + 4);
        SCOPED_TRACE("row " + line);
        // Odd trials put "x" in the Pos cell. Even trials repeat the previous row's time, so time
        // does not rise; for row 0 that time is 0, a valid row.
        const std::string text = trial % 2 ? "\"" + std::to_string(row) + "\",\"x\",\"\"\n"
                                           : "\"" + std::to_string(std::max(row - 1, 0)) + "\",\"1\",\"\"\n";
        try {
            readTrackLog(file(row, text), {"Pos"});
            // Only the even trial at row 0 builds a valid file, so every other trial must be
            // refused.
            if (trial % 2 || row > 0) ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("row " + line + ","), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kelmodex::core
