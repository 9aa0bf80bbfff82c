// kelmodex-cli dyno reads a dynamometer export in the units its header names, as the Roehrig
// button does, and refuses a unit it does not know; kelmodex-cli curve takes the curve slot
// that the bleed data file's 'counter' gives Plot.
#include "tests/support/cli_run.h"
#include <gtest/gtest.h>

#include <fstream>

#include "platform/datafile/matfile.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

struct TextFile {
    TextFile(const std::string& name, const std::string& bytes) {
        path = fs::temp_directory_path() /
               ("kelmodex-dyno-units-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TextFile() { fs::remove(path); }
    fs::path path;
};

TEST(CliDynoUnits, ConvertsFromTheNamedUnitsAndRefusesAnUnknownOne) {
    const TextFile inches("in.txt",
                          "Roehrig export\nUnits: in/sec, lbs\n0, 0, 0, 0\n-10, 100, 10, -50\n");
    testsupport::CliResult r = testsupport::runCli("dyno '" + inches.path.string() + "' --units si");
    ASSERT_EQ(r.status, 0) << r.err;
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "# compression\n0\t0\n%.17g\t%.17g\n# rebound\n0\t0\n%.17g\t%.17g\n",
                  10 * 0.0254, 100 * 4.45374, 10 * 0.0254, -50 * 4.45374);
    EXPECT_EQ(r.out, expected);
    r = testsupport::runCli("dyno '" + inches.path.string() + "' --units us");
    EXPECT_EQ(r.out, "# compression\n0\t0\n10\t100\n# rebound\n0\t0\n10\t-50\n");

    const TextFile unknown("furlong.txt", "Units: furlong/s, lbs\n0, 0, 0, 0\n-1, 1, 1, -1\n");
    r = testsupport::runCli("dyno '" + unknown.path.string() + "' --units si");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("names the velocity unit \"furlong/s\""), std::string::npos) << r.err;
}

// A data folder of the shipped files whose bleed data file also sets 'counter'.
struct BleedCounterFolder {
    explicit BleedCounterFolder(double counter) {
        dir = fs::temp_directory_path() /
              ("kelmodex-bleed-counter-" + std::to_string(getpid()) + "-" +
               std::to_string(static_cast<int>(counter)));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(KELMODEX_SOURCE_DATA)) {
            if (e.is_regular_file()) fs::create_symlink(e.path(), dir / e.path().filename());
        }
        bleed = dir / "kelmo_bleed_2007_v1.mat";
        fs::remove(bleed);
        auto vars = datafile::readVariablesInOrder(
            fs::path(KELMODEX_SOURCE_DATA) / "kelmo_bleed_2007_v1.mat", {"bleedvel", "bleedforce"});
        vars.emplace_back("counter", datafile::Value::number(counter));
        datafile::writeVariables(bleed, vars);
    }
    ~BleedCounterFolder() { fs::remove_all(dir); }
    fs::path dir, bleed;
};

TEST(CliCurveSlot, ACounterInTheBleedDataFileIsTheSlotPlotUsesOrTheReasonForNoCurve) {
    const std::string damper =
        " --damper '" + (fs::path(KELMODEX_SOURCE_DATA) / "data" / "damper_front.mat").string() +
        "' --units si --format full";
    const testsupport::CliResult shipped =
        testsupport::runCli("curve" + damper + " --data '" + KELMODEX_SOURCE_DATA + "'");
    ASSERT_EQ(shipped.status, 0) << shipped.err;

    // A free slot: the same curve, stored where the bleed data file puts it.
    const BleedCounterFolder three(3);
    testsupport::CliResult r = testsupport::runCli("curve" + damper + " --data '" +
                                                   three.dir.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shipped.out);

    // Past the last slot: no curve, and the message names the file that set it.
    const BleedCounterFolder fifteen(15);
    r = testsupport::runCli("curve" + damper + " --data '" + fifteen.dir.string() + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    for (const std::string part :
         {"the bleed data file '" + fifteen.bleed.string() + "' sets 'counter' to 15",
          std::string("all 14 curve slots are in use"),
          std::string("Remove 'counter' from the bleed data file")}) {
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find("slot 0"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelmodex
