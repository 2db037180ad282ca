// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The clock and the speaker: the BIOS tick count, calibrated delays and tones.
// Time is the host's timer cycles; a tick boundary falls every 65,536 cycles after PowerOn.
#include <cmath>

#include "platform/bios.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/machine.h"

namespace {

platform::Cycles powerOnTime = 0;  // host time at PowerOn, cycles
uint32_t startTicks = 0;           // the time of day at PowerOn, ticks since midnight

uint64_t ElapsedTicks() { return platform::internal::ElapsedCycles() / platform::kCyclesPerTick; }

// Host time of the tick boundary `ticks` ticks after PowerOn.
platform::Cycles TickBoundary(uint64_t ticks) {
  return powerOnTime + ticks * platform::kCyclesPerTick;
}

}  // namespace

namespace platform::internal {

void ResetClock() {
  Host& host = CurrentHost();
  powerOnTime = host.Now();
  startTicks = host.TimeOfDay() % kTicksPerDay;
}

Cycles ElapsedCycles() { return CurrentHost().Now() - powerOnTime; }

}  // namespace platform::internal

uint32_t BiosTicks() { return uint32_t((startTicks + ElapsedTicks()) % platform::kTicksPerDay); }

uint16_t MeasureSpeed() {
  // The count is fixed: a delay unit is 8 timer cycles whatever the processor, so 3 and 7
  // ticks' worth still fit Stall's 16 bits. The wait keeps the measurement's time on screen.
  platform::internal::WaitUntil(TickBoundary(ElapsedTicks() + 1));
  platform::internal::WaitUntil(TickBoundary(ElapsedTicks() + 1));
  return platform::kDelayUnitsPerTick;
}

void Stall(uint16_t count) {
  if (count == 0) return;
  platform::internal::WaitUntil(platform::CurrentHost().Now() +
                                count * platform::kCyclesPerDelayUnit);
}

void Tone(int frequency, int ticks) {
  if (frequency <= 0 || ticks <= 0) return;
  long divisor = std::lround(double(platform::kTimerHz) / frequency);
  if (divisor < 1) divisor = 1;
  if (divisor > 65536) divisor = 65536;
  platform::Host& host = platform::CurrentHost();
  host.Speaker(uint32_t(divisor));
  // Until the count has moved on `ticks` times: the first tick may come at once.
  platform::internal::WaitUntil(TickBoundary(ElapsedTicks() + uint64_t(ticks)));
  host.Speaker(0);
}
