// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/timing/handover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using frontend::Frame;
using frontend::FrameSlot;
using frontend::RefreshPacer;
using frontend::WakeEstimate;

constexpr uint64_t kMs = 1000000;

TEST(Handover, TheSlotKeepsACopyUntilTaken) {
  std::vector<uint8_t> pixels(320 * 200, 7), dac(768, 63);
  FrameSlot slot;
  EXPECT_FALSE(slot.Pending());
  slot.Put(pixels.data(), dac.data());
  EXPECT_TRUE(slot.Pending());
  pixels[100] = 9;  // the machine draws on once it has presented
  dac[5] = 1;
  Frame shown;
  slot.Take(&shown);
  EXPECT_FALSE(slot.Pending());
  EXPECT_EQ(shown.pixels[100], 7);
  EXPECT_EQ(shown.pixels[63999], 7);
  EXPECT_EQ(shown.dac[5], 63);

  slot.Put(pixels.data(), dac.data());
  slot.Drop();
  EXPECT_FALSE(slot.Pending()) << "a closed window drops the frame waiting for it";
}

TEST(Handover, EachFrameStaysUpOneRefresh) {
  RefreshPacer pacer;
  EXPECT_EQ(pacer.RefreshNanos(), 1000000000u / 60);
  pacer.SetRefreshRate(0);  // unknown: the rate stays
  EXPECT_EQ(pacer.RefreshNanos(), 1000000000u / 60);
  pacer.SetRefreshRate(100);
  ASSERT_EQ(pacer.RefreshNanos(), 10 * kMs);
  pacer.Drawn(1000 * kMs);
  struct Case {
    uint64_t now;
    bool hidden, mayTake;
    int waitMs;  // at most 50
  } cases[] = {
      {1000 * kMs, false, false, 10},
      {1000 * kMs + 1, false, false, 10},  // rounded up: never wakes before its time
      {1009 * kMs + 1, false, false, 1},
      {1010 * kMs, false, true, 0},
      {1500 * kMs, false, true, 0},
      {1000 * kMs, true, true, 10},  // nothing is drawn while hidden
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pacer.MayTake(c.now, c.hidden), c.mayTake) << c.now << " " << c.hidden;
    EXPECT_EQ(pacer.WaitMs(c.now, 50), c.waitMs) << c.now;
  }
  pacer.SetRefreshRate(1);  // a second: the wait is capped by the caller's own limit
  EXPECT_EQ(pacer.WaitMs(1000 * kMs, 50), 50);
  EXPECT_EQ(pacer.WaitMs(1000 * kMs, 0), 0);
}

TEST(Handover, WaitsEndEarlyByTheLatenessSeen) {
  WakeEstimate estimate;
  uint64_t deadline = 5000 * kMs;
  EXPECT_EQ(estimate.WakeAt(deadline), deadline - 10000) << "10 us to spare before any is seen";
  estimate.Woke(100000);
  EXPECT_EQ(estimate.LateNanos(), 12500u);
  EXPECT_EQ(estimate.WakeAt(deadline), deadline - (12500 + 3125 + 10000));
  // Steady lateness is learnt; the margin never passes the most a wait may yield.
  for (int i = 0; i < 200; ++i) estimate.Woke(100000);
  EXPECT_NEAR(double(estimate.LateNanos()), 100000, 8);
  for (int i = 0; i < 200; ++i) estimate.Woke(50 * kMs);  // a stall counts as the limit
  EXPECT_LE(estimate.LateNanos(), WakeEstimate::kMaxFinishNanos);
  EXPECT_EQ(estimate.WakeAt(deadline), deadline - WakeEstimate::kMaxFinishNanos);
  EXPECT_EQ(estimate.WakeAt(1000), 0u) << "a deadline nearer than the margin: no sleep at all";
}

}  // namespace
