/*
 * Decodes the JSON argument text of the synchronous commands into typed argument structs. A fixed
 * table maps each command name to a decoder and to the key that is named when the text does not
 * parse. `decode_arguments` finds the entry, parses the text strictly, then lets the decoder read
 * and check its fields, returning the first failure. A command counts as synchronous exactly when
 * it has a table entry.
 */
#include "lib/command_arguments.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/json/command_args.h"
#include "core/json/reader.h"
#include "core/json/writer.h"
#include "shell/shell.h"

namespace kestrimo::lib {
namespace {

using Json = nlohmann::json;

// Bounds for the zoom factor, inclusive at both ends.
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 2.0;

Result<CommandArguments> begin_resize(std::string_view command, const Json& arguments) {
  auto name = json::string_argument(arguments, command, "edge");
  if (!name) return fail(name.error());
  // An edge name that parse_edge rejects is reported with the full list of accepted names and the
  // quoted value found.
  auto edge = desktop_chrome::parse_edge(*name);
  if (!edge) {
    return fail(json::argument_error(
        command, "edge",
        "expected one of North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest, found " +
            json::quote(*name)));
  }
  return BeginResizeArguments{.edge = *edge};
}

Result<CommandArguments> open_external(std::string_view command, const Json& arguments) {
  auto url = json::string_argument(arguments, command, "url");
  if (!url) return fail(url.error());
  return OpenExternalArguments{.url = std::move(*url)};
}

Result<CommandArguments> sidebar_appearance(std::string_view command, const Json& arguments) {
  auto dark = json::bool_argument(arguments, command, "dark");
  if (!dark) return fail(dark.error());
  return SidebarAppearanceArguments{.dark = *dark};
}

Result<CommandArguments> traffic_lights(std::string_view command, const Json& arguments) {
  // Fields are read in the order x, y, spacing, and the first one that fails is the one reported.
  auto x = json::number_argument(arguments, command, "x");
  if (!x) return fail(x.error());
  auto y = json::number_argument(arguments, command, "y");
  if (!y) return fail(y.error());
  auto spacing = json::number_argument(arguments, command, "spacing");
  if (!spacing) return fail(spacing.error());
  return TrafficLightArguments{.x = *x, .y = *y, .spacing = *spacing};
}

Result<CommandArguments> start_dragging(std::string_view command, const Json& arguments) {
  // toggleMaximize is optional: an argument that is not an object, or an object without the key,
  // gives the default struct, but a key that is present must pass bool_argument.
  if (!arguments.is_object() || !arguments.contains("toggleMaximize")) return StartDraggingArguments{};
  auto toggle = json::bool_argument(arguments, command, "toggleMaximize");
  if (!toggle) return fail(toggle.error());
  return StartDraggingArguments{.toggle_maximize = *toggle};
}

// {"label": "main", "value": factor}: the page zoom of the main webview, the
// only webview whose zoom the page may set.
Result<CommandArguments> set_zoom(std::string_view command, const Json& arguments) {
  auto label = json::string_argument(arguments, command, "label");
  if (!label) return fail(label.error());
  // Any label other than main is refused before the value is read; for example,
  // {"label":"other","value":1} fails on label.
  if (*label != "main") {
    return fail(json::argument_error(command, "label", "expected \"main\", found " + json::quote(*label)));
  }
  auto factor = json::number_argument(arguments, command, "value");
  if (!factor) return fail(factor.error());
  // NaN compares false with both bounds and would pass the range test on its own, so isfinite
  // catches it; 0.5 and 2.0 pass, and 2.01 fails.
  if (!std::isfinite(*factor) || *factor < kMinZoom || *factor > kMaxZoom) {
    return fail(json::argument_error(command, "value",
                                     "expected a number from 0.5 to 2.0, found " + json::write(*factor)));
  }
  return SetZoomArguments{.factor = *factor};
}

struct Decoder {
  std::string_view command;
  std::string_view first_key;  // names the error of an unreadable argument object
  Result<CommandArguments> (*decode)(std::string_view command, const Json& arguments);
};

// Lookup is linear over whole names, and the array size must equal the number of entries.
constexpr std::array<Decoder, 6> kDecoders = {{
    {"desktop_begin_resize", "edge", begin_resize},
    {"desktop_open_external", "url", open_external},
    {"desktop_set_sidebar_appearance", "dark", sidebar_appearance},
    {"desktop_sync_traffic_lights", "x", traffic_lights},
    {shell::builtin::kStartDragging, "toggleMaximize", start_dragging},
    {shell::builtin::kSetZoom, "label", set_zoom},
}};

const Decoder* find_decoder(std::string_view command) {
  for (const auto& decoder : kDecoders) {
    if (decoder.command == command) return &decoder;
  }
  return nullptr;
}

}  // namespace

bool is_synchronous_command(std::string_view command) { return find_decoder(command) != nullptr; }

Result<CommandArguments> decode_arguments(std::string_view command, std::string_view arguments_json) {
  const Decoder* decoder = find_decoder(command);
  if (decoder == nullptr) return fail("`" + std::string(command) + "` is not a synchronous command");
  auto arguments = json::parse_strict(arguments_json);
  // A parse failure is reported against the entry's first key; for example, malformed
  // desktop_sync_traffic_lights text names "x".
  if (!arguments) return fail(json::argument_error(command, decoder->first_key, arguments.error()));
  return decoder->decode(command, *arguments);
}

}  // namespace kestrimo::lib
