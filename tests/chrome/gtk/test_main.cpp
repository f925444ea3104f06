// The chrome's GTK tests: one private desktop for the program, GTK set up
// on it, then the tests.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "display_session.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest does to find them) needs no desktop.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  kestrimo::gtk_test::ensure_display_session();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "GTK cannot open the display\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
