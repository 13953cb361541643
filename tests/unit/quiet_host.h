// A host that does nothing: the base of the tests' own hosts, which override what they
// look at.
#pragma once

#include <cstdint>

#include "platform/seam/host.h"

class QuietHost : public platform::Host {
 public:
  void start() override {}
  void shutdown() override {}
  std::uint64_t now_us() override { return 0; }
  void sleep_until(std::uint64_t) override {}
  void wait_input() override {}
  void pump() override {}
  void present() override {}
  void lock_audio() override {}
  void unlock_audio() override {}
  bool headless() const override { return true; }
  bool has_audio() const override { return false; }
};
