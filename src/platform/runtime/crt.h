// Keyboard, PC speaker and millisecond delay.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

// True when a key is waiting. Finding none lets a millisecond pass (it never spins).
bool KEYPRESSED();
// Takes one code from the keyboard, waiting for a key when none is there. An extended key
// gives 0 first and its second code on the next call.
Chr READKEY();

// The PC speaker: a square wave of hz until NOSOUND.
void SOUND(std::uint16_t hz);
void NOSOUND();

// Waits ms milliseconds.
void DELAY(std::uint16_t ms);

namespace platform {

// Key codes as the keyboard gives them: a character's code is the character, and an
// extended key (an arrow, F1 ...) has one of its own.
// The code of an extended key: 0 in the low byte, its second code in the high byte.
constexpr std::uint16_t ext_key(std::uint8_t second) {
  return static_cast<std::uint16_t>(second << 8);
}
// The type-ahead buffer holds 15 keys, as the PC's does; a key beyond that is dropped.
constexpr int kTypeAhead = 15;
bool kbd_push(std::uint16_t key);
void kbd_clear();
int kbd_count();
// Drops every key the keyboard holds: the buffer, the second code of an extended key and
// the keys the host has taken in but not yet delivered. It does not test for a key, so a
// key script's next key stays where it is, to come when the program asks for a key.
void kbd_discard();

std::uint16_t speaker_hz();  // the tone the speaker sounds now, 0 when silent

}  // namespace platform
