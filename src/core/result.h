#pragma once
// The one result type of KESTRIMO: a value or an English error message.
// Native operations, the parsers and the input rules all answer with it.

#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

namespace kestrimo {

template <class T>
using Result = tl::expected<T, std::string>;

// Success or a message, for operations that produce nothing.
using Status = Result<void>;

// `return fail("invalid port number");` works for any Result<T>.
inline tl::unexpected<std::string> fail(std::string message) {
  return tl::unexpected<std::string>(std::move(message));
}

inline Status ok() { return {}; }

}  // namespace kestrimo
