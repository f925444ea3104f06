#include "managed_runtime/descriptor.h"

#include "core/json/fields.h"
#include "core/json/reader.h"

namespace kestrimo::managed_runtime {

std::string unsupported_version_message(std::uint8_t version) {
  return "unsupported desktop runtime descriptor version " +
         std::to_string(version);
}

Result<RuntimeDescriptor> read_descriptor(std::string_view text) {
  const auto document = json::parse_strict(text);
  if (!document) return fail(document.error());
  if (auto object = json::expect_object(*document); !object) {
    return fail(std::move(object.error()));
  }
  // The reader's 0 to 255 range keeps the cast to uint8_t lossless: 256 fails here instead of
  // wrapping to 0.
  const auto version = json::read_integer(*document, "version", 0, 255);
  if (!version) return fail(version.error());
  auto address = json::read_string(*document, "url");
  if (!address) return fail(std::move(address.error()));
  return RuntimeDescriptor{static_cast<std::uint8_t>(*version),
                           std::move(*address)};
}

bool is_app_managed_loopback_url(const url::Url& address) {
  return address.scheme() == "http" && address.host() == "127.0.0.1" &&
         address.port().has_value() && address.username().empty() &&
         address.password().empty();
}

Result<url::Url> accept_descriptor(std::string_view text) {
  const auto descriptor = read_descriptor(text);
  if (!descriptor) return fail(descriptor.error());
  // The version is checked before the URL is parsed, so a version 2 file with a bad url reports
  // the version.
  if (descriptor->version != kDescriptorVersion) {
    return fail(unsupported_version_message(descriptor->version));
  }
  auto address = url::parse(descriptor->url);
  if (!address) return fail(std::move(address.error()));
  // The test runs on the parsed URL, so it sees the normalised host and port.
  if (!is_app_managed_loopback_url(*address)) {
    return fail(std::string(kNotAppManagedLoopbackMessage));
  }
  return address;
}

}  // namespace kestrimo::managed_runtime
