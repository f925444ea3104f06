#pragma once
// Real pointer input through the X server's XTest extension, for the GUI
// benchmarks. Kept apart: the X11 headers define names that clash with
// KESTRIMO's own (Status).

namespace kestrimo::bench {

// Screen pixels, on GDK's default display.
void move_pointer(int x, int y);
void press_primary();
void release_primary();

}  // namespace kestrimo::bench
