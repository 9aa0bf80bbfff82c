// The sample curve files in data/data are what their generator writes, and
// the program reads each of them.
#include <gtest/gtest.h>

#include "files/curvetext.h"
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

}  // namespace
}  // namespace kelmodex
