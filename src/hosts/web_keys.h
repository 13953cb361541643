// The keys of a web page as the program's keyboard sees them. The page hands over the
// `key` text of each keydown (any layout, so Hebrew letters arrive as letters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts {

// The key code for a keydown's `key` value: a printable character as itself, a Hebrew
// letter in code page 862, Enter/Esc/Backspace/Tab as their control codes, and the arrows,
// the editing keys and F1-F10 but F5 as extended keys (0 and the second code). nullopt for
// keys the program never gets (Shift, Dead, F5, F11, characters outside its set …).
std::optional<std::uint16_t> web_key_code(std::string_view key);

// The page's `key` text for a key code: the first name of the table, or the character
// itself; empty for a code the page has no key for.
std::string web_key_text(std::uint16_t code);

// The page's names of the keys the program takes, separated by spaces: the page keeps the
// browser's own use of every other named key (F5 reloads the page).
const char* web_named_keys();

}  // namespace hosts
