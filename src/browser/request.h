#pragma once
// The `Request` that the product page sends with `desktop_browser`, how it is
// decoded from the command's arguments, and the three rules the command
// applies to its contents: identity, destination and bounds.
//
// Everything here is pure and thread-agnostic: the command runs on a worker
// of the shell's task pool, the navigation filter and the new-window handler
// call allowed_url on the main thread.

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/url/url.h"

namespace kestrimo::browser {

inline constexpr std::string_view kCommand = "desktop_browser";
inline constexpr std::string_view kArgument = "request";

inline constexpr std::string_view kInvalidIdentityMessage =
    "Invalid browser identity";
inline constexpr std::string_view kUnsupportedDestinationMessage =
    "Only HTTP(S) browser destinations are supported";
inline constexpr std::string_view kInvalidBoundsMessage = "Invalid browser bounds";
inline constexpr std::string_view kInvalidViewportMessage =
    "Invalid browser viewport";

// One variant per "action"; `id` names the browser view (and is its webview
// label). Fields are as the page sent them: the rules below are applied by
// the command, in its own order, not by decoding.
struct Open {
  std::string id;
  std::string url;
  friend bool operator==(const Open&, const Open&) = default;
};
struct Navigate {
  std::string id;
  std::string url;
  friend bool operator==(const Navigate&, const Navigate&) = default;
};
// A rectangle in the page's own units (CSS pixels), converted to window
// points through the ratio of the window's width to `viewport_width`.
struct Bounds {
  std::string id;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double viewport_width = 0;  // "viewportWidth"
  bool visible = false;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};
struct Back {
  std::string id;
  friend bool operator==(const Back&, const Back&) = default;
};
struct Forward {
  std::string id;
  friend bool operator==(const Forward&, const Forward&) = default;
};
struct Reload {
  std::string id;
  friend bool operator==(const Reload&, const Reload&) = default;
};
struct Stop {
  std::string id;
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct Close {
  std::string id;
  friend bool operator==(const Close&, const Close&) = default;
};

using Request =
    std::variant<Open, Navigate, Bounds, Back, Forward, Reload, Stop, Close>;

const std::string& request_id(const Request& request);

// Decodes the command's argument object, which must hold `request` as an
// object: "action" (exact, lower case) selects the variant; its fields are
// read by key in any order; other keys are ignored. The array form is not
// accepted. `arguments` must come from parse_strict, which refuses repeated
// keys. Any fault gives the command layer's argument error for `request`,
// e.g. "invalid argument `request` for command `desktop_browser`: missing
// field `url`".
Result<Request> decode_request(const nlohmann::json& arguments);

// The same from the arguments' JSON text as the page sent it; a text that is
// not strict JSON (a repeated key included) is an argument error too.
Result<Request> decode_request_text(std::string_view arguments);

// Identity rule: 8 to 100 bytes, starting "browser-", only ASCII letters,
// digits and '-'. Fails with kInvalidIdentityMessage.
Status check_identity(std::string_view id);

// Destination test: scheme http or https, a host, no user name, no password.
// Also the navigation filter of every browser view.
bool allowed_url(const url::Url& destination);

// Destination rule: parses `text` as an absolute URL (the parser's message on
// failure), then applies allowed_url (kUnsupportedDestinationMessage).
Result<url::Url> parse_url(std::string_view text);

enum class BoundsEffect { Hide, Show };

// Bounds rule: x, y, width, height finite and within [0, 32768] (else
// kInvalidBoundsMessage); a width or height below 1 or `visible` false means
// Hide without looking at the viewport; otherwise viewport_width must be
// finite and positive (else kInvalidViewportMessage) and the result is Show.
Result<BoundsEffect> check_bounds(const Bounds& bounds);

}  // namespace kestrimo::browser
