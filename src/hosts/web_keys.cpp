/*
 * Translates between a web page's key names and the program's key codes in both directions, and
 * lists the names, all from one table. Several names may share a code, so row order matters: the
 * way back from a code takes the first match, which is why today's name stands above its older
 * ones.
 */
#include "hosts/web_keys.h"

#include <string>

#include "platform/runtime/crt.h"
#include "platform/runtime/keys.h"

namespace hosts {

namespace {

using platform::ext_key;
using platform::KeyName;

// A keydown's `key` names, today's and some browsers' older ones (Esc, Up, Del ...). F5 is
// not among them: it reloads the page. Space comes as the text " ".
constexpr KeyName kPageKeys[] = {
    {13, "Enter"},
    {27, "Escape"},
    {27, "Esc"},
    {8, "Backspace"},
    {9, "Tab"},
    {ext_key(72), "ArrowUp"},
    {ext_key(80), "ArrowDown"},
    {ext_key(75), "ArrowLeft"},
    {ext_key(77), "ArrowRight"},
    {ext_key(72), "Up"},
    {ext_key(80), "Down"},
    {ext_key(75), "Left"},
    {ext_key(77), "Right"},
    {ext_key(71), "Home"},
    {ext_key(79), "End"},
    {ext_key(73), "PageUp"},
    {ext_key(81), "PageDown"},
    {ext_key(82), "Insert"},
    {ext_key(83), "Delete"},
    {ext_key(83), "Del"},
    {ext_key(59), "F1"},
    {ext_key(60), "F2"},
    {ext_key(61), "F3"},
    {ext_key(62), "F4"},
    {ext_key(64), "F6"},
    {ext_key(65), "F7"},
    {ext_key(66), "F8"},
    {ext_key(67), "F9"},
    {ext_key(68), "F10"},
};

}  // namespace

std::optional<std::uint16_t> web_key_code(std::string_view key) {
  return platform::key_code(kPageKeys, key);
}

std::string web_key_text(std::uint16_t code) {
  // Code 27 gives "Escape", never "Esc", as the search stops at the first row.
  for (const auto& k : kPageKeys)
    if (k.code == code) return std::string(k.name);
  // Printable ASCII, space to tilde, is the same single byte in UTF-8: 0x41 gives "A".
  if (code >= 0x20 && code <= 0x7E) return std::string(1, static_cast<char>(code));
  return {};
}

const char* web_named_keys() {
  // Built once, on the first call; being static, it keeps the returned pointer valid after the
  // return.
  static const std::string names = [] {
    std::string s;
    // The space goes before each name but the first: "Enter Escape Esc ...".
    for (const auto& k : kPageKeys) (s += s.empty() ? "" : " ") += k.name;
    return s;
  }();
  return names.c_str();
}

}  // namespace hosts
