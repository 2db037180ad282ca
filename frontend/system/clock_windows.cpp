// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Clocks and sleeping on Windows: steady_clock (QueryPerformanceCounter), the precise system
// time in local time, and a high-resolution waitable timer slept on until the time has come.
#include <windows.h>

#include <chrono>

#include "frontend/system/clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace frontend::system {
namespace {

// This thread's timer: a high-resolution one where Windows has them (10 1803 on), else the
// ordinary kind, which may wake up to a scheduler tick late but never early.
HANDLE ThreadTimer() {
  struct Timer {
    HANDLE handle = nullptr;
    Timer() {
      handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
      if (handle == nullptr) handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    ~Timer() {
      if (handle != nullptr) CloseHandle(handle);
    }
  };
  thread_local Timer timer;
  return timer.handle;
}

}  // namespace

uint64_t MonotonicNanos() {
  // steady_clock is the clock SteadyDeadline's time points count on.
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

TimeOfDay LocalTimeOfDay() {
  FILETIME utc, local;
  GetSystemTimePreciseAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  // 100-nanosecond steps since 1601, which began at a midnight.
  uint64_t steps = (uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  return {(steps / 10000000) % 86400, (steps % 10000000) * 100};
}

void SleepUntil(uint64_t monotonicNanos) {
  // Early wakes (a timer's rounding, an alert) sleep again for what is left.
  for (uint64_t now = MonotonicNanos(); now < monotonicNanos; now = MonotonicNanos()) {
    uint64_t left = monotonicNanos - now;
    HANDLE timer = ThreadTimer();
    LARGE_INTEGER due;
    // Negative: relative, in 100-nanosecond steps, rounded up.
    due.QuadPart =
        -int64_t(left > (uint64_t(1) << 62) ? (uint64_t(1) << 62) / 100 : (left + 99) / 100);
    if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(DWORD(left / 1000000 + 1));
      continue;
    }
    WaitForSingleObject(timer, INFINITE);
  }
}

}  // namespace frontend::system
