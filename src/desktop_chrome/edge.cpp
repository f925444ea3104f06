/*
 * Translates resize edges between the names the page sends, the enum and the window system's
 * edges; parse_edge and edge_name both scan the one kNames table, so each name stays paired with
 * its edge in both directions.
 */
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
  // Reached only for a value outside the eight enumerators; the caller then gets an empty name.
  return {};
}

shell::WindowEdge window_edge(Edge edge) {
  switch (edge) {
    case Edge::North: return shell::WindowEdge::North;
    case Edge::South: return shell::WindowEdge::South;
    case Edge::East: return shell::WindowEdge::East;
    case Edge::West: return shell::WindowEdge::West;
    case Edge::NorthEast: return shell::WindowEdge::NorthEast;
    case Edge::NorthWest: return shell::WindowEdge::NorthWest;
    case Edge::SouthEast: return shell::WindowEdge::SouthEast;
    case Edge::SouthWest: return shell::WindowEdge::SouthWest;
  }
  // Reached only for an out-of-range enum value, which then resizes from the north edge.
  return shell::WindowEdge::North;
}

}  // namespace kestrimo::desktop_chrome
