// The keys of the window as the program's keyboard sees them: SDL's names of the keys the
// program knows by name. Characters come as text (SDL_TEXTINPUT), not by these names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

// The key code for SDL's name of a pressed key (SDL_GetKeyName): Enter, Esc, Tab,
// Backspace as their control codes, the arrows, the editing keys and F1-F10 as extended
// keys. With Num Lock off the keypad gives the arrow and editing keys too; with it on its
// digits and its point type themselves as text. nullopt for any other key.
std::optional<std::uint16_t> window_key_code(std::string_view sdl_name, bool num_lock);

}  // namespace hosts
