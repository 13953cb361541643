// Praise and error feedback, and the picture files of the title wall.
#include <cstdio>

#include "common/common.h"
#include "data/globals.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "sound/sound.h"

void GOOD() {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  for (K = 1; K <= 14; ++K) {
    SETCOLOR(K);
    OUTTEXTXY(K + 10, K + 400, "הפי"_t);
    SOUND(static_cast<std::uint16_t>(4 * K + 200));
    DELAYF(20);
    NOSOUND();
    DELAYF(10);
  }
  --K;  // the loop variable keeps its last value, 14
  if (VOICE_PRESENT) VC("tov.voc"_t);
}

void BAD() {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  for (K = 1; K <= 7; ++K) {
    SETCOLOR(K);
    OUTTEXTXY(K, K + 395, "תועט"_t);
    SOUND(static_cast<std::uint16_t>(4 * K + 400));
    DELAYF(25);
    NOSOUND();
    DELAYF(50);
  }
  --K;  // 7
  if (VOICE_PRESENT) VC("taut.voc"_t);
}

void RDPIC() {
  common::State& own = common::state();
  own.FLNM = "pc"_t + CST(own.NMPC) + ".dat"_t;
  const std::uint16_t handle = platform::dos::open(own.FLNM);
  if (handle == 0) return;  // a missing picture leaves the buffer as it was
  own.SIZE = IMAGESIZE(65 * I + 1, 65 * J + 1, 65 * I + 64, 65 * J + 64);
  const std::uint32_t wanted = static_cast<std::uint32_t>(own.SIZE / 128) * 128;
  const std::int64_t have = platform::dos::size(handle);
  const std::uint32_t got = platform::dos::read(handle, own.VSRB, wanted);
  platform::dos::close(handle);
  if (got < wanted) {
    // The run time stops the program with its disk-read error: the display goes back to
    // text mode first, then one line says which file it was.
    RESTORECRTMODE();
    std::fprintf(stderr,
                 "tutor: the picture file %s holds %lld bytes, but %u are needed "
                 "(disk read error, exit code 100)\n",
                 own.FLNM.bytes().c_str(), static_cast<long long>(have), wanted);
    HALT(100);
  }
}
