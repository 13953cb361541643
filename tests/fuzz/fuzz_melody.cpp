// The melody loader on bytes from outside: INIT_MELODY takes them as a serialised melody,
// and the timer tick then plays it for a few thousand ticks, once on the FM synthesiser and
// once on the PC speaker.
#include <cstdint>

#include "sound/umusic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const bool fm : {true, false}) {
    sound::music_state().FM_PRESENT = fm;
    sound::music_state().SOUND_ON = true;
    sound::music_state().MELODY_ON = false;
    if (!INIT_MELODY(data, size)) continue;
    for (int tick = 0; tick < 3000; ++tick) MY_TIMER();
    NO_MUSIC();
  }
  return 0;
}
