// The keys the program knows by name: the code each gives the keyboard, and the names each
// source of keys gives it. One table serves the key scripts, the page and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class KeySource {
  kScript,  // a key script's token (Enter, Esc, PgUp, F1 ...)
  kPage,    // a web page's keydown `key` (Enter, Escape, ArrowUp ...; some browsers' older names)
  kWindow,  // SDL's name of a window's key (Return, Escape, Up ...)
  kKeypad,  // SDL's name of a keypad key that gives it with Num Lock off (Keypad 8 ...)
};

// The code of the key that source calls name: a control code (Enter, Esc, Tab, Backspace),
// or an extended key (0 and its second code). nullopt for a name it does not give any key
// the program knows (and for the empty name). Characters are not named: they come as text.
std::optional<std::uint16_t> named_key(KeySource source, std::string_view name);

// The code of the key that source calls name, or else of the one character that name is, as
// a keyboard types it (typed_key): how a key script's token and a page's `key` are read.
std::optional<std::uint16_t> key_code(KeySource source, std::string_view name);

}  // namespace platform
