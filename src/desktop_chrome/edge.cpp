#include "desktop_chrome/edge.h"

#include <array>
#include <utility>

namespace kestrimo::desktop_chrome {

namespace {

constexpr std::array<std::pair<Edge, std::string_view>, 8> kNames{{
    {Edge::North, "North"},
    {Edge::South, "South"},
    {Edge::East, "East"},
    {Edge::West, "West"},
    {Edge::NorthEast, "NorthEast"},
    {Edge::NorthWest, "NorthWest"},
    {Edge::SouthEast, "SouthEast"},
    {Edge::SouthWest, "SouthWest"},
}};

}  // namespace

std::optional<Edge> edge_from_name(std::string_view name) {
  for (const auto& [edge, edge_text] : kNames) {
    if (edge_text == name) return edge;
  }
  return std::nullopt;
}

std::string_view edge_name(Edge edge) { return kNames[static_cast<std::size_t>(edge)].second; }

bool moves_left_side(Edge edge) {
  return edge == Edge::West || edge == Edge::NorthWest || edge == Edge::SouthWest;
}

bool moves_right_side(Edge edge) {
  return edge == Edge::East || edge == Edge::NorthEast || edge == Edge::SouthEast;
}

bool moves_top(Edge edge) {
  return edge == Edge::North || edge == Edge::NorthEast || edge == Edge::NorthWest;
}

bool moves_bottom(Edge edge) {
  return edge == Edge::South || edge == Edge::SouthEast || edge == Edge::SouthWest;
}

}  // namespace kestrimo::desktop_chrome
