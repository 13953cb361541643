// The event trace as a log of the program's clock: its times never go back, whichever
// thread writes and whatever the clock it reads does, and closing it while another thread
// still writes loses no line and touches no closed file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "quiet_host.h"

namespace {

// A host whose clock is whatever the test sets; the thread named "lagging" reads it a
// little behind, as a sound rendered on the mixer's clock may be.
class ClockHost final : public QuietHost {
 public:
  std::uint64_t now_us() override {
    const std::uint64_t t = clock.load();
    return lagging && t >= 1500 ? t - 1500 : t;
  }

  std::atomic<std::uint64_t> clock{0};
  static thread_local bool lagging;
};
thread_local bool ClockHost::lagging = false;

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tutor-trace-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    file_ = name;
    platform::set_host(&host_);
  }
  void TearDown() override {
    platform::trace_close();
    platform::set_host(nullptr);
    std::remove(file_.c_str());
  }
  std::vector<std::string> lines() {
    std::ifstream f(file_);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  static std::vector<std::uint64_t> times(const std::vector<std::string>& ls) {
    std::vector<std::uint64_t> out;
    for (const auto& l : ls) out.push_back(std::stoull(l.substr(0, l.find(' '))));
    return out;
  }

  ClockHost host_;
  std::string file_;
};

TEST_F(TraceTest, TimesNeverGoBack) {
  platform::trace_open(file_);
  const std::uint64_t clock_us[] = {5000, 5999, 3000, 4200, 7000, 6999, 8000};
  for (auto t : clock_us) {
    host_.clock = t;
    platform::trace("event %llu", static_cast<unsigned long long>(t));
  }
  platform::trace_close();
  const auto ls = lines();
  ASSERT_EQ(ls.size(), 7u);
  EXPECT_EQ(ls[2], "5 event 3000");  // the line's own text is kept, its time held at 5
  EXPECT_EQ(times(ls), (std::vector<std::uint64_t>{5, 5, 5, 5, 7, 7, 8}));
  // A new trace is a log of its own.
  host_.clock = 2000;
  platform::trace_open(file_);
  platform::trace("again");
  platform::trace_close();
  EXPECT_EQ(lines(), std::vector<std::string>{"2 again"});
}

// Two writers, one reading the clock 1.5 ms behind the other, as the audio callback's
// tones and the program's own events meet in the window's trace.
TEST_F(TraceTest, TwoThreadsWithClocksApart) {
  platform::trace_open(file_);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread audio([&] {
    ClockHost::lagging = true;
    for (int i = 0; !stop; ++i) {
      platform::trace("sound %d", i);
      written = i + 1;
    }
  });
  // The other thread writes from the start (on a busy machine it may be slow to begin).
  while (written == 0) std::this_thread::yield();
  for (int ms = 0; ms < 400; ++ms) {
    host_.clock = static_cast<std::uint64_t>(ms) * 1000;
    platform::trace("text %d", ms);
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  platform::trace_close();
  const auto ts = times(lines());
  ASSERT_GT(ts.size(), 400u);
  for (std::size_t i = 1; i < ts.size(); ++i)
    ASSERT_LE(ts[i - 1], ts[i]) << "line " << i + 1 << " goes back";
}

// The end of a run closes the trace while the audio callback may still write to it: the
// lines written before are all there and whole, the ones after are dropped.
TEST_F(TraceTest, ClosedWhileAnotherThreadWrites) {
  for (int round = 0; round < 20; ++round) {
    platform::trace_open(file_);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread audio([&] {
      for (int i = 0; !stop; ++i) {
        platform::trace("fm off %d 60", i);
        written = i + 1;
      }
    });
    while (written < 50) std::this_thread::yield();
    platform::trace_close();
    EXPECT_FALSE(platform::tracing());
    platform::trace_close();  // twice is harmless
    stop = true;
    audio.join();
    const auto ls = lines();
    ASSERT_GE(ls.size(), 50u);
    for (std::size_t i = 0; i < ls.size(); ++i)
      ASSERT_EQ(ls[i], "0 fm off " + std::to_string(i) + " 60") << "round " << round;
  }
}

}  // namespace
