// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Host time: monotonic and wall clocks in timer cycles.
#include "frontend/timing/clock.h"

#include <algorithm>

#include "frontend/system/clock.h"
#include "platform/machine.h"

namespace frontend {
namespace {
constexpr uint64_t kNanosPerSecond = 1000000000;
}

platform::Cycles NanosToCycles(uint64_t nanos) {
  // nanos = s x 10^9 + r; r x 1,193,182 stays below 1.2 x 10^15, far inside 64 bits.
  uint64_t seconds = nanos / kNanosPerSecond, rest = nanos % kNanosPerSecond;
  return seconds * platform::kTimerHz + rest * platform::kTimerHz / kNanosPerSecond;
}

uint64_t CyclesToNanos(platform::Cycles cycles) {
  uint64_t seconds = cycles / platform::kTimerHz, rest = cycles % platform::kTimerHz;
  // rest x 10^9 stays below 1.2 x 10^15; only the whole seconds can run past 64 bits.
  if (seconds > UINT64_MAX / kNanosPerSecond) return UINT64_MAX;
  return SaturatingAdd(seconds * kNanosPerSecond,
                       (rest * kNanosPerSecond + platform::kTimerHz - 1) / platform::kTimerHz);
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

uint64_t MonotonicNanos() { return system::MonotonicNanos(); }

uint32_t TicksSinceMidnight(uint64_t nanosIntoDay) {
  uint64_t ticks = NanosToCycles(nanosIntoDay) / platform::kCyclesPerTick;
  // A leap second or a clock step must not reach the wrap value.
  return ticks >= platform::kTicksPerDay ? platform::kTicksPerDay - 1 : uint32_t(ticks);
}

uint32_t LocalTimeOfDayTicks() {
  system::TimeOfDay now = system::LocalTimeOfDay();
  return TicksSinceMidnight(now.seconds * kNanosPerSecond + now.nanos);
}

void SleepUntilNanos(uint64_t monotonicNanos) { system::SleepUntil(monotonicNanos); }

std::chrono::steady_clock::time_point SteadyDeadline(uint64_t monotonicNanos) {
  // steady_clock counts the monotonic clock's nanoseconds in a signed 64-bit number
  // (system::MonotonicNanos is its clock on every system).
  using Steady = std::chrono::steady_clock;
  const uint64_t most = uint64_t(Steady::duration::max().count());
  return Steady::time_point(Steady::duration(int64_t(std::min(monotonicNanos, most))));
}

}  // namespace frontend
