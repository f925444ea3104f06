#include "desktop_chrome/frame_after_drag.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "desktop_chrome/screen_flip.h"

namespace kestrimo::desktop_chrome {
namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Bottom-up: origin at the bottom-left corner.
constexpr shell::Rect kStart{100, 200, 1200, 800};
constexpr shell::Size kMin{1024, 680};
constexpr shell::Size kUnlimited{kNoLimit, kNoLimit};

struct DragCase {
  const char* name;
  Edge edge;
  shell::Size max;
  double dx, dy;
  shell::Rect expected;
};

class FrameAfterDrag : public testing::TestWithParam<DragCase> {};

TEST_P(FrameAfterDrag, MovesOnlyTheDraggedSides) {
  const DragCase& c = GetParam();
  EXPECT_EQ(frame_after_drag(kStart, c.edge, kMin, c.max, c.dx, c.dy), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FrameAfterDrag,
    testing::Values(
        // Left side 50 right: narrower, the right side stays at 1300.
        DragCase{"WestRight50", Edge::West, kUnlimited, 50, 0, {150, 200, 1150, 800}},
        DragCase{"WestPastMinimum", Edge::West, kUnlimited, 500, 0, {276, 200, 1024, 800}},
        DragCase{"WestLeftGrows", Edge::West, kUnlimited, -40, 7, {60, 200, 1240, 800}},
        DragCase{"EastRight", Edge::East, kUnlimited, 50, 9, {100, 200, 1250, 800}},
        DragCase{"EastPastMinimum", Edge::East, kUnlimited, -500, 0, {100, 200, 1024, 800}},
        DragCase{"EastUpToMaximum", Edge::East, {1300, 900}, 500, 0, {100, 200, 1300, 800}},
        // Top edge up 30: taller, origin unchanged (the bottom stays).
        DragCase{"NorthUp30", Edge::North, kUnlimited, 11, 30, {100, 200, 1200, 830}},
        DragCase{"NorthPastMinimum", Edge::North, kUnlimited, 0, -400, {100, 200, 1200, 680}},
        // Bottom edge down 30: taller, origin 30 lower (the top stays at 1000).
        DragCase{"SouthDown30", Edge::South, kUnlimited, 11, -30, {100, 170, 1200, 830}},
        DragCase{"SouthPastMinimum", Edge::South, kUnlimited, 0, 400, {100, 320, 1200, 680}},
        DragCase{"SouthUpToMaximum", Edge::South, {2000, 900}, 0, -400, {100, 100, 1200, 900}},
        DragCase{"NorthEast", Edge::NorthEast, kUnlimited, 10, 20, {100, 200, 1210, 820}},
        DragCase{"NorthWest", Edge::NorthWest, kUnlimited, 10, 20, {110, 200, 1190, 820}},
        DragCase{"SouthEast", Edge::SouthEast, kUnlimited, 10, 20, {100, 220, 1210, 780}},
        DragCase{"SouthWest", Edge::SouthWest, kUnlimited, -10, -20, {90, 180, 1210, 820}},
        DragCase{"SouthWestBothClamped", Edge::SouthWest, kUnlimited, 900, 900,
                 {276, 320, 1024, 680}},
        // A maximum below the minimum: the minimum wins, either way.
        DragCase{"MaximumBelowMinimumWider", Edge::East, {800, 600}, 300, 0,
                 {100, 200, 1024, 800}},
        DragCase{"MaximumBelowMinimumNarrower", Edge::East, {800, 600}, -300, 0,
                 {100, 200, 1024, 800}},
        DragCase{"MaximumBelowMinimumTaller", Edge::North, {800, 600}, 0, 300,
                 {100, 200, 1200, 680}},
        DragCase{"FractionsAreKept", Edge::West, kUnlimited, 0.25, 0, {100.25, 200, 1199.75, 800}}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST(ScreenFlip, RoundTripsAndKeepsDistances) {
  const shell::Rect top_down{30, 40, 1440, 900};
  EXPECT_EQ(to_top_down(to_bottom_up(top_down)), top_down);
  // Dragging the top edge up on screen (top-down y smaller) is a positive
  // dy bottom-up, and the frame's top edge follows the pointer.
  const shell::Point press{500, 40}, now{500, 10};
  const double dy = to_bottom_up(now).y - to_bottom_up(press).y;
  EXPECT_EQ(dy, 30);
  const shell::Rect grown = to_top_down(
      frame_after_drag(to_bottom_up(top_down), Edge::North, kMin, kUnlimited, 0, dy));
  EXPECT_EQ(grown, (shell::Rect{30, 10, 1440, 930}));
  // The bottom edge down on screen: the top stays where it was.
  const double down = to_bottom_up(shell::Point{0, 960}).y - to_bottom_up(shell::Point{0, 940}).y;
  const shell::Rect lower = to_top_down(
      frame_after_drag(to_bottom_up(top_down), Edge::South, kMin, kUnlimited, 0, down));
  EXPECT_EQ(lower, (shell::Rect{30, 40, 1440, 920}));
}

TEST(EdgeNames, OnlyTheEightExactNames) {
  for (Edge edge : {Edge::North, Edge::South, Edge::East, Edge::West, Edge::NorthEast,
                    Edge::NorthWest, Edge::SouthEast, Edge::SouthWest}) {
    EXPECT_EQ(parse_edge(edge_name(edge)), edge);
  }
  for (const char* name : {"north", "Top", "", "NorthEast ", "North-East", "NORTH"}) {
    EXPECT_EQ(parse_edge(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace kestrimo::desktop_chrome
