/*
 * Turns steady readings into run time by subtracting held_us_, the sum of pauses and gaps, under
 * one mutex.
 */
#include "hosts/real_clock.h"

namespace hosts {

std::uint64_t RealClock::read(std::uint64_t steady_us) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (paused_) return paused_at_ - held_us_;
  if (steady_us < last_) steady_us = last_;  // two threads: a reading taken just before
  if (steady_us - last_ > kGapUs) {
    const std::uint64_t gap = steady_us - last_;
    // Readings at 10 s and 15 s add 5 s here, so both return the same time.
    held_us_ += gap;
    ++gaps_.count;
    gaps_.last_us = gap;
  }
  last_ = steady_us;
  return steady_us - held_us_;
}

void RealClock::pause(std::uint64_t steady_us) {
  // Called before locking, as the mutex is not recursive; it brings last_ up to date.
  read(steady_us);
  const std::lock_guard<std::mutex> hold(mutex_);
  paused_ = true;
  paused_at_ = last_;
}

void RealClock::resume(std::uint64_t steady_us) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!paused_) return;
  paused_ = false;
  if (steady_us > paused_at_) held_us_ += steady_us - paused_at_;
  // Moved past the pause, or the next read could count it again as a gap.
  last_ = steady_us > last_ ? steady_us : last_;
}

bool RealClock::paused() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return paused_;
}

RealClock::Gaps RealClock::gaps() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return gaps_;
}

}  // namespace hosts
