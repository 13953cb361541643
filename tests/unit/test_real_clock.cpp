// The real clock of the window and the page: a stretch without readings longer than a few
// seconds (a stopped process, a suspended machine) is left out as Alt+Pause's time is, so
// that the program's clock and sound stand still through it.
#include <gtest/gtest.h>

#include "hosts/real_clock.h"

TEST(RealClock, GapsAndPausesAreLeftOut) {
  hosts::RealClock c;
  // steady: the steady clock's reading; real: what the clock gives.
  const struct {
    const char* what;
    std::uint64_t steady, real;
  } reads[] = {
      {"start", 0, 0},
      {"a wait of 2.9 s is no gap", 2'900'000, 2'900'000},
      {"a stop of 60 s", 62'900'000, 2'900'000},
      {"on from there", 63'000'000, 3'000'000},
      {"a reading of the other thread taken just before", 62'950'000, 3'000'000},
  };
  for (const auto& r : reads) EXPECT_EQ(c.read(r.steady), r.real) << r.what;
  EXPECT_EQ(c.gaps().count, 1u);
  EXPECT_EQ(c.gaps().last_us, 60'000'000u);

  // Alt+Pause for ten seconds: no gap, the clock stands through it.
  c.pause(63'500'000);
  EXPECT_EQ(c.read(70'000'000), 3'500'000u);
  c.resume(73'500'000);
  EXPECT_EQ(c.read(73'600'000), 3'600'000u);
  EXPECT_EQ(c.gaps().count, 1u);
}
