#pragma once
// The eight window edges and corners a native resize can start from, named
// as the chrome page script sends them, and which sides of the window each
// one moves. Pure.

#include <optional>
#include <string_view>

namespace kestrimo::desktop_chrome {

enum class Edge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// Exactly one of "North", "South", "East", "West", "NorthEast", "NorthWest",
// "SouthEast", "SouthWest" (case-sensitive); nullopt otherwise.
std::optional<Edge> parse_edge(std::string_view name);
std::string_view edge_name(Edge edge);

bool moves_left_side(Edge edge);
bool moves_right_side(Edge edge);
bool moves_top(Edge edge);
bool moves_bottom(Edge edge);

}  // namespace kestrimo::desktop_chrome
