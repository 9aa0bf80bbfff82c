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

}  // namespace
}  // namespace kelmodex::graphics
