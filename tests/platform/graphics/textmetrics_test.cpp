// Text widths without a display: the serif face's advance widths, and a
// generous allowance for other faces.
#include <gtest/gtest.h>

#include "platform/graphics/textmetrics.h"

namespace kelmodex::graphics {
namespace {

TEST(TextWidth, SerifWidthsFollowTheFacesAdvanceWidths) {
    struct Case {
        std::string text;
        Font font;
        double points;
    };
    const Case cases[] = {
        {"", Font{"times", 7}, 0},
        {"0", Font{"times", 10}, 5},                 // digits are half an em
        {"MW", Font{"Times New Roman", 10}, 18.33},  // 0.889 + 0.944 em
        {"il ", Font{"times", 10}, (278 + 278 + 250) / 100.0},
        {"Comp:", Font{"times", 0}, (667 + 500 + 778 + 500 + 278) * 8 / 1000.0},  // 8 pt default
        {"ab", Font{"times", 10, "bold"}, (444 + 500) / 100.0 * 1.1},
        {"ab", Font{"arial", 10}, 12},        // 0.6 em a character elsewhere
        {"\xc3\xa9", Font{"times", 10}, 10},  // one character outside ASCII
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(textWidthPoints(c.text, c.font), c.points, 1e-9) << c.text;
    }
}

// A text that does not fit is cut on a whole character and marked "...";
// its width never passes the room, whatever its length.
TEST(ElideToWidth, CutsOnAWholeCharacterToTheRoom) {
    const Font times{"times", 7};
    const double dots = textWidthPoints("...", times);
    struct Case {
        std::string text;
        double room;
        std::string elided;
    };
    const Case cases[] = {
        {"Comp:  K-100", 200, "Comp:  K-100"},  // fits: as it is
        {"", 0, ""},
        {"abcdef", textWidthPoints("abc", times) + dots, "abc..."},
        {"abcdef", textWidthPoints("abc", times) + dots - 0.01, "ab..."},
        {"abcdef", dots - 0.01, ""},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 7 * 2 + dots, "\xc3\xa9\xc3\xa9..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elideToWidth(c.text, c.room, times), c.elided) << c.text << " in " << c.room;
    }
    const std::string name(100000, 'W');
    for (double room : {50.0, 300.0, 700.0}) {
        const std::string cut = elideToWidth(name, room, times);
        EXPECT_LE(textWidthPoints(cut, times), room);
        EXPECT_GT(textWidthPoints(cut, times), room - textWidthPoints("W", times) - 1e-9);
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    }
}

}  // namespace
}  // namespace kelmodex::graphics
