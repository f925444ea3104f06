#include "browser/request.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/json/command_args.h"
#include "core/json/fields.h"
#include "core/json/reader.h"

namespace kestrimo::browser {
namespace {

constexpr std::string_view kIdentityPrefix = "browser-";
constexpr std::size_t kIdentityMinBytes = 8;
constexpr std::size_t kIdentityMaxBytes = 100;
constexpr double kMaxCoordinate = 32768;

tl::unexpected<std::string> argument_fault(std::string_view fault) {
  return fail(json::argument_error(kCommand, kArgument, fault));
}

// Reads the fields of one variant; the first fault wins.
class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& object) : object_(object) {}

  std::string string(std::string_view key) {
    return take(json::read_string(object_, key), std::string());
  }
  double number(std::string_view key) {
    return take(json::read_number(object_, key), 0.0);
  }
  bool boolean(std::string_view key) {
    return take(json::read_bool(object_, key), false);
  }

  // The decoded variant, or the argument error for the first fault.
  template <class Variant>
  Result<Request> finish(Variant&& variant) {
    if (!fault_.empty()) return argument_fault(fault_);
    return Request(std::forward<Variant>(variant));
  }

 private:
  template <class T>
  T take(Result<T> value, T fallback) {
    if (value) return std::move(*value);
    if (fault_.empty()) fault_ = std::move(value.error());
    return fallback;
  }

  const nlohmann::json& object_;
  std::string fault_;
};

Result<Request> decode_variant(std::string_view action,
                               const nlohmann::json& object) {
  FieldReader read(object);
  if (action == "open") {
    // Field reads are sequenced so that the first fault reported is the
    // first field in declaration order.
    Open open;
    open.id = read.string("id");
    open.url = read.string("url");
    return read.finish(std::move(open));
  }
  if (action == "navigate") {
    Navigate navigate;
    navigate.id = read.string("id");
    navigate.url = read.string("url");
    return read.finish(std::move(navigate));
  }
  if (action == "bounds") {
    Bounds bounds;
    bounds.id = read.string("id");
    bounds.x = read.number("x");
    bounds.y = read.number("y");
    bounds.width = read.number("width");
    bounds.height = read.number("height");
    bounds.viewport_width = read.number("viewportWidth");
    bounds.visible = read.boolean("visible");
    return read.finish(std::move(bounds));
  }
  if (action == "back") return read.finish(Back{read.string("id")});
  if (action == "forward") return read.finish(Forward{read.string("id")});
  if (action == "reload") return read.finish(Reload{read.string("id")});
  if (action == "stop") return read.finish(Stop{read.string("id")});
  if (action == "close") return read.finish(Close{read.string("id")});
  return argument_fault(
      "unknown action `" + std::string(action) +
      "`, expected one of `open`, `navigate`, `bounds`, `back`, `forward`, "
      "`reload`, `stop`, `close`");
}

bool is_identity_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-';
}

// Finite and within [0, 32768]; -0 compares equal to 0 and passes.
bool valid_coordinate(double value) {
  return std::isfinite(value) && value >= 0 && value <= kMaxCoordinate;
}

}  // namespace

const std::string& request_id(const Request& request) {
  return std::visit([](const auto& variant) -> const std::string& {
    return variant.id;
  }, request);
}

Result<Request> decode_request(const nlohmann::json& arguments) {
  auto request = json::find_argument(arguments, kCommand, kArgument);
  if (!request) return fail(std::move(request.error()));
  const nlohmann::json& object = **request;
  if (auto is_object = json::expect_object(object); !is_object) {
    return argument_fault(is_object.error());
  }
  const auto action = json::read_string(object, "action");
  if (!action) return argument_fault(action.error());
  return decode_variant(*action, object);
}

Result<Request> decode_request_text(std::string_view arguments) {
  const auto parsed = json::parse_strict(arguments);
  if (!parsed) return argument_fault(parsed.error());
  return decode_request(*parsed);
}

Status check_identity(std::string_view id) {
  const bool valid = id.size() >= kIdentityMinBytes &&
                     id.size() <= kIdentityMaxBytes &&
                     id.starts_with(kIdentityPrefix) &&
                     std::all_of(id.begin(), id.end(), is_identity_byte);
  if (!valid) return fail(std::string(kInvalidIdentityMessage));
  return ok();
}

bool allowed_url(const url::Url& destination) {
  const std::string& scheme = destination.scheme();
  return !scheme.empty() && (scheme == "https" || scheme == "http") &&
         destination.host().has_value() && destination.username().empty() &&
         destination.password().empty();
}

Result<url::Url> parse_url(std::string_view text) {
  auto destination = url::parse(text);
  if (!destination) return fail(std::move(destination.error()));
  if (!allowed_url(*destination)) {
    return fail(std::string(kUnsupportedDestinationMessage));
  }
  return destination;
}

Result<BoundsEffect> check_bounds(const Bounds& bounds) {
  for (const double value : {bounds.x, bounds.y, bounds.width, bounds.height}) {
    if (!valid_coordinate(value)) return fail(std::string(kInvalidBoundsMessage));
  }
  if (bounds.height < 1 || bounds.width < 1 || !bounds.visible) {
    return BoundsEffect::Hide;
  }
  if (!std::isfinite(bounds.viewport_width) || !(bounds.viewport_width > 0)) {
    return fail(std::string(kInvalidViewportMessage));
  }
  return BoundsEffect::Show;
}

}  // namespace kestrimo::browser
