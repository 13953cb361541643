// The keys of the page and of the window as the keyboard codes the program reads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "hosts/web_keys.h"
#include "hosts/window_keys.h"
#include "platform/runtime/crt.h"

using platform::ext_key;

TEST(WebKeys, KeyTextsBecomeTheProgramsCodes) {
  struct Case {
    const char* key;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {"a", 'a'},
      {"Z", 'Z'},
      {"7", '7'},
      {" ", ' '},
      {"~", '~'},
      {"א", 0x80},  // Hebrew letters in code page 862, whatever the layout
      {"ך", 0x8A},
      {"ת", 0x9A},
      {"Enter", 13},
      {"Escape", 27},
      {"Backspace", 8},
      {"Tab", 9},
      {"ArrowUp", ext_key(72)},
      {"ArrowDown", ext_key(80)},
      {"ArrowLeft", ext_key(75)},
      {"ArrowRight", ext_key(77)},
      {"Home", ext_key(71)},
      {"End", ext_key(79)},
      {"PageUp", ext_key(73)},
      {"PageDown", ext_key(81)},
      {"Insert", ext_key(82)},
      {"Delete", ext_key(83)},
      {"F1", ext_key(59)},
      {"F10", ext_key(68)},
      // Keys the program never sees.
      {"F5", std::nullopt},  // the browser's: it reloads the page
      {"F11", std::nullopt},
      {"F0", std::nullopt},
      {"F01", std::nullopt},
      {"F", 'F'},
      {"Shift", std::nullopt},
      {"Dead", std::nullopt},
      {"Unidentified", std::nullopt},
      {"é", std::nullopt},
      {"€", std::nullopt},
      {"\x7f", std::nullopt},
      {"ab", std::nullopt},
      {"", std::nullopt},
      {"\xd7", std::nullopt},  // a broken UTF-8 sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(hosts::web_key_code(c.key), c.code) << "key '" << c.key << "'";
}

// The window looks a key up by SDL's own name of it: the names of the table must be SDL's.
TEST(WindowKeys, SdlNamesOfTheKeysGiveTheProgramsCodes) {
  constexpr bool kNumLockOn = true, kNumLockOff = false;
  struct Case {
    SDL_Keycode key;
    bool num_lock;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {SDLK_RETURN, kNumLockOn, 13},
      {SDLK_KP_ENTER, kNumLockOn, 13},  // with Num Lock on or off
      {SDLK_ESCAPE, kNumLockOn, 27},
      {SDLK_BACKSPACE, kNumLockOn, 8},
      {SDLK_TAB, kNumLockOn, 9},
      {SDLK_UP, kNumLockOn, ext_key(72)},
      {SDLK_DOWN, kNumLockOn, ext_key(80)},
      {SDLK_LEFT, kNumLockOn, ext_key(75)},
      {SDLK_RIGHT, kNumLockOn, ext_key(77)},
      {SDLK_HOME, kNumLockOn, ext_key(71)},
      {SDLK_END, kNumLockOn, ext_key(79)},
      {SDLK_PAGEUP, kNumLockOn, ext_key(73)},
      {SDLK_PAGEDOWN, kNumLockOn, ext_key(81)},
      {SDLK_INSERT, kNumLockOn, ext_key(82)},
      {SDLK_DELETE, kNumLockOn, ext_key(83)},
      {SDLK_F1, kNumLockOn, ext_key(59)},
      {SDLK_F10, kNumLockOn, ext_key(68)},
      {SDLK_F11, kNumLockOn, std::nullopt},
      {SDLK_SPACE, kNumLockOn, std::nullopt},  // typed as text
      {SDLK_a, kNumLockOn, std::nullopt},
      {SDLK_LSHIFT, kNumLockOn, std::nullopt},
      // The keypad with Num Lock off; with it on its digits are text, never named keys.
      {SDLK_KP_8, kNumLockOff, ext_key(72)},
      {SDLK_KP_2, kNumLockOff, ext_key(80)},
      {SDLK_KP_4, kNumLockOff, ext_key(75)},
      {SDLK_KP_6, kNumLockOff, ext_key(77)},
      {SDLK_KP_7, kNumLockOff, ext_key(71)},
      {SDLK_KP_1, kNumLockOff, ext_key(79)},
      {SDLK_KP_9, kNumLockOff, ext_key(73)},
      {SDLK_KP_3, kNumLockOff, ext_key(81)},
      {SDLK_KP_0, kNumLockOff, ext_key(82)},
      {SDLK_KP_PERIOD, kNumLockOff, ext_key(83)},
      {SDLK_KP_5, kNumLockOff, std::nullopt},
      {SDLK_KP_8, kNumLockOn, std::nullopt},
      {SDLK_KP_PERIOD, kNumLockOn, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hosts::window_key_code(SDL_GetKeyName(c.key), c.num_lock), c.code)
        << "SDL key '" << SDL_GetKeyName(c.key) << "'";
}
