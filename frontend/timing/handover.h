// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Frame handover and pacing between the machine and a display: the frame waiting to be shown,
// when the display may take it (each frame stays up at least one refresh), and how early a
// timed wait should end so that late wake-ups do not lengthen the game's delays. No locking:
// a threaded host guards the FrameSlot itself; the pacer and the wake estimate each belong
// to one thread.
#pragma once

#include <array>
#include <cstdint>

namespace frontend {

// One frame as the machine presents it: 320 x 200 colour indices and the 6-bit colour table.
struct Frame {
  std::array<uint8_t, 320 * 200> pixels{};
  std::array<uint8_t, 768> dac{};
};

// ---- The frame waiting for the display ----
// The machine puts a frame only while none is pending (a host makes Present wait until the
// one before is taken); the display takes it when its pacer says so.
class FrameSlot {
 public:
  bool Pending() const { return pending_; }
  void Put(const uint8_t* pixels, const uint8_t* dac);  // copies the frame; pending after
  void Take(Frame* shown);                              // moves it out; not pending after
  void Drop() { pending_ = false; }                     // the display went away

 private:
  Frame frame_;
  bool pending_ = false;
};

// ---- When the display may show the next frame (the display's thread) ----
class RefreshPacer {
 public:
  static constexpr uint64_t kDefaultRefreshNanos = 1000000000 / 60;

  void SetRefreshRate(int hertz);  // the display's rate; 0 or less keeps the last
  uint64_t RefreshNanos() const { return refreshNanos_; }
  void Drawn(uint64_t nowNanos) { lastDrawNanos_ = nowNanos; }  // a frame went up now
  // True once the frame on screen has had its refresh. A hidden display draws nothing, so
  // it may take frames at any time.
  bool MayTake(uint64_t nowNanos, bool hidden) const;
  // Milliseconds, rounded up, until MayTake holds for a shown display; at most `longestMs`.
  int WaitMs(uint64_t nowNanos, int longestMs) const;

 private:
  uint64_t lastDrawNanos_ = 0;
  uint64_t refreshNanos_ = kDefaultRefreshNanos;
};

// ---- How early a timed wait ends (the machine's thread) ----
// A timed wait wakes some 100 microseconds late on a busy or virtual machine, and every
// frame's delay would grow by that: the wait ends early by the lateness seen so far, and the
// rest, never more than kMaxFinishNanos, is yielded away.
class WakeEstimate {
 public:
  static constexpr uint64_t kMaxFinishNanos = 300000;

  // When to end the sleep before a wait due at `deadlineNanos`.
  uint64_t WakeAt(uint64_t deadlineNanos) const;
  // A sleep asked to end at WakeAt() ended `lateNanos` after it: the estimate moves 1/8 of
  // the way there (lateness beyond kMaxFinishNanos counts as that).
  void Woke(uint64_t lateNanos);
  uint64_t LateNanos() const { return lateNanos_; }  // the running average

 private:
  uint64_t lateNanos_ = 0;
};

}  // namespace frontend
