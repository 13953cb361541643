#include "platform/runtime/keys.h"

#include <array>

#include "platform/runtime/crt.h"
#include "platform/seam/text.h"

namespace platform {

namespace {

struct NamedKey {
  std::uint16_t code;
  std::string_view script;
  std::array<std::string_view, 2> page;    // today's name, and an older one
  std::array<std::string_view, 2> window;  // the main key's name, and another key's
  std::string_view keypad;
};

constexpr std::uint16_t ext(std::uint8_t second) {
  return ext_key(second);
}

// clang-format off
constexpr NamedKey kKeys[] = {
    // code     script   page                     window                      keypad
    {13,        "Enter", {"Enter"},               {"Return", "Keypad Enter"}, ""},
    {27,        "Esc",   {"Escape", "Esc"},       {"Escape"},                 ""},
    {9,         "Tab",   {"Tab"},                 {"Tab"},                    ""},
    {8,         "Bksp",  {"Backspace"},           {"Backspace"},              ""},
    {32,        "Space", {},                      {},                         ""},  // text elsewhere
    {ext(72),   "Up",    {"ArrowUp", "Up"},       {"Up"},                     "Keypad 8"},
    {ext(80),   "Down",  {"ArrowDown", "Down"},   {"Down"},                   "Keypad 2"},
    {ext(75),   "Left",  {"ArrowLeft", "Left"},   {"Left"},                   "Keypad 4"},
    {ext(77),   "Right", {"ArrowRight", "Right"}, {"Right"},                  "Keypad 6"},
    {ext(71),   "Home",  {"Home"},                {"Home"},                   "Keypad 7"},
    {ext(79),   "End",   {"End"},                 {"End"},                    "Keypad 1"},
    {ext(73),   "PgUp",  {"PageUp"},              {"PageUp"},                 "Keypad 9"},
    {ext(81),   "PgDn",  {"PageDown"},            {"PageDown"},               "Keypad 3"},
    {ext(82),   "Ins",   {"Insert"},              {"Insert"},                 "Keypad 0"},
    {ext(83),   "Del",   {"Delete", "Del"},       {"Delete"},                 "Keypad ."},
    {ext(59),   "F1",    {"F1"},                  {"F1"},                     ""},
    {ext(60),   "F2",    {"F2"},                  {"F2"},                     ""},
    {ext(61),   "F3",    {"F3"},                  {"F3"},                     ""},
    {ext(62),   "F4",    {"F4"},                  {"F4"},                     ""},
    {ext(63),   "F5",    {"F5"},                  {"F5"},                     ""},
    {ext(64),   "F6",    {"F6"},                  {"F6"},                     ""},
    {ext(65),   "F7",    {"F7"},                  {"F7"},                     ""},
    {ext(66),   "F8",    {"F8"},                  {"F8"},                     ""},
    {ext(67),   "F9",    {"F9"},                  {"F9"},                     ""},
    {ext(68),   "F10",   {"F10"},                 {"F10"},                    ""},
};
// clang-format on

bool gives(const NamedKey& k, KeySource source, std::string_view name) {
  switch (source) {
    case KeySource::kScript:
      return k.script == name;
    case KeySource::kPage:
      return k.page[0] == name || k.page[1] == name;
    case KeySource::kWindow:
      return k.window[0] == name || k.window[1] == name;
    case KeySource::kKeypad:
      return k.keypad == name;
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> named_key(KeySource source, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const auto& k : kKeys)
    if (gives(k, source, name)) return k.code;
  return std::nullopt;
}

std::optional<std::uint16_t> key_code(KeySource source, std::string_view name) {
  if (auto code = named_key(source, name)) return code;
  std::size_t i = 0;
  const auto cp = utf8_next(name, i);
  if (!cp || i != name.size()) return std::nullopt;
  return typed_key(*cp);
}

}  // namespace platform
