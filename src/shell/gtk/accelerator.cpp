/*
 * Translates the shell's accelerator strings into GTK's syntax. gtk_accelerator splits on '+',
 * treats every token but the last as a modifier looked up case-insensitively in kModifiers, and
 * resolves the last one as the key through key_name. Modifiers are appended in the order written,
 * each GTK name only once, and the key name follows them.
 */
#include "shell/gtk/accelerator.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace kestrimo::shell::gtk {

namespace {

// Only ASCII case is folded; each byte is cast to unsigned char so that tolower never sees a
// negative value.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

using Name = std::pair<std::string_view, std::string_view>;

constexpr Name kModifiers[] = {
    {"cmdorctrl", "<Primary>"}, {"commandorcontrol", "<Primary>"},
    {"ctrl", "<Control>"},      {"control", "<Control>"},
    {"cmd", "<Super>"},         {"command", "<Super>"},
    {"super", "<Super>"},       {"meta", "<Super>"},
    {"alt", "<Alt>"},           {"option", "<Alt>"},
    {"altgr", "<Mod5>"},        {"shift", "<Shift>"},
};

constexpr Name kNamedKeys[] = {
    {"plus", "plus"},           {"minus", "minus"},         {"equal", "equal"},
    {"space", "space"},         {"tab", "Tab"},             {"enter", "Return"},
    {"return", "Return"},       {"escape", "Escape"},       {"esc", "Escape"},
    {"backspace", "BackSpace"}, {"delete", "Delete"},       {"insert", "Insert"},
    {"home", "Home"},           {"end", "End"},             {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},  {"up", "Up"},               {"down", "Down"},
    {"left", "Left"},           {"right", "Right"},         {"comma", "comma"},
    {"period", "period"},       {"slash", "slash"},         {"backslash", "backslash"},
    {"semicolon", "semicolon"}, {"quote", "apostrophe"},    {"backquote", "grave"},
    {"bracketleft", "bracketleft"}, {"bracketright", "bracketright"},
    {"arrowup", "Up"},          {"arrowdown", "Down"},      {"arrowleft", "Left"},
    {"arrowright", "Right"},
};

// A linear search over a fixed table that returns a pointer to the GTK name, or null when the key
// is absent.
template <std::size_t N>
const std::string_view* find(const Name (&table)[N], std::string_view key) {
  for (const auto& [name, value] : table) {
    if (name == key) return &value;
  }
  return nullptr;
}

Result<std::string> key_name(std::string_view token) {
  const std::string key = lower(token);
  // A single letter or digit passes through lowercased, so "A" becomes "a".
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return key;
  // Two or three characters, an 'f' followed only by digits: "f12" gives 12 and then "F12", while
  // "f0" and "f25" fall through to the named keys and fail there.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
      std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  if (const auto* named = find(kNamedKeys, key)) return std::string(*named);
  return fail("unknown key \"" + std::string(token) + "\" in an accelerator");
}

}  // namespace

Result<std::string> gtk_accelerator(std::string_view accelerator) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = accelerator.find('+', start);
    // Each '+' ends a token, so "Ctrl++" yields empty tokens and is refused below, as is an empty
    // string, which yields one empty token.
    tokens.push_back(accelerator.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (std::ranges::any_of(tokens, [](std::string_view token) { return token.empty(); })) {
    return fail("malformed accelerator \"" + std::string(accelerator) + "\"");
  }
  std::string modifiers;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto* modifier = find(kModifiers, lower(tokens[i]));
    if (modifier == nullptr) {
      return fail("unknown modifier \"" + std::string(tokens[i]) + "\" in an accelerator");
    }
    // A repeat such as "Ctrl+Control+A" adds <Control> only once.
    if (modifiers.find(*modifier) == std::string::npos) modifiers += *modifier;
  }
  auto key = key_name(tokens.back());
  if (!key) return key;
  return modifiers + *key;
}

}  // namespace kestrimo::shell::gtk
