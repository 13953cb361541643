// Timing on the real host: how close DELAY comes to its length, and what presenting a
// changed frame costs the program. Run it in a real window (under Xvfb in CI):
//   build/bench/timing_bench [--scale N]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "hosts/run.h"
#include "platform/seam/core.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/graphics/graph.h"
#include "platform/seam/host.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of this thread, in ms: what presenting costs the program, apart from waiting
// for the display server.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

int bench() {
  RANDOMIZE();
  std::vector<double> late;  // how much longer than asked each DELAY took, in ms
  for (int i = 0; i < 400; ++i) {
    const std::uint16_t ms = static_cast<std::uint16_t>(1 + RANDOM(40));
    if (i % 3 == 0) PUTPIXEL(RANDOM(640), RANDOM(480), RANDOM(16));  // frames to present too
    const auto t0 = Clock::now();
    DELAY(ms);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    late.push_back(took - ms);
  }
  std::printf(
      "DELAY, 400 waits of 1-40 ms: late by %.3f ms at the median, %.3f ms at the 99th "
      "percentile, %.3f ms at most (target: within 1 ms at the 99th percentile)\n",
      percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0));

  // Presenting: a small change (a text or a cursor) and a whole new screen, scaled into the
  // window surface and shown (the CPU it takes the program, and the wall time with the
  // display server's part).
  struct Figures {
    std::vector<double> wall, cpu;
  };
  auto run = [](bool whole) {
    Figures f;
    for (int i = 0; i < 120; ++i) {
      SETFILLSTYLE(SOLIDFILL, i % 16);
      if (whole)
        BAR(0, 0, 639, 479);
      else
        BAR(10, 10, 100, 40);
      const auto t0 = Clock::now();
      const double c0 = cpu_ms();
      platform::host().present();
      f.cpu.push_back(cpu_ms() - c0);
      f.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the next one is due then
    }
    return f;
  };
  const Figures small = run(false), whole = run(true);
  std::printf(
      "showing a changed part of the frame (91 x 31): CPU %.3f ms at the median, %.3f ms at "
      "the 99th percentile (target: under 0.5 ms), wall %.3f ms at the median\n",
      percentile(small.cpu, 0.5), percentile(small.cpu, 0.99), percentile(small.wall, 0.5));
  std::printf(
      "showing a whole new frame: CPU %.3f ms at the median, %.3f ms at the 99th percentile, "
      "wall %.3f ms at the median\n",
      percentile(whole.cpu, 0.5), percentile(whole.cpu, 0.99), percentile(whole.wall, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return hosts::run(argc, argv, bench);
}
