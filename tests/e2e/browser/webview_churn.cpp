// What WebKitGTK itself keeps per web view: creates, places, loads and
// destroys bare WebKitWebViews the way the shell handles a browser view's
// Open, Bounds, Navigate and Close (same kind of web context: sandboxed, with
// website data kept nowhere), then prints how much this process's resident
// memory grew from the end of 20 warm-up cycles, in kB, each reading taken
// once the closed views' web processes are gone. The cycles test prints it
// beside KESTRIMO's growth: what WebKitGTK keeps of views closed the plain
// way (the widget it leaves in each view, which the shell releases).
//
//   e2e_webview_churn <url> <cycles>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

long rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// How many web processes run below this process (inside the sandbox they
// sit below bwrap).
int web_processes() {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, ppid)
  std::vector<pid_t> web;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  while (dirent* entry = proc ? readdir(proc.get()) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    pid_t ppid = 0;
    std::sscanf(line.c_str() + close + 2, "%*c %d", &ppid);
    parents.emplace_back(pid, ppid);
    if (line.compare(open + 1, close - open - 1, "WebKitWebProces") == 0) web.push_back(pid);
  }
  int count = 0;
  for (pid_t pid : web) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
      pid_t parent = 0;
      for (const auto& [child, ppid] : parents) {
        if (child == pid) parent = ppid;
      }
      if (parent == getpid()) {
        ++count;
        break;
      }
      pid = parent;
    }
  }
  return count;
}

struct Churn {
  std::string url;
  int cycles = 0;
  int done = 0;
  int phase = 0;
  long warm_rss = 0;
  WebKitWebContext* context = nullptr;
  GtkWidget* layer = nullptr;
  GtkWidget* view = nullptr;
};

// The steps of one cycle, one per timer tick (the test's calls come about
// 20 ms apart): Open, Bounds, Navigate, Close.
void advance(Churn& churn) {
  const std::string url = churn.url + "?cycle=" + std::to_string(churn.done);
  switch (churn.phase) {
    case 0:
      churn.view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", churn.context, nullptr));
      gtk_fixed_put(GTK_FIXED(churn.layer), churn.view, -10000, -10000);
      gtk_widget_set_size_request(churn.view, 1, 1);
      gtk_widget_show(churn.view);
      gtk_widget_hide(churn.view);
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(churn.view), url.c_str());
      break;
    case 1:
      gtk_fixed_move(GTK_FIXED(churn.layer), churn.view, 10, 20);
      gtk_widget_set_size_request(churn.view, 300, 200);
      gtk_widget_show(churn.view);
      break;
    case 2:
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(churn.view), (url + "&navigated").c_str());
      break;
    default:
      gtk_widget_destroy(churn.view);
      churn.view = nullptr;
      ++churn.done;
      break;
  }
  churn.phase = (churn.phase + 1) % 4;
}

gboolean step(gpointer data);

// Once the closed views' web processes are gone: at the end of the warm-up,
// the resident memory to grow from; at the end, the growth.
gboolean settled(gpointer data) {
  auto& churn = *static_cast<Churn*>(data);
  if (web_processes() > 0) return G_SOURCE_CONTINUE;
  if (churn.warm_rss == 0) {
    churn.warm_rss = rss_kb();
    g_timeout_add(20, step, data);
  } else {
    std::printf("%ld\n", rss_kb() - churn.warm_rss);
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

gboolean step(gpointer data) {
  auto& churn = *static_cast<Churn*>(data);
  advance(churn);
  if (churn.phase != 0) return G_SOURCE_CONTINUE;
  // The first 20 warm up, as in the test: caches and pools fill once.
  if (churn.done == 20 || churn.done == churn.cycles + 20) {
    g_timeout_add(100, settled, data);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <url> <cycles>\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  Churn churn;
  churn.url = argv[1];
  churn.cycles = std::atoi(argv[2]);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  churn.context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(churn.context, TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  churn.layer = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), churn.layer);
  gtk_widget_show_all(window);
  g_timeout_add(20, step, &churn);
  gtk_main();
  gtk_widget_destroy(window);
  g_object_unref(churn.context);
  return 0;
}
