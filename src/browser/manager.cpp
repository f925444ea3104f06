#include "browser/manager.h"

#include <string>
#include <utility>

#include "browser/events.h"
#include "browser/view.h"
#include "desktop_chrome/product_url.h"

namespace kestrimo::browser {
namespace {

tl::unexpected<std::string> fail_with(std::string_view message) {
  return fail(std::string(message));
}

// Only the product page in the main webview drives browser views.
Status check_caller(const shell::WebviewRef& caller) {
  if (!caller || caller->label() != kMainWebviewLabel) return fail_with(kCallerMessage);
  const auto current = caller->url();
  if (!current) return fail(current.error());
  if (!desktop_chrome::is_product_url(*current)) return fail_with(kCallerMessage);
  return ok();
}

// An Open for a label that exists changes nothing, not even the URL.
Status open_view(const shell::AppHandle& app, const shell::WebviewRef& caller,
                 const Open& open) {
  if (app->webview(open.id)) return ok();
  const auto destination = parse_url(open.url);
  if (!destination) return fail(destination.error());
  const auto window = caller->window();
  if (!window) return fail(window.error());
  const auto view = (*window)->add_child_webview(
      view_options(app, open.id, destination->href()), kParkedPosition, kParkedSize);
  if (!view) return fail(view.error());
  // The view starts loading at once, hidden, until a Bounds places it.
  return (*view)->hide();
}

// Positions, sizes and shows the view over the page's rectangle; stops at
// the first failure and keeps what was already done.
Status place_view(const shell::WebviewRef& caller, shell::Webview& view,
                  const Bounds& bounds) {
  const auto window = caller->window();
  if (!window) return fail(window.error());
  const auto inner = (*window)->inner_size();
  if (!inner) return fail(inner.error());
  const auto scale = (*window)->scale_factor();
  if (!scale) return fail(scale.error());
  const double r = points_per_page_unit(inner->width, *scale, bounds.viewport_width);
  if (auto moved = view.set_position({bounds.x * r, bounds.y * r}); !moved) return moved;
  if (auto sized = view.set_size({bounds.width * r, bounds.height * r}); !sized) return sized;
  return view.show();
}

Status set_bounds(const shell::WebviewRef& caller, shell::Webview& view, const Bounds& bounds) {
  const auto effect = check_bounds(bounds);
  if (!effect) return fail(effect.error());
  // Hiding leaves position and size alone, so showing again without a new
  // rectangle is never needed: every showing Bounds places first.
  if (*effect == BoundsEffect::Hide) return view.hide();
  return place_view(caller, view, bounds);
}

Status navigate_view(shell::Webview& view, const Navigate& navigate) {
  const auto destination = parse_url(navigate.url);
  if (!destination) return fail(destination.error());
  return view.navigate(destination->href());
}

// The actions on a view that exists.
struct ViewAction {
  const shell::WebviewRef& caller;
  shell::Webview& view;

  Status operator()(const Navigate& navigate) const { return navigate_view(view, navigate); }
  Status operator()(const Bounds& bounds) const { return set_bounds(caller, view, bounds); }
  Status operator()(const Back&) const { return view.evaluate_script("history.back()"); }
  Status operator()(const Forward&) const { return view.evaluate_script("history.forward()"); }
  Status operator()(const Reload&) const { return view.evaluate_script("location.reload()"); }
  Status operator()(const Stop&) const { return view.evaluate_script("window.stop()"); }
  Status operator()(const Close&) const { return view.close(); }
  // An existing view is left as it is (see open_view).
  Status operator()(const Open&) const { return ok(); }
};

// Every action but Open addresses a view that must exist; Close of a view
// that is already gone has nothing left to do.
Status act_on_view(const shell::AppHandle& app, const shell::WebviewRef& caller,
                   const Request& request) {
  const shell::WebviewRef view = app->webview(request_id(request));
  if (!view) {
    if (std::holds_alternative<Close>(request)) return ok();
    return fail_with(kClosedViewMessage);
  }
  return std::visit(ViewAction{caller, *view}, request);
}

}  // namespace

double points_per_page_unit(std::uint32_t inner_width, double scale_factor,
                            double viewport_width) {
  return (static_cast<double>(inner_width) / scale_factor) / viewport_width;
}

Status run_request(const shell::AppHandle& app, const shell::WebviewRef& caller,
                   const Request& request) {
  if (auto allowed = check_caller(caller); !allowed) return allowed;
  if (auto valid = check_identity(request_id(request)); !valid) return valid;
  if (const auto* open = std::get_if<Open>(&request)) return open_view(app, caller, *open);
  return act_on_view(app, caller, request);
}

void desktop_browser(const shell::AppHandle& app, const shell::WebviewRef& caller,
                     std::string_view arguments_json, const shell::Answer& answer) {
  const auto request = decode_request_text(arguments_json);
  if (!request) {
    answer.reject(request.error());
    return;
  }
  answer.settle(run_request(app, caller, *request));
}

}  // namespace kestrimo::browser
