#include "hosts/web_keys.h"

#include "platform/runtime/keys.h"

namespace hosts {

using namespace platform;

std::optional<std::uint16_t> web_key_code(std::string_view key) {
  return key_code(KeySource::kPage, key);
}

}  // namespace hosts
