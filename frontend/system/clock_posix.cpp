// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Clocks and sleeping on POSIX: clock_gettime, localtime_r, clock_nanosleep to an absolute time.
#include <cerrno>
#include <ctime>

#include "frontend/system/clock.h"

namespace frontend::system {
namespace {
constexpr uint64_t kNanosPerSecond = 1000000000;
}

uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * kNanosPerSecond + uint64_t(ts.tv_nsec);
}

TimeOfDay LocalTimeOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t now = ts.tv_sec;
  tm local{};
  localtime_r(&now, &local);
  return {uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec),
          uint64_t(ts.tv_nsec)};
}

void SleepUntil(uint64_t monotonicNanos) {
  timespec ts{};
  // time_t holds every second of 64-bit nanoseconds.
  ts.tv_sec = time_t(monotonicNanos / kNanosPerSecond);
  ts.tv_nsec = long(monotonicNanos % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace frontend::system
