// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Frame handover and pacing.
#include "frontend/timing/handover.h"

#include <algorithm>
#include <cstring>

namespace frontend {

void FrameSlot::Put(const uint8_t* pixels, const uint8_t* dac) {
  std::memcpy(frame_.pixels.data(), pixels, frame_.pixels.size());
  std::memcpy(frame_.dac.data(), dac, frame_.dac.size());
  pending_ = true;
}

void FrameSlot::Take(Frame* shown) {
  *shown = frame_;
  pending_ = false;
}

void RefreshPacer::SetRefreshRate(int hertz) {
  if (hertz > 0) refreshNanos_ = 1000000000ull / unsigned(hertz);
}

bool RefreshPacer::MayTake(uint64_t nowNanos, bool hidden) const {
  return hidden || nowNanos >= lastDrawNanos_ + refreshNanos_;
}

int RefreshPacer::WaitMs(uint64_t nowNanos, int longestMs) const {
  uint64_t due = lastDrawNanos_ + refreshNanos_;
  if (nowNanos >= due) return 0;
  // Rounding up keeps the wait from ending before the refresh: 1,200,000 ns left gives 2 ms, not
  // 1. The cap applies in 64 bits, before narrowing to int.
  return int(std::min<uint64_t>(uint64_t(longestMs), (due - nowNanos + 999999) / 1000000));
}

uint64_t WakeEstimate::WakeAt(uint64_t deadlineNanos) const {
  // A margin over the average: 100,000 ns late gives 100,000 + 25,000 + 10,000 = 135,000 ns early.
  uint64_t finish = std::min(lateNanos_ + lateNanos_ / 4 + 10000, kMaxFinishNanos);
  // Held at 0 for a deadline smaller than the margin, where the unsigned subtraction would wrap.
  return deadlineNanos - std::min(finish, deadlineNanos);
}

void WakeEstimate::Woke(uint64_t lateNanos) {
  // From 0, one wake 80,000 ns late gives 10,000.
  lateNanos_ = (lateNanos_ * 7 + std::min(lateNanos, kMaxFinishNanos)) / 8;
}

}  // namespace frontend
