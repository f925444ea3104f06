#pragma once
// The runtime's ready descriptor: the small JSON file in which the runtime
// announces the loopback address of its interface, and the rule that
// address is held to.
//
// The wait loop reads the file afresh at every attempt and hands its text to
// accept_descriptor; everything here is pure and runs on the wait thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/url/url.h"

namespace kestrimo::managed_runtime {

// The only descriptor format this shell understands.
inline constexpr std::uint8_t kDescriptorVersion = 1;

inline constexpr std::string_view kNotAppManagedLoopbackMessage =
    "desktop runtime descriptor must name an app-managed loopback URL";

// "unsupported desktop runtime descriptor version 2"
std::string unsupported_version_message(std::uint8_t version);

// The file's content: one JSON object, white space around it allowed. Other
// keys are ignored; `version` or `url` twice, a missing one, a `version`
// that is not a plain integer from 0 to 255, or a `url` that is not a string
// makes the text unreadable.
struct RuntimeDescriptor {
  std::uint8_t version = 0;
  std::string url;

  friend bool operator==(const RuntimeDescriptor&,
                         const RuntimeDescriptor&) = default;
};

// The JSON reader's error text on failure.
Result<RuntimeDescriptor> read_descriptor(std::string_view text);

// http, serialized host exactly 127.0.0.1, a port (the parser drops the
// default one, so neither "no port" nor 80 qualifies), no user information.
bool is_app_managed_loopback_url(const url::Url& address);

// One attempt on the file's text: the accepted, normalised address, or the
// attempt's failure text (the JSON reader's, the unsupported version, the
// URL parser's, or kNotAppManagedLoopbackMessage).
Result<url::Url> accept_descriptor(std::string_view text);

}  // namespace kestrimo::managed_runtime
