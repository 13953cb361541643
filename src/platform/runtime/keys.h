// The keys the program knows by name: the code each gives the keyboard. Every source of keys
// has its own names for them in a table of its own: the key scripts' here, the window's and
// the page's with their hosts (src/hosts).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// One name a source of keys gives one key the program knows.
struct KeyName {
  std::uint16_t code;     // a control code (Enter, Esc, Tab, Backspace) or an extended key
  std::string_view name;  // the source's name of it
};

// The key scripts' names: Enter, Esc, Tab, Bksp, Space, the arrows, Home, End, PgUp, PgDn,
// Ins, Del, F1 ... F10.
std::span<const KeyName> script_keys();

// The code of the key that names calls name; nullopt for a name it does not give any key
// (and for the empty name). Characters are not named: they come as text.
std::optional<std::uint16_t> named_key(std::span<const KeyName> names, std::string_view name);

// The code of the key that names calls name, or else of the one character that name is, as
// a keyboard types it (typed_key): how a key script's token and a page's `key` are read.
std::optional<std::uint16_t> key_code(std::span<const KeyName> names, std::string_view name);

}  // namespace platform
