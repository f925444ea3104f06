#pragma once
// Real pointer and key input through the X server's XTest extension, for the GUI
// benchmarks. Kept apart: the X11 headers define names that clash with
// KESTRIMO's own (Status).

#include <initializer_list>

namespace kestrimo::bench {

// Screen pixels, on GDK's default display.
void move_pointer(int x, int y);
void press_primary();
void release_primary();

// Presses the keys named (X keysym names such as "Control_L", "equal") in
// order and releases them in reverse, as one chord.
void tap_keys(std::initializer_list<const char*> keysyms);

}  // namespace kestrimo::bench
