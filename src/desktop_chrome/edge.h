#pragma once
// The eight edges and corners a window is resized by, as the page names
// them, and which sides of the window each one moves.

#include <optional>
#include <string_view>

namespace kestrimo::desktop_chrome {

enum class Edge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// Exactly one of "North", "South", "East", "West", "NorthEast", "NorthWest",
// "SouthEast", "SouthWest" (case matters); nullopt for anything else.
std::optional<Edge> edge_from_name(std::string_view name);
std::string_view edge_name(Edge edge);

bool moves_left_side(Edge edge);
bool moves_right_side(Edge edge);
bool moves_top(Edge edge);
bool moves_bottom(Edge edge);

}  // namespace kestrimo::desktop_chrome
