#pragma once
// The operating system's wording of an error number, which KESTRIMO passes on
// unchanged wherever a POSIX call fails ("No such file or directory").

#include <string>
#include <system_error>

namespace kestrimo::process {

inline std::string os_error_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

}  // namespace kestrimo::process
