#pragma once
// A process environment as an ordered list of NAME=value entries, for
// handing to a child. Pure data; safe on any thread once built.

#include <string>
#include <string_view>
#include <vector>

namespace kestrimo::process {

class Environment {
 public:
  // The calling process's own environment, whole and in its order. Reads
  // `environ`, so no other thread may change the environment meanwhile
  // (KESTRIMO never calls setenv after start-up).
  static Environment inherited();

  // Sets `name` to `value`: replaces the first entry of that name in place
  // and drops later duplicates, or appends a new entry.
  void set(std::string_view name, std::string_view value);

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace kestrimo::process
