// What the input about to be read acts on, for a host that shows keys on the screen: the keys
// beyond the ones every input may take, the boxes of the frame where the screen drew a key to
// tap, and whether Esc there ends the program. It changes nothing the program does; the
// headless run never looks at it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A box of the frame (both corners inside) that a tap turns into a key.
struct touch_spot {
  std::int16_t x0, y0, x1, y1;
  std::uint16_t key;  // the key code, as the keyboard gives it
};

// What Esc does at an input: leaves the screen, or ends the program (a page then asks first).
enum class escape { leaves, ends_program };

// Says which keys the coming input acts on, and where the screen drew keys to tap.
// The keys are those beyond the digits, Enter, Esc and Backspace (character codes, ext_key()
// for arrows); the spots are moved by (dx, dy). The keys hold until the next call; the spots
// and esc until READKEY takes a key.
void input_reads(std::span<const std::uint16_t> keys = {}, std::span<const touch_spot> spots = {},
                 int dx = 0, int dy = 0, escape esc = escape::leaves);

// The keyboard has handed a key to the program: the spots and esc of the last call are over.
void input_taken();

// What the chapters said last; serial grows with every change.
struct input_hint {
  std::vector<std::uint16_t> keys;
  std::vector<touch_spot> spots;
  escape esc = escape::leaves;
  bool live = false;  // from input_reads() until input_taken()
  unsigned serial = 0;
};
const input_hint& current_input_hint();

}  // namespace platform
