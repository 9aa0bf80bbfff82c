// Held measured curves follow a unit switch: the imported curve and the
// dynamometer text curve are in the units the chart shows, so a switch
// converts them with the chart's factors and they keep their place.
#include <gtest/gtest.h>

#include <cmath>

#include "model/synthesis.h"
#include "platform/error.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

class HeldUnits : public ::testing::Test, public Session {
  protected:
    // The dashed lines of one colour, in drawing order.
    std::vector<graphics::Line> dashed(const graphics::Color& color) {
        std::vector<graphics::Line> out;
        for (const graphics::Line& l : chart().lines) {
            if (l.style == graphics::LineStyle::Dashed && l.color == color) out.push_back(l);
        }
        return out;
    }
};

TEST_F(HeldUnits, TheHeldImportAndDynoCurvesAreConvertedBothWays) {
    // Typed in US units, as the chart showed them: inches/s and lbs.
    app.state.import = core::NumberMatrix{2, 3, {1, 5, 100, 300, -80, -250}};
    app.state.Cvel = {0, 2, 6};
    app.state.Cforce = {0, 120, 260};
    app.state.Rvel = {0, 2, 6};
    app.state.Rforce = {0, -90, -200};
    const core::NumberMatrix import = app.state.import;
    const core::Row cvel = app.state.Cvel, cforce = app.state.Cforce;
    tick("holdimport", true);
    plot();

    clickRadio("SIUnits", "si");
    const std::vector<graphics::Line> blue = dashed({0, 0, 1});
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_DOUBLE_EQ(blue[0].x[1], 5 / model::kUsVelocityFactor);  // 5 inches/s in m/s
    EXPECT_DOUBLE_EQ(blue[0].y[1], 300 * model::kUsForceDivisor);  // 300 lbs in N
    EXPECT_DOUBLE_EQ(blue[1].y[0], -80 * model::kUsForceDivisor);
    EXPECT_DOUBLE_EQ(app.state.Cvel[2], 6 / model::kUsVelocityFactor);
    EXPECT_DOUBLE_EQ(app.state.Rforce[2], -200 * model::kUsForceDivisor);

    clickRadio("USUnits", "us");
    for (std::size_t i = 0; i < import.data.size(); ++i) {
        EXPECT_NEAR(app.state.import.data[i], import.data[i], 1e-12 * std::abs(import.data[i]));
    }
    for (std::size_t i = 0; i < cvel.size(); ++i) {
        EXPECT_NEAR(app.state.Cvel[i], cvel[i], 1e-12 * std::abs(cvel[i]));
        EXPECT_NEAR(app.state.Cforce[i], cforce[i], 1e-12 * std::abs(cforce[i]));
    }
}

TEST_F(HeldUnits, ARefusedSwitchConvertsNothingAndARecordingKeepsItsUnits) {
    app.state.import = core::NumberMatrix{2, 3, {1, 5, 100, 300, -80, -250}};
    app.state.ShockData.velocityData = {-0.1, 0, 0.1};
    app.state.ShockData.forceData = {-30, 0, 40};
    const core::NumberMatrix import = app.state.import;
    type("ymax", "abc");
    EXPECT_THROW(clickRadio("SIUnits", "si"), Error);
    EXPECT_EQ(app.state.import, import);

    type("ymax", "500");
    clickRadio("SIUnits", "si");
    EXPECT_EQ(app.state.ShockData.velocityData, (core::Row{-0.1, 0, 0.1}));
    EXPECT_EQ(app.state.ShockData.forceData, (core::Row{-30, 0, 40}));
}

}  // namespace
}  // namespace kelmodex
