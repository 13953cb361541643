/*
 * Keeps one shared hint about the coming input: input_reads() fills it, input_taken() ends it, and
 * serial counts the changes for readers of current_input_hint().
 */
#include "platform/runtime/input_reads.h"

#include <algorithm>

namespace platform {

namespace {
input_hint hint;
}  // namespace

void input_reads(std::span<const std::uint16_t> keys, std::span<const touch_spot> spots, int dx,
                 int dy, escape esc) {
  // Shifted before the comparison, since the hint stores moved boxes: x0 10 with dx 5 is kept as
  // 15.
  std::vector<touch_spot> moved(spots.begin(), spots.end());
  for (touch_spot& s : moved) {
    s.x0 = static_cast<std::int16_t>(s.x0 + dx);
    s.x1 = static_cast<std::int16_t>(s.x1 + dx);
    s.y0 = static_cast<std::int16_t>(s.y0 + dy);
    s.y1 = static_cast<std::int16_t>(s.y1 + dy);
  }
  const auto same = [](const touch_spot& a, const touch_spot& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.key == b.key;
  };
  // Repeating a live hint leaves serial alone; after input_taken() the same call counts as a
  // change.
  if (hint.live && hint.esc == esc &&
      std::equal(keys.begin(), keys.end(), hint.keys.begin(), hint.keys.end()) &&
      std::equal(moved.begin(), moved.end(), hint.spots.begin(), hint.spots.end(), same))
    return;
  hint.keys.assign(keys.begin(), keys.end());
  hint.spots = std::move(moved);
  hint.esc = esc;
  hint.live = true;
  ++hint.serial;
}

void input_taken() {
  if (!hint.live) return;
  // The lists stay filled, so spots and esc mean something only while live is true.
  hint.live = false;
  ++hint.serial;
}

const input_hint& current_input_hint() {
  return hint;
}

}  // namespace platform
