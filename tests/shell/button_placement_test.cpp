/*
 * Checks button_placement over a table of requested positions for 14-point buttons. Each position
 * is first raised to its minimums, then snapped to the nearest step of one over the scale, with
 * halves going away from zero. A scale below one, or one that is not a number, snaps as one.
 */
#include "shell/button_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrimo::shell {
namespace {

struct PlacementCase {
  const char* name;
  double scale;
  ButtonGeometry requested;
  ButtonPlacement expected;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, SnapsAndClampsForFourteenPointButtons) {
  const PlacementCase& c = GetParam();
  // With 14-point buttons, the minimum x and y are 7 plus 2, which is 9, and the minimum spacing
  // is 14 plus 4, which is 18. In ClampsThenSnaps at scale 2, {2, 3, 10} is raised to {9, 9, 18},
  // which already lies on half points.
  EXPECT_EQ(button_placement(c.requested, 14, 14, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Placement,
    testing::Values(
        PlacementCase{"StartupPlace", 1, {28, 22, 23}, {28, 22, 23}},
        PlacementCase{"SnapsToHalfPointsAtScale2", 2, {28.3, 22.3, 23.26}, {28.5, 22.5, 23.5}},
        PlacementCase{"SnapsToWholePointsAtScale1", 1, {28.3, 22.3, 23.26}, {28, 22, 23}},
        PlacementCase{"HalvesGoAwayFromZero", 1, {28.5, 21.5, 22.5}, {29, 22, 23}},
        PlacementCase{"QuarterAtScale2GoesUp", 2, {28.25, 22.75, 23}, {28.5, 23, 23}},
        PlacementCase{"ScaleBelowOneSnapsAsOne", 0.5, {28.3, 22, 23}, {28, 22, 23}},
        PlacementCase{"NotANumberScaleSnapsAsOne", std::nan(""), {28.3, 22, 23}, {28, 22, 23}},
        // Half a button plus 2 from the top and left, a button plus 4 apart.
        PlacementCase{"LowYIsRaised", 1, {28, 3, 23}, {28, 9, 23}},
        PlacementCase{"NarrowSpacingIsWidened", 1, {28, 22, 10}, {28, 22, 18}},
        PlacementCase{"SmallXIsRaised", 1, {2, 22, 23}, {9, 22, 23}},
        PlacementCase{"ClampsThenSnaps", 2, {2, 3, 10}, {9, 9, 18}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::shell
