// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/timing/clock.h"

#include <gtest/gtest.h>

namespace {

using frontend::CyclesToNanos;
using frontend::NanosToCycles;

TEST(Clock, WholeSecondsAreExactTimerCycles) {
  EXPECT_EQ(NanosToCycles(0), 0u);
  EXPECT_EQ(NanosToCycles(1000000000ull), 1193182u);
  // A year of running does not drift by a single cycle.
  uint64_t year = 365ull * 86400;
  EXPECT_EQ(NanosToCycles(year * 1000000000ull), year * 1193182u);
}

TEST(Clock, ConversionsAgreeWithWideArithmetic) {
  __extension__ typedef unsigned __int128 Wide;
  const uint64_t samples[] = {
      1, 837, 838, 999999999, 1000000001, 54925416ull, 123456789012345ull, 3155760000000000000ull};
  for (uint64_t ns : samples) {
    EXPECT_EQ(NanosToCycles(ns), uint64_t(Wide(ns) * 1193182 / 1000000000)) << ns;
    EXPECT_EQ(CyclesToNanos(ns % 4000000000000000ull),
              uint64_t((Wide(ns % 4000000000000000ull) * 1000000000 + 1193181) / 1193182))
        << ns;
  }
}

TEST(Clock, SleepTargetIsNeverBeforeTheCycle) {
  // Waking at CyclesToNanos(c) must read at least c again.
  for (uint64_t c : {1ull, 2ull, 65536ull, 196608ull, 1193181ull, 1193183ull, 987654321ull}) {
    EXPECT_GE(NanosToCycles(CyclesToNanos(c)), c);
    EXPECT_LT(NanosToCycles(CyclesToNanos(c) - 1), c);
  }
}

TEST(Clock, ConversionsSaturateAtTheLimits) {
  __extension__ typedef unsigned __int128 Wide;
  // The largest cycle count whose nanoseconds still fit, found from the wide formula.
  const uint64_t lastFitting = uint64_t((Wide(UINT64_MAX) * 1193182) / 1000000000);
  struct Case {
    uint64_t cycles;
    uint64_t nanos;
  } cases[] = {
      {lastFitting, uint64_t((Wide(lastFitting) * 1000000000 + 1193181) / 1193182)},
      {lastFitting + 1, UINT64_MAX},
      {uint64_t(INT64_MAX), UINT64_MAX},
      {uint64_t(INT64_MAX) + 1, UINT64_MAX},
      {UINT64_MAX - 1, UINT64_MAX},
      {UINT64_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(CyclesToNanos(c.cycles), c.nanos) << c.cycles;
  // Nanoseconds never overflow on the way to cycles: the whole range converts exactly.
  for (uint64_t ns : {uint64_t(INT64_MAX), uint64_t(INT64_MAX) + 1, UINT64_MAX - 1, UINT64_MAX})
    EXPECT_EQ(NanosToCycles(ns), uint64_t(Wide(ns) * 1193182 / 1000000000)) << ns;
}

TEST(Clock, SaturatingAddStopsAtTheTop) {
  struct Case {
    uint64_t a, b, sum;
  } cases[] = {
      {0, 0, 0},
      {1, 2, 3},
      {UINT64_MAX - 1, 1, UINT64_MAX},
      {UINT64_MAX - 1, 2, UINT64_MAX},
      {uint64_t(1) << 63, uint64_t(1) << 63, UINT64_MAX},
      {UINT64_MAX, UINT64_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frontend::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(frontend::SaturatingAdd(c.b, c.a), c.sum) << c.b << " + " << c.a;
  }
}

TEST(Clock, SteadyDeadlineHoldsFarTimesAtTheEnd) {
  using Steady = std::chrono::steady_clock;
  struct Case {
    uint64_t nanos;
    int64_t count;
  } cases[] = {
      {0, 0},
      {123456789, 123456789},
      {uint64_t(INT64_MAX), INT64_MAX},
      {uint64_t(INT64_MAX) + 1, INT64_MAX},
      {UINT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    Steady::time_point at = frontend::SteadyDeadline(c.nanos);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count(),
              c.count)
        << c.nanos;
  }
}

TEST(Clock, TicksSinceMidnight) {
  struct Case {
    uint64_t nanos;
    uint32_t ticks;
  } cases[] = {
      {0, 0},
      {54925000ull, 0},  // just before the first tick
      {54926000ull, 1},
      {3600ull * 1000000000ull, 65543},  // one hour: 3600 x 18.2065 = 65,543.5
      {86399999999999ull, 1573039},      // the last instant of the day
      {86400500000000ull, 1573039},      // a leap second does not reach the wrap
  };
  for (const Case& c : cases) EXPECT_EQ(frontend::TicksSinceMidnight(c.nanos), c.ticks) << c.nanos;
}

TEST(Clock, MonotonicDoesNotGoBack) {
  uint64_t a = frontend::MonotonicNanos();
  frontend::SleepUntilNanos(a + 2000000);
  uint64_t b = frontend::MonotonicNanos();
  EXPECT_GE(b, a + 2000000);
}

}  // namespace
