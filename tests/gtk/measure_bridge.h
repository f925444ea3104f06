#pragma once

namespace kestrimo::gtk_test {

// Measures the command bridge's round trip and prints it; the exit status.
int measure_bridge();

}  // namespace kestrimo::gtk_test
