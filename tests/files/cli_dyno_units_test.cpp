// kelmodex-cli dyno reads a dynamometer export in the units its header names, as the Roehrig
// button does, and refuses a unit it does not know.
#include "tests/support/cli_run.h"
#include <gtest/gtest.h>

#include <fstream>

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
                  10 * 0.0254, 100 * 4.4482216152605, 10 * 0.0254, -50 * 4.4482216152605);
    EXPECT_EQ(r.out, expected);
    r = testsupport::runCli("dyno '" + inches.path.string() + "' --units us");
    EXPECT_EQ(r.out, "# compression\n0\t0\n10\t100\n# rebound\n0\t0\n10\t-50\n");

    const TextFile unknown("furlong.txt", "Units: furlong/s, lbs\n0, 0, 0, 0\n-1, 1, 1, -1\n");
    r = testsupport::runCli("dyno '" + unknown.path.string() + "' --units si");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("names the velocity unit \"furlong/s\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelmodex
