// Building a child's environment on top of the inherited one.

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process/environment.h"

namespace kestrimo::process {
namespace {

Environment from(const std::vector<std::string>& entries) {
  Environment environment;
  // Start from an empty environment and append one by one, so duplicates
  // can be built for the test.
  for (const auto& entry : entries) {
    const auto equals = entry.find('=');
    environment.set(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return environment;
}

TEST(Environment, InheritedIsTheWholeProcessEnvironmentInOrder) {
  std::vector<std::string> expected;
  for (char** entry = environ; *entry != nullptr; ++entry) expected.emplace_back(*entry);
  EXPECT_EQ(Environment::inherited().entries(), expected);
}

TEST(Environment, SetReplacesInPlaceOrAppends) {
  Environment environment = from({"A=1", "B=2", "C=3"});
  environment.set("B", "two=2");
  environment.set("D", "");
  environment.set("AB", "x");
  EXPECT_EQ(environment.entries(),
            (std::vector<std::string>{"A=1", "B=two=2", "C=3", "D=", "AB=x"}));
}

TEST(Environment, SetLeavesOneEntryWhenTheInheritedOneHeldTheNameTwice) {
  // A process may be started with a name twice in its environment; the
  // child's getenv would see the first, so the override must be the only one.
  char first[] = "NAME=inherited";
  char other[] = "OTHER=kept";
  char second[] = "NAME=again";
  char* doubled[] = {first, other, second, nullptr};
  char** saved = environ;
  environ = doubled;
  Environment environment = Environment::inherited();
  environ = saved;

  environment.set("NAME", "override");
  EXPECT_EQ(environment.entries(), (std::vector<std::string>{"NAME=override", "OTHER=kept"}));
}

}  // namespace
}  // namespace kestrimo::process
