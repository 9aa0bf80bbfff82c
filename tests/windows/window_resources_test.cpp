// The generated window resources and logos: what they hold, and that the
// committed copies in data/ are what the generator writes.
#include "datagen/window_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/datafile/matfile.h"
#include "platform/graphics/bitmap.h"
#include "window_fixture.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
// Committed copies come from the folder named by the build-time macro KELMODEX_SOURCE_DATA, while
// fresh copies come from testing::generatedResources(); every test below reads one or both.
const fs::path kCommitted = KELMODEX_SOURCE_DATA;

// Gathers the text of each cell in stored order, so a cell list compares as a plain vector of
// strings; a value with no cells gives an empty vector.
std::vector<std::string> textsOf(const datafile::Value& v) {
    std::vector<std::string> out;
    for (const auto& cell : v.cells().cells) out.push_back(cell.text());
    return out;
}

// Reads the whole file as raw bytes through stream iterators; a file that cannot be opened yields
// an empty vector.
std::vector<char> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mat files are compared variable by variable through the reader, not byte by byte; only the
// bitmaps are compared byte for byte.
TEST(WindowResources, CommittedFilesAreWhatTheGeneratorWrites) {
    // After changing the generator, regenerate with: kelmodex-datagen data
    for (const char* name : {"kelmodex_interface_v22.mat", "plotfigure.mat", "lht.mat", "rht.mat",
                             "warningCT.mat", "stacks.mat"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(kCommitted / name));
        const auto committed = datafile::readAllVariables(kCommitted / name);
        const auto generated = datafile::readAllVariables(testing::generatedResources() / name);
        // Equal sizes plus every generated name being found in the committed file prove both hold
        // the same set of names before their values are compared.
        ASSERT_EQ(committed.size(), generated.size());
        for (const auto& [variable, value] : generated) {
            ASSERT_TRUE(committed.count(variable)) << variable;
            EXPECT_TRUE(committed.at(variable) == value) << variable << " differs";
        }
    }
    for (const char* name : {"logo_small.bmp", "logo_plot.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bytesOf(kCommitted / name), bytesOf(testing::generatedResources() / name));
    }
}

TEST(WindowResources, MainWindowItemListsAndShapes) {
    const auto mat =
        datafile::readAllVariables(testing::generatedResources() / "kelmodex_interface_v22.mat");
    // Checks that the 21 names mat0 through mat20 are present; the total count is not checked
    // here.
    for (int i = 0; i <= 20; ++i) EXPECT_TRUE(mat.count("mat" + std::to_string(i))) << i;

    // high holds "0" to "50" (51 items) and low holds "0" to "39" (40 items), as texts.
    std::vector<std::string> high, low;
    for (int i = 0; i <= 50; ++i) high.push_back(std::to_string(i));
    for (int i = 0; i <= 39; ++i) low.push_back(std::to_string(i));
    EXPECT_EQ(textsOf(mat.at("mat2")), high);
    EXPECT_EQ(textsOf(mat.at("mat5")), high);
    EXPECT_EQ(textsOf(mat.at("mat3")), low);
    EXPECT_EQ(textsOf(mat.at("mat4")), low);
    // One column means the list is stored as a column rather than a row.
    EXPECT_EQ(mat.at("mat2").cells().cols, 1u);

    // The same 21 names are expected in both mat14 and mat15.
    const std::vector<std::string> stacks = {"D21", "D25", "D30",  "D35",  "D37",  "L40",  "L45",
                                             "L48", "L50", "L55",  "L60",  "L64",  "L65",  "L70",
                                             "L80", "L90", "L100", "L110", "L120", "L130", "L140"};
    EXPECT_EQ(textsOf(mat.at("mat14")), stacks);
    EXPECT_EQ(textsOf(mat.at("mat15")), stacks);

    const std::vector<std::pair<std::string, std::string>> actions = {{"mat6", "import"},
                                                                      {"mat8", "export"},
                                                                      {"mat10", "save"},
                                                                      {"mat11", "load"},
                                                                      {"mat12", "roehrig"}};
    for (const auto& [variable, word] : actions) EXPECT_EQ(mat.at(variable).text(), word);
    // Only the length is checked, so the wording of these texts can change freely as long as it
    // stays over 20 characters.
    for (const char* tip : {"mat1", "mat7", "mat9", "mat13"}) {
        EXPECT_GT(mat.at(tip).text().size(), 20u) << tip;
    }

    const auto& map = mat.at("mat0").numbers();
    EXPECT_EQ(map.rows, 64u);
    EXPECT_EQ(map.cols, 3u);
    const auto& placeholder = mat.at("mat17").numbers();
    // 51 by 115 is the same size as logo_small.bmp in the logo test below.
    EXPECT_EQ(placeholder.rows, 51u);
    EXPECT_EQ(placeholder.cols, 115u);
    EXPECT_EQ(mat.at("mat16").numbers().cols, 3u);
    // Exactly three numbers, whatever the shape they are stored in.
    EXPECT_EQ(mat.at("mat19").numbers().data.size(), 3u);
}

TEST(WindowResources, ChartWindowFilesHoldTheirVariables) {
    // Each file must hold exactly count variables, named mat0 up to mat(count-1); for example,
    // warningCT.mat holds mat0 and mat1 only.
    const std::vector<std::pair<std::string, int>> files = {{"plotfigure.mat", 7},
                                                            {"lht.mat", 6},
                                                            {"rht.mat", 7},
                                                            {"warningCT.mat", 2},
                                                            {"stacks.mat", 1}};
    for (const auto& [name, count] : files) {
        SCOPED_TRACE(name);
        const auto mat = datafile::readAllVariables(testing::generatedResources() / name);
        EXPECT_EQ(mat.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_TRUE(mat.count("mat" + std::to_string(i))) << i;
    }
    const auto plot = datafile::readAllVariables(testing::generatedResources() / "plotfigure.mat");
    EXPECT_EQ(plot.at("mat1").numbers().rows, 14u);  // one colour per overlay
    // 78 by 167 is the same size as logo_plot.bmp in the logo test below.
    EXPECT_EQ(plot.at("mat6").numbers().rows, 78u);
    EXPECT_EQ(plot.at("mat6").numbers().cols, 167u);
}

TEST(WindowResources, LogosShowTheNameOnWindowBeige) {
    const std::vector<std::tuple<std::string, std::size_t, std::size_t>> logos = {
        {"logo_small.bmp", 51, 115}, {"logo_plot.bmp", 78, 167}};
    // Channels are 8-bit values scaled to 0..1, so the red channel is 166/255, about 0.651.
    const graphics::Color beige{166 / 255.0, 162 / 255.0, 140 / 255.0};  // as 8-bit values
    for (const auto& [name, rows, cols] : logos) {
        SCOPED_TRACE(name);
        const graphics::Image img = graphics::readBitmap(testing::generatedResources() / name);
        ASSERT_EQ(img.rows, rows);
        ASSERT_EQ(img.cols, cols);
        // The four corners: for the 51 by 115 logo these are (0,0), (0,114), (50,0) and (50,114).
        for (auto [r, c] : {std::pair{std::size_t{0}, std::size_t{0}},
                            {0, cols - 1},
                            {rows - 1, 0},
                            {rows - 1, cols - 1}}) {
            EXPECT_EQ(img.at(r, c), beige);
        }
        // No pixel can be counted both ways, since dark needs red below 0.2 and orange needs red
        // above 0.9.
        int dark = 0, orange = 0;
        for (const auto& p : img.pixels) {
            if (p.r < 0.2 && p.b > 0.3) ++dark;                  // blue letters
            if (p.r > 0.9 && p.g > 0.7 && p.b < 0.25) ++orange;  // the rule
        }
        // Integer division: 51*115 = 5865, and 5865/20 = 293, so the small logo needs at least 294
        // dark pixels; orange must exceed the width, 115 or 167.
        EXPECT_GT(dark, static_cast<int>(rows * cols / 20));
        EXPECT_GT(orange, static_cast<int>(cols));
    }
}

}  // namespace
}  // namespace kelmodex
