// The voice-file reader on bytes from outside: the header check, then the block player run
// over the whole file as the voice driver plays it, for at most a minute of sound. Halfway
// through, a repeat loop is asked to end with its pass, and later at once, as the program's
// stop and break calls do.
#include <cstdint>
#include <vector>

#include "platform/soundkit/voc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::voc::Header h;
  platform::voc::read_header(data, size, h);

  constexpr int kRate = 44100, kChunk = 4096, kLimit = 60 * kRate;
  platform::voc::Player player;
  if (player.start(std::vector<std::uint8_t>(data, data + size), kRate) != 0) return 0;
  std::vector<std::int32_t> acc(kChunk);
  for (int made = 0; made < kLimit && !player.done(); made += kChunk) {
    if (made >= kLimit / 2 && made < kLimit / 2 + kChunk) player.break_loop(false);
    if (made >= kLimit * 3 / 4 && made < kLimit * 3 / 4 + kChunk) player.break_loop(true);
    if (player.render(acc.data(), kChunk) < kChunk) break;
  }
  return 0;
}
