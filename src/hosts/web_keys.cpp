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
  std::size_t i = 0;
  const auto cp = utf8_next(key, i);
  if (!cp || i != key.size()) return std::nullopt;
  return typed_key(*cp);
}

}  // namespace hosts
