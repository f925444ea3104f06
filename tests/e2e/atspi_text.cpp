// Prints the text that an application shows, read from outside through the
// accessibility bus (AT-SPI), the way a screen reader reads it: every text
// and every accessible name in the application's tree, one a line. The
// end-to-end tests use it to read the page in KESTRIMO's window.
//
//   e2e_atspi_text <application name>
//
// Exits 1 when no such application is on the bus.
#include <atspi/atspi.h>

#include <cstdio>
#include <string>

namespace {

// Deep enough for a web page inside a window; bounded so a cycle cannot hang.
constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 20000;

void print_tree(AtspiAccessible* node, int depth, int& visited) {
  if (node == nullptr || depth > kMaxDepth || ++visited > kMaxNodes) return;
  if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
    const gint length = atspi_text_get_character_count(text, nullptr);
    if (gchar* content = atspi_text_get_text(text, 0, length, nullptr)) {
      if (*content != '\0') std::printf("%s\n", content);
      g_free(content);
    }
    g_object_unref(text);
  } else if (gchar* name = atspi_accessible_get_name(node, nullptr)) {
    if (*name != '\0') std::printf("%s\n", name);
    g_free(name);
  }
  const gint children = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    print_tree(child, depth + 1, visited);
    if (child != nullptr) g_object_unref(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <application name>\n", argv[0]);
    return 2;
  }
  if (atspi_init() < 0) return 2;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  int found = 0;
  const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < apps; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    gchar* name = atspi_accessible_get_name(app, nullptr);
    if (name != nullptr && std::string(name) == argv[1]) {
      ++found;
      int visited = 0;
      print_tree(app, 0, visited);
    }
    g_free(name);
    g_object_unref(app);
  }
  g_object_unref(desktop);
  return found > 0 ? 0 : 1;
}
