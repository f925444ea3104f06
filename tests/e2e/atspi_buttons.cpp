// The push buttons of an application, seen and used from outside through the
// accessibility bus (AT-SPI), the way a screen reader sees and uses them.
//
//   e2e_atspi_buttons <application name> list
//       one line per push button: "<name>\t<actions, comma-separated>"
//   e2e_atspi_buttons <application name> press <button name>
//       runs the button's "click" action
//
// Exits 1 when no such application or button is on the bus, 2 on misuse.
#include <atspi/atspi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// These caps keep the walk finite on a deep or very large tree. Nodes past them are skipped
// without notice, so the list can be incomplete.
constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 20000;

struct Button {
  std::string name;
  // Holds a reference taken in collect, which main releases at the end.
  AtspiAccessible* node = nullptr;  // owned
};

// Copies a string returned by AT-SPI and frees it. A null pointer becomes an empty string.
std::string take(gchar* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// Walks depth-first. visited is shared by reference, so the node cap applies to the whole walk,
// not to each branch.
void collect(AtspiAccessible* node, int depth, int& visited, std::vector<Button>& buttons) {
  if (node == nullptr || depth > kMaxDepth || ++visited > kMaxNodes) return;
  if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON) {
    // Each button keeps its own reference, because the child reference the caller holds is dropped
    // right after the recursion.
    buttons.push_back({take(atspi_accessible_get_name(node, nullptr)), static_cast<AtspiAccessible*>(g_object_ref(node))});
  }
  const gint children = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    collect(child, depth + 1, visited, buttons);
    if (child != nullptr) g_object_unref(child);
  }
}

std::vector<std::string> action_names(AtspiAccessible* node) {
  std::vector<std::string> names;
  AtspiAction* action = atspi_accessible_get_action_iface(node);
  if (action == nullptr) return names;
  const gint count = atspi_action_get_n_actions(action, nullptr);
  // Action names are kept in index order, and list prints them joined by commas.
  for (gint i = 0; i < count; ++i) names.push_back(take(atspi_action_get_action_name(action, i, nullptr)));
  g_object_unref(action);
  return names;
}

bool click(AtspiAccessible* node) {
  AtspiAction* action = atspi_accessible_get_action_iface(node);
  if (action == nullptr) return false;
  bool done = false;
  const gint count = atspi_action_get_n_actions(action, nullptr);
  // The loop moves on to any later action named "click" when running an earlier one fails. It
  // returns false when there is no action interface, no "click", or every attempt fails.
  for (gint i = 0; i < count && !done; ++i) {
    if (take(atspi_action_get_action_name(action, i, nullptr)) == "click") {
      done = atspi_action_do_action(action, i, nullptr) != FALSE;
    }
  }
  g_object_unref(action);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 3 ? argv[2] : "";
  // list needs exactly three arguments and press exactly four. Anything else prints usage and
  // exits 2.
  if (!(argc == 3 && command == "list") && !(argc == 4 && command == "press")) {
    std::fprintf(stderr, "usage: %s <application name> list | press <button name>\n", argv[0]);
    return 2;
  }
  if (atspi_init() < 0) return 2;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  std::vector<Button> buttons;
  bool found = false;
  const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  // Every application on desktop 0 whose name matches exactly is searched, and their buttons are
  // gathered together.
  for (gint i = 0; i < apps; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (take(atspi_accessible_get_name(app, nullptr)) == argv[1]) {
      found = true;
      int visited = 0;
      collect(app, 0, visited, buttons);
    }
    g_object_unref(app);
  }
  g_object_unref(desktop);

  int status = found ? 0 : 1;
  if (found && command == "list") {
    for (const Button& button : buttons) {
      std::string actions;
      for (const std::string& name : action_names(button.node)) actions += (actions.empty() ? "" : ",") + name;
      std::printf("%s\t%s\n", button.name.c_str(), actions.c_str());
    }
  } else if (found) {
    // press exits 1 unless a button with the exact name is clicked. Buttons sharing a name are
    // tried in order until one click succeeds.
    status = 1;
    for (const Button& button : buttons) {
      if (button.name == argv[3] && click(button.node)) {
        status = 0;
        break;
      }
    }
  }
  // Drops the references taken in collect, on every path that reaches the end.
  for (Button& button : buttons) g_object_unref(button.node);
  return status;
}
