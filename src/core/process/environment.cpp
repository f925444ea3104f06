#include "core/process/environment.h"

#include <unistd.h>

#include <algorithm>

namespace kestrimo::process {
namespace {

// The name of an entry is everything before its first '='; an entry without
// one (possible in a hand-built environ) is all name.
std::string_view name_of(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

}  // namespace

Environment Environment::inherited() {
  Environment environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.entries_.emplace_back(*entry);
  }
  return environment;
}

void Environment::set(std::string_view name, std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append("=").append(value);

  auto same_name = [name](const std::string& existing) { return name_of(existing) == name; };
  auto first = std::find_if(entries_.begin(), entries_.end(), same_name);
  if (first == entries_.end()) {
    entries_.push_back(std::move(entry));
    return;
  }
  *first = std::move(entry);
  entries_.erase(std::remove_if(std::next(first), entries_.end(), same_name), entries_.end());
}

}  // namespace kestrimo::process
