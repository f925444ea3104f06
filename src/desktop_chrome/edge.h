#pragma once
// The eight window edges and corners a resize can start from, named as the
// chrome page script sends them. Pure.

#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

enum class Edge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// Exactly one of "North", "South", "East", "West", "NorthEast", "NorthWest",
// "SouthEast", "SouthWest" (case-sensitive); nullopt otherwise.
std::optional<Edge> parse_edge(std::string_view name);
std::string_view edge_name(Edge edge);

// The window system's name for the same edge.
shell::WindowEdge window_edge(Edge edge);

}  // namespace kestrimo::desktop_chrome
