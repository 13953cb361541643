// Timing on the real host: how close DELAY comes to its length, and what presenting a
// changed frame costs the program's thread and the window's. Run it in a real window (under Xvfb in
// CI):
//   build/bench/timing_bench [--scale N]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/run.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of this thread, in ms: what presenting costs the program, apart from waiting
// for the display server.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of the window's presenting thread so far, in ms (from /proc: 10 ms steps).
double presenter_cpu_ms() {
  namespace fs = std::filesystem;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "tutor-present") continue;
    std::ifstream stat(t.path() / "stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 0; i < 13 && rest >> field; ++i)
      if (i >= 11) ticks += std::stoll(field);  // utime and stime
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return 0;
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

  // Presenting: a small change (a text or a cursor) and a whole new screen. The program's
  // thread only hands the change over (its CPU and wall time); the window's own thread
  // ("tutor-present") scales it into the window surface and shows it (its CPU, from /proc).
  struct Figures {
    std::vector<double> wall, cpu;
    double presenter_ms = 0;
  };
  auto run = [](bool whole) {
    Figures f;
    const double p0 = presenter_cpu_ms();
    for (int i = 0; i < 120; ++i) {
      SETFILLSTYLE(SOLIDFILL, i % 16);
      if (whole)
        BAR(0, 0, 639, 479);
      else
        BAR(10, 10, 100, 40);
      const auto t0 = Clock::now();
      const double c0 = cpu_ms();
      plat::host().present();
      f.cpu.push_back(cpu_ms() - c0);
      f.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(40));  // shown meanwhile
    }
    f.presenter_ms = (presenter_cpu_ms() - p0) / 120;
    return f;
  };
  const Figures small = run(false), whole = run(true);
  std::printf(
      "handing a changed part of the frame (91 x 31) to the window: CPU %.3f ms at the "
      "median, %.3f ms at the 99th percentile (target: under 0.5 ms), wall %.3f ms at the "
      "median; drawing and showing it: %.2f ms of the window thread's CPU\n",
      percentile(small.cpu, 0.5), percentile(small.cpu, 0.99), percentile(small.wall, 0.5),
      small.presenter_ms);
  std::printf(
      "handing a whole new frame to the window: CPU %.3f ms at the median, %.3f ms at the "
      "99th percentile, wall %.3f ms at the median; drawing and showing it: %.2f ms of the "
      "window thread's CPU\n",
      percentile(whole.cpu, 0.5), percentile(whole.cpu, 0.99), percentile(whole.wall, 0.5),
      whole.presenter_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return plat::run(argc, argv, bench);
}
