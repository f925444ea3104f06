#pragma once
// The argument objects of the synchronous commands, decoded. Pure; any thread.
//
// The page's argument object is read with the strict JSON reader; its keys
// are decoded in the command table's order, and the first key that is
// missing or does not decode gives the command layer's argument error, which
// names the key and the command. Numbers decode as doubles (an integer is
// accepted), booleans only from JSON true/false, strings only from JSON
// strings; extra keys are ignored.

#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "desktop_chrome/edge.h"

namespace kestrimo::lib {

struct BeginResizeArguments {  // desktop_begin_resize
  desktop_chrome::Edge edge = desktop_chrome::Edge::North;
  friend bool operator==(const BeginResizeArguments&, const BeginResizeArguments&) = default;
};
struct OpenExternalArguments {  // desktop_open_external
  std::string url;
  friend bool operator==(const OpenExternalArguments&, const OpenExternalArguments&) = default;
};
struct SidebarAppearanceArguments {  // desktop_set_sidebar_appearance
  bool dark = false;
  friend bool operator==(const SidebarAppearanceArguments&, const SidebarAppearanceArguments&) = default;
};
struct TrafficLightArguments {  // desktop_sync_traffic_lights: x, y, spacing
  double x = 0;
  double y = 0;
  double spacing = 0;
  friend bool operator==(const TrafficLightArguments&, const TrafficLightArguments&) = default;
};
struct StartDraggingArguments {  // shell_start_dragging: toggleMaximize, optional
  bool toggle_maximize = false;
  friend bool operator==(const StartDraggingArguments&, const StartDraggingArguments&) = default;
};
struct SetZoomArguments {  // shell_set_zoom: factor, finite, 0.5 to 2.0
  double factor = 1.0;
  friend bool operator==(const SetZoomArguments&, const SetZoomArguments&) = default;
};

using CommandArguments = std::variant<BeginResizeArguments, OpenExternalArguments, SidebarAppearanceArguments,
                                      TrafficLightArguments, StartDraggingArguments, SetZoomArguments>;

// One of the synchronous commands of the table, by name.
bool is_synchronous_command(std::string_view command);

// The decoded arguments of `command`, which must be a synchronous command,
// or the argument error.
Result<CommandArguments> decode_arguments(std::string_view command, std::string_view arguments_json);

}  // namespace kestrimo::lib
