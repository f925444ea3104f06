// libFuzzer target for the ready descriptor, the file through which the
// runtime names its address. The wait loop reads it afresh at every attempt,
// so whatever a runtime (or anything else that can write the file) puts
// there arrives here.
//
// Properties:
//   - reading agrees with the strict JSON reader: a readable descriptor is a
//     JSON object whose `version` is an integer from 0 to 255 and whose `url`
//     is a string, with exactly those values;
//   - an accepted descriptor was readable with version 1, and its address is
//     http://127.0.0.1 with an explicit port and no user information;
//   - the accepted address is stable: a descriptor written anew from its
//     serialisation is accepted with the same address;
//   - every failure text is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/reader.h"
#include "core/json/writer.h"
#include "core/text/utf8.h"
#include "managed_runtime/descriptor.h"

namespace {

using namespace kestrimo;
using managed_runtime::RuntimeDescriptor;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check_read(std::string_view text, const Result<RuntimeDescriptor>& descriptor) {
  if (!descriptor) {
    require(text::is_valid_utf8(descriptor.error()));
    return;
  }
  const auto document = json::parse_strict(text);
  require(document.has_value() && document->is_object());
  const auto& version = (*document)["version"];
  require(version.is_number_integer() && version.get<std::int64_t>() == descriptor->version);
  const auto& address = (*document)["url"];
  require(address.is_string() && address.get<std::string>() == descriptor->url);
}

void check_accepted(const Result<RuntimeDescriptor>& descriptor, const url::Url& address) {
  require(descriptor.has_value());
  require(descriptor->version == managed_runtime::kDescriptorVersion);
  require(managed_runtime::is_app_managed_loopback_url(address));
  require(address.scheme() == "http" && address.host() == "127.0.0.1");
  require(address.port().has_value() && *address.port() != 80);
  require(address.username().empty() && address.password().empty());

  const std::string rewritten =
      "{\"version\":1,\"url\":" + json::quote(address.href()) + "}";
  const auto again = managed_runtime::accept_descriptor(rewritten);
  require(again.has_value() && *again == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto descriptor = managed_runtime::read_descriptor(text);
  check_read(text, descriptor);
  const auto accepted = managed_runtime::accept_descriptor(text);
  if (accepted) {
    check_accepted(descriptor, *accepted);
  } else {
    require(text::is_valid_utf8(accepted.error()));
    if (descriptor && descriptor->version != managed_runtime::kDescriptorVersion) {
      require(accepted.error() ==
              managed_runtime::unsupported_version_message(descriptor->version));
    }
  }
  return 0;
}
