// The sample curve files in data/data are what their generator writes, and
// the program reads each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/tracklog.h"
#include "files/curvetext.h"
#include "model/trackdata.h"
#include "platform/datafile/matfile.h"
#include "samples.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

TEST(Samples, CommittedFilesEqualTheGeneratorsOutput) {
    testing::WorkingFolder scratch;
    samples::writeSamples(KELMODEX_SOURCE_DATA, scratch.curveFolder());
    const fs::path committed = fs::path(KELMODEX_SOURCE_DATA) / "data";
    for (const std::string& name : samples::sampleFileNames()) {
        SCOPED_TRACE(name + " (regenerate: kelmodex-samples data data/data)");
        ASSERT_TRUE(fs::exists(committed / name));
        if (fs::path(name).extension() == ".mat") {
            // The header of a MAT-file holds its time of writing; compare the variables.
            EXPECT_EQ(
                datafile::readVariablesInOrder(
                    committed / name, {"cvalvevalue", "cspringvalue", "cbleedvalue", "chighvalue",
                                       "rvalvevalue", "rspringvalue", "rbleedvalue", "rhighvalue",
                                       "mrstr", "internalstr", "externalstr", "pistonstr"}),
                datafile::readVariablesInOrder(
                    scratch.curveFolder() / name,
                    {"cvalvevalue", "cspringvalue", "cbleedvalue", "chighvalue", "rvalvevalue",
                     "rspringvalue", "rbleedvalue", "rhighvalue", "mrstr", "internalstr",
                     "externalstr", "pistonstr"}));
            EXPECT_EQ(datafile::readAllVariables(committed / name).size(), 12u);
        } else {
            EXPECT_TRUE(testing::readFileBytes(committed / name) ==
                        testing::readFileBytes(scratch.curveFolder() / name));
        }
    }
    EXPECT_EQ(fs::file_size(committed / "export.txt"), 0u);
}

TEST(Samples, TheTextSamplesRead) {
    const fs::path folder = fs::path(KELMODEX_SOURCE_DATA) / "data";
    const core::NumberMatrix import = files::readImportFile(folder / "import_sample.txt");
    EXPECT_EQ(import.rows, 20u);
    EXPECT_EQ(import.cols, 3u);
    const files::DynoCurve dyno = files::readRoehrigFile(folder / "roehrig_sample.txt", false);
    EXPECT_EQ(dyno.Cvel.size(), 21u);
    EXPECT_EQ(dyno.Cvel.back(), 10);
    EXPECT_GT(dyno.Cforce.back(), 0);
    EXPECT_LT(dyno.Rforce.back(), 0);
}

const std::vector<std::string> kTrackChannels = {"Damper Pos FL", "Damper Pos FR", "Damper Pos RL",
                                                 "Damper Pos RR"};

// The track sample as a newcomer meets it: the program reads its four damper channels, guesses
// the corners from their names, and finds the velocities of a race car: most samples within
// 0.1 m/s, kerbs reaching a few tenths, nothing wild.
TEST(Samples, TheTrackSampleReadsAsARaceCarsDampers) {
    const fs::path file = fs::path(KELMODEX_SOURCE_DATA) / "data" / "track_sample.csv";
    const core::TrackLog log = core::readTrackLog(file, kTrackChannels);
    ASSERT_EQ(log.time.size(), 30000u);
    EXPECT_EQ(log.time.front(), 0);
    EXPECT_NEAR(log.time.back(), 59.998, 1e-9);

    const auto corners = model::guessCorners(log.names);
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(model::kCornerNames[c]);
        ASSERT_TRUE(corners[c].has_value());
        EXPECT_EQ(log.names.at(*corners[c]), kTrackChannels[c]);
    }

    const model::HistogramSettings settings = model::defaultHistogramSettings(model::Units::SI);
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(kTrackChannels[c]);
        EXPECT_EQ(log.channels[c].unit, "mm");
        const std::vector<double>& v = log.channels[c].velocity;
        const double slow = static_cast<double>(std::count_if(
                                v.begin(), v.end(), [](double x) { return std::abs(x) < 0.1; })) /
                            static_cast<double>(v.size());
        EXPECT_GT(slow, 0.9);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_GT(std::max(-*lo, *hi), 0.3) << "the kerbs should show";
        EXPECT_LT(std::max(-*lo, *hi), 1.0);

        const model::TrackHistogram h = model::trackHistogram(v, log.time, settings);
        EXPECT_NEAR(h.rate, 500, 1e-6);
        for (double high : {h.zones.compressionHigh, h.zones.reboundHigh}) {
            EXPECT_GT(high, 1.0);
            EXPECT_LT(high, 10.0);
        }
        EXPECT_NEAR(h.meanCompression, h.meanRebound, 0.3 * h.meanRebound);
    }
}

// The sample's rows as numbers: Time, the four damper positions, speed and brake pressure.
std::vector<std::vector<double>> trackSampleColumns() {
    std::ifstream in(fs::path(KELMODEX_SOURCE_DATA) / "data" / "track_sample.csv");
    std::vector<std::vector<double>> columns(7);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '"') continue;  // metadata, header and units rows
        std::istringstream row(line);
        std::string cell;
        for (auto& column : columns) {
            std::getline(row, cell, ',');
            column.push_back(std::stod(cell));
        }
    }
    return columns;
}

double meanWhere(const std::vector<double>& x, const std::vector<bool>& pick, bool value) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (pick[i] == value) sum += x[i], ++n;
    return n ? sum / static_cast<double>(n) : NAN;
}

// Positions rise in compression: under braking the front dives and the rear lifts, and in the
// corners both axles roll the same way.
TEST(Samples, TheTrackSampleDivesUnderBrakingAndRollsInCorners) {
    const auto col = trackSampleColumns();
    ASSERT_EQ(col[0].size(), 30000u);
    std::vector<bool> braking(col[0].size());
    std::size_t brakingRows = 0;
    for (std::size_t i = 0; i < braking.size(); ++i) brakingRows += braking[i] = col[6][i] > 45;
    ASSERT_GT(brakingRows, 1000u);
    for (int c : {1, 2}) {
        SCOPED_TRACE(kTrackChannels[static_cast<std::size_t>(c - 1)]);
        EXPECT_GT(meanWhere(col[c], braking, true), meanWhere(col[c], braking, false) + 3);
    }
    for (int c : {3, 4}) {
        SCOPED_TRACE(kTrackChannels[static_cast<std::size_t>(c - 1)]);
        EXPECT_LT(meanWhere(col[c], braking, true), meanWhere(col[c], braking, false) - 3);
    }
    // Roll: left minus right of the front and of the rear, taken from their means.
    double product = 0, front2 = 0, rear2 = 0, frontMax = 0;
    const std::vector<bool> all(col[0].size(), true);
    const double f0 = meanWhere(col[1], all, true) - meanWhere(col[2], all, true);
    const double r0 = meanWhere(col[3], all, true) - meanWhere(col[4], all, true);
    for (std::size_t i = 0; i < col[0].size(); ++i) {
        const double f = col[1][i] - col[2][i] - f0, r = col[3][i] - col[4][i] - r0;
        product += f * r, front2 += f * f, rear2 += r * r;
        frontMax = std::max(frontMax, std::abs(f));
    }
    EXPECT_GT(product / std::sqrt(front2 * rear2), 0.8) << "front and rear roll together";
    EXPECT_GT(frontMax, 10) << "the corners roll the car by some millimetres";
}

}  // namespace
}  // namespace kelmodex
