// The audio callback's cost while the title melody plays on four FM voices: the mixer is
// rendered in the real host's callback buffers (512 frames) for 60 s of sound, and the
// processor time it takes is set against the time the sound lasts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "hosts/hosts.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "platform/audio/mixer.h"
#include "sound/sound.h"
#include "sound/umusic.h"

int main() {
  platform::Options& o = platform::options();
  o.headless = true;
  auto host = hosts::make_headless_host(o);
  platform::mixer::reset();
  platform::set_host(host.get());
  sound::kit_init();
  INIT_MUSIC();
  MANGIN3();
  if (!sound::music_state().FM_PRESENT) {
    std::puts("no FM synthesiser");
    return 1;
  }
  constexpr int kFrames = 512;  // the real host's callback buffer
  constexpr int kCalls = 60 * platform::kMixRate / kFrames;
  std::vector<std::int16_t> buf(kFrames);
  double worst = 0;
  std::timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (int i = 0; i < kCalls; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    platform::mixer::render(buf.data(), kFrames);
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    worst = std::max(worst, d.count());
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  const double cpu = static_cast<double>(b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9;
  const double audio = static_cast<double>(kCalls) * kFrames / platform::kMixRate;
  const double buffer_ms = 1000.0 * kFrames / platform::kMixRate;
  std::printf(
      "four-voice melody: %.1f s of sound in %.3f s of processor time: %.2f%% of one core\n", audio,
      cpu, 100 * cpu / audio);
  std::printf("callback buffer: %d frames (%.1f ms of output latency); slowest callback %.3f ms\n",
              kFrames, buffer_ms, worst * 1000);
  platform::set_host(nullptr);
  return 0;
}
