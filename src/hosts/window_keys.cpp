#include "hosts/window_keys.h"

#include "platform/runtime/crt.h"
#include "platform/runtime/keys.h"

namespace hosts {

namespace {

using platform::ext_key;
using platform::KeyName;

// SDL's names of the keys (SDL_GetKeyName); the keypad's Enter is Enter whatever Num Lock.
constexpr KeyName kWindowKeys[] = {
    {13, "Return"},
    {13, "Keypad Enter"},
    {27, "Escape"},
    {9, "Tab"},
    {8, "Backspace"},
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
    {ext_key(59), "F1"},
    {ext_key(60), "F2"},
    {ext_key(61), "F3"},
    {ext_key(62), "F4"},
    {ext_key(63), "F5"},
    {ext_key(64), "F6"},
    {ext_key(65), "F7"},
    {ext_key(66), "F8"},
    {ext_key(67), "F9"},
    {ext_key(68), "F10"},
};

// The keypad's keys that give an arrow or an editing key with Num Lock off.
constexpr KeyName kKeypadKeys[] = {
    {ext_key(72), "Keypad 8"}, {ext_key(80), "Keypad 2"}, {ext_key(75), "Keypad 4"},
    {ext_key(77), "Keypad 6"}, {ext_key(71), "Keypad 7"}, {ext_key(79), "Keypad 1"},
    {ext_key(73), "Keypad 9"}, {ext_key(81), "Keypad 3"}, {ext_key(82), "Keypad 0"},
    {ext_key(83), "Keypad ."},
};

}  // namespace

std::optional<std::uint16_t> window_key_code(std::string_view sdl_name, bool num_lock) {
  if (auto code = platform::named_key(kWindowKeys, sdl_name)) return code;
  if (!num_lock) return platform::named_key(kKeypadKeys, sdl_name);
  return std::nullopt;
}

}  // namespace hosts
