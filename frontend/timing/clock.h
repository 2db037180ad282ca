// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Host time: nanoseconds of the monotonic clock and the wall clock turned into timer cycles
// (1,193,182 a second) exactly, with no drift over any run length a machine can reach.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/host.h"

namespace frontend {

// ---- Conversions (exact: split into whole seconds and the rest, no 128-bit arithmetic) ----
// A time past what 64 bits hold stands at UINT64_MAX: a deadline that far off is never, not
// a wrap to the past.
platform::Cycles NanosToCycles(uint64_t nanos);   // floor(nanos x 1,193,182 / 10^9)
uint64_t CyclesToNanos(platform::Cycles cycles);  // ceil(cycles x 10^9 / 1,193,182): never early
uint64_t SaturatingAdd(uint64_t a, uint64_t b);   // a + b, or UINT64_MAX past it

// ---- Clocks ----
uint64_t MonotonicNanos();  // the system's monotonic clock (system/clock.h), nanoseconds
// BIOS ticks since local midnight for `nanosIntoDay`, the time since midnight in nanoseconds:
// 0 to 1,573,039.
uint32_t TicksSinceMidnight(uint64_t nanosIntoDay);
uint32_t LocalTimeOfDayTicks();  // the same for the local time now

// ---- Precise sleeping ----
void SleepUntilNanos(uint64_t monotonicNanos);  // to an absolute time, never waking early
// The same time as a steady_clock deadline, held at its largest for a time beyond it.
std::chrono::steady_clock::time_point SteadyDeadline(uint64_t monotonicNanos);

}  // namespace frontend
