// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The operating system's clocks and sleeping: the monotonic clock (steady_clock's own), the
// local time of day, and a sleep to an absolute time that never ends early.
#pragma once

#include <cstdint>

namespace frontend::system {

// ---- Clocks ----
uint64_t MonotonicNanos();  // CLOCK_MONOTONIC (QueryPerformanceCounter on Windows), nanoseconds
struct TimeOfDay {
  uint64_t seconds = 0;  // since local midnight, 0 to 86,399 (86,400 in a leap second)
  uint64_t nanos = 0;    // into that second
};
TimeOfDay LocalTimeOfDay();  // the local time now

// ---- Sleeping ----
// Returns once MonotonicNanos() has reached `monotonicNanos` (at once for a time passed),
// interruptions and early wakes slept through.
void SleepUntil(uint64_t monotonicNanos);

}  // namespace frontend::system
