#include "desktop_chrome/edge.h"

#include <array>
#include <utility>

namespace kestrimo::desktop_chrome {
namespace {

constexpr std::array<std::pair<Edge, std::string_view>, 8> kNames = {{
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

std::optional<Edge> parse_edge(std::string_view name) {
  for (const auto& [edge, edge_text] : kNames) {
    if (edge_text == name) return edge;
  }
  return std::nullopt;
}

std::string_view edge_name(Edge edge) {
  for (const auto& [known, edge_text] : kNames) {
    if (known == edge) return edge_text;
  }
  return {};
}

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
