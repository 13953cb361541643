// The real clock of the hosts that run as real time passes (the window and the page): the
// steady clock's time since start, less the time the run stood still. It stands still while
// paused (Alt+Pause), and also through a gap: when two readings lie more than kGapUs apart
// the process was stopped (SIGSTOP, a debugger) or the machine suspended, and that time is
// taken as a pause, so that the program's clock and its sound stand still through it instead
// of making it all up in one burst. The hosts read it at every wait (a tenth of a second
// apart at most) and the window's audio thread at every block; both may read it at once.
#pragma once

#include <cstdint>
#include <mutex>

namespace hosts {

class RealClock {
 public:
  // Readings further apart than this are a gap.
  static constexpr std::uint64_t kGapUs = 3'000'000;

  // The real clock at steady_us, the steady clock's time since start (never going back).
  std::uint64_t read(std::uint64_t steady_us);
  // Alt+Pause: the clock stands at the pause's beginning until it ends.
  void pause(std::uint64_t steady_us);
  void resume(std::uint64_t steady_us);
  bool paused() const;

  // The gaps taken as pauses so far, and the last one's length.
  struct Gaps {
    std::uint64_t count = 0;
    std::uint64_t last_us = 0;
  };
  Gaps gaps() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t last_ = 0;     // the latest steady reading
  std::uint64_t held_us_ = 0;  // the time paused or in gaps, left out
  bool paused_ = false;
  std::uint64_t paused_at_ = 0;  // the steady reading at the pause's beginning
  Gaps gaps_;
};

}  // namespace hosts
