/*
 * Checks checked_geometry, which turns x, y and spacing into a traffic_lights::Geometry only when
 * all three are finite and inside their ranges, and otherwise returns the error text "invalid
 * traffic-light geometry". The table's cases fix the ends of each range: x from 8 to 240, y from 8
 * to 80 and spacing from 8 to 64, with both ends accepted. Values just past either end are
 * refused, and so are infinities of either sign and NaN.
 */
#include "desktop_chrome/traffic_light_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrimo::desktop_chrome {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct RangeCase {
  const char* name;
  double x, y, spacing;
  bool accepted;
};

class GeometryRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(GeometryRanges, AcceptsOnlyFiniteValuesInRange) {
  const RangeCase& c = GetParam();
  auto checked = checked_geometry(c.x, c.y, c.spacing);
  if (c.accepted) {
    // Printing the error on failure shows which range check refused a case that should have
    // passed.
    ASSERT_TRUE(checked) << checked.error();
    // An accepted geometry comes back exactly as given, with no rounding or clamping.
    EXPECT_EQ(*checked, (traffic_lights::Geometry{c.x, c.y, c.spacing}));
  } else {
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "invalid traffic-light geometry");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, GeometryRanges,
    testing::Values(RangeCase{"Startup", 28, 22, 23, true},
                    RangeCase{"LowestOfAll", 8, 8, 8, true},
                    RangeCase{"HighestOfAll", 240, 80, 64, true},
                    RangeCase{"XBelow", 7.99, 22, 23, false},
                    RangeCase{"XAbove", 240.01, 22, 23, false},
                    RangeCase{"YAbove", 28, 80.01, 23, false},
                    RangeCase{"YBelow", 28, 7.5, 23, false},
                    RangeCase{"SpacingAbove", 28, 22, 64.5, false},
                    RangeCase{"SpacingBelow", 28, 22, 7, false},
                    RangeCase{"XInfinite", kInf, 22, 23, false},
                    RangeCase{"YInfinite", 28, kInf, 23, false},
                    RangeCase{"SpacingInfinite", 28, 22, kInf, false},
                    RangeCase{"SpacingMinusInfinite", 28, 22, -kInf, false},
                    RangeCase{"XNotANumber", std::nan(""), 22, 23, false}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::desktop_chrome
