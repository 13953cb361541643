#include "hosts/web_keys.h"

#include "platform/crt.h"

namespace hosts {

using namespace platform;

namespace {

struct Named {
  std::string_view name;
  std::uint16_t code;
};

constexpr std::uint16_t ext(std::uint8_t second) {
  return ext_key(second);
}

constexpr Named kNamed[] = {
    {"Enter", 13},
    {"Escape", 27},
    {"Esc", 27},
    {"Backspace", 8},
    {"Tab", 9},
    {"ArrowUp", ext(72)},
    {"Up", ext(72)},
    {"ArrowDown", ext(80)},
    {"Down", ext(80)},
    {"ArrowLeft", ext(75)},
    {"Left", ext(75)},
    {"ArrowRight", ext(77)},
    {"Right", ext(77)},
    {"Home", ext(71)},
    {"End", ext(79)},
    {"PageUp", ext(73)},
    {"PageDown", ext(81)},
    {"Insert", ext(82)},
    {"Delete", ext(83)},
    {"Del", ext(83)},
};

// One UTF-8 code point that is the whole text, or nothing.
std::optional<char32_t> single_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    len = 1, cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() != len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<std::uint16_t> web_key_code(std::string_view key) {
  for (const auto& n : kNamed)
    if (n.name == key) return n.code;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] != '0') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return ext(static_cast<std::uint8_t>(59 + n - 1));
    return std::nullopt;
  }
  const auto cp = single_code_point(key);
  if (!cp) return std::nullopt;
  if (*cp >= 0x20 && *cp <= 0x7E) return static_cast<std::uint16_t>(*cp);
  if (*cp >= 0x05D0 && *cp <= 0x05EA) return static_cast<std::uint16_t>(0x80 + (*cp - 0x05D0));
  return std::nullopt;
}

}  // namespace hosts
