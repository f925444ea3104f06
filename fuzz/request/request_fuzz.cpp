// Fuzzes the path a page's `desktop_browser` call takes before any window
// work: argument text -> strict JSON -> Request -> identity, destination and
// bounds rules. Also checks that the compact writer's output is strict JSON
// that reads back as the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "browser/request.h"
#include "core/json/reader.h"
#include "core/text/utf8.h"
#include "core/json/writer.h"

namespace {

using namespace kestrimo;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_round_trip(std::string_view text) {
  const auto parsed = json::parse_strict(text);
  if (!parsed) {
    require(text::is_valid_utf8(parsed.error()));
    return;
  }
  const auto reread = json::parse_strict(json::write(*parsed));
  require(reread.has_value() && *reread == *parsed);
}

void apply_rules(const browser::Request& request) {
  (void)browser::check_identity(browser::request_id(request));
  std::visit(
      [](const auto& variant) {
        using Variant = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<Variant, browser::Open> ||
                      std::is_same_v<Variant, browser::Navigate>) {
          const auto destination = browser::parse_url(variant.url);
          if (destination) require(browser::allowed_url(*destination));
        } else if constexpr (std::is_same_v<Variant, browser::Bounds>) {
          (void)browser::check_bounds(variant);
        }
      },
      request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_round_trip(text);
  const auto request = browser::decode_request_text(text);
  if (request) apply_rules(*request);
  // Any text quoted as a JSON string reads back as its repaired form.
  const auto quoted = json::parse_strict(json::quote(text));
  require(quoted.has_value() && quoted->get<std::string>() == text::to_valid_utf8(text));
  return 0;
}
