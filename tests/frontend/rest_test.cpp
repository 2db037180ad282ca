// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/speaker/rest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kTimer = 1193182;
constexpr double kTick = 65536;
// The desktop's device rests after two seconds' quiet, the page's audio after half a second.
constexpr double kRests[] = {2.0, 0.5};

// A device rendering the speaker in 10 ms buffers, each at the time its last sample stands
// for, telling its rest of each.
struct Device {
  explicit Device(double restSeconds) : rest(restSeconds) {}
  frontend::SpeakerSynth synth{kRate};
  frontend::SoundRest rest;
  double at = 0;                  // the cycle the next buffer starts at
  std::vector<double> fellQuiet;  // when a buffer found the speaker just fallen quiet
  void Buffers(size_t n) {
    std::vector<float> b(480);
    for (size_t k = 0; k < n; ++k) {
      synth.Render(b.data(), b.size(), at);
      at += double(b.size()) * synth.CyclesPerSample();
      if (rest.Rendered(platform::Cycles(at), synth)) fellQuiet.push_back(at);
    }
  }
  // The speaker on from `on` (not before the next buffer) for three clock ticks.
  void Give(double on) {
    synth.Change(platform::Cycles(on), 184);
    synth.Change(platform::Cycles(on + 3 * kTick), 0);
  }
  // Rendered until a buffer finds the speaker just fallen quiet, for at most ten seconds.
  void HearOut() {
    for (size_t quiet = fellQuiet.size(), k = 0; fellQuiet.size() == quiet && k < 1000; ++k)
      Buffers(1);
  }
  std::optional<double> Left(double now) const {
    return rest.SecondsLeft(platform::Cycles(now), synth);
  }
  bool Due(double now) const { return rest.Due(platform::Cycles(now), synth); }
};

std::string Name(double restSeconds) {
  return "resting after " + std::to_string(restSeconds) + " s";
}

// No rest while a tone sounds or before any buffer has found the speaker quiet; once one has,
// after its last tone faded out, the rest comes due the set time later and not a cycle
// before, whatever quiet buffers follow; a time before that buffer leaves it the whole time.
TEST(SoundRest, DueAfterTheQuietTimeAndNotBefore) {
  for (double seconds : kRests) {
    const std::string name = Name(seconds);
    Device d(seconds);
    EXPECT_FALSE(d.Left(10 * seconds * kTimer)) << name;  // no buffer yet
    const double on = 100000, off = on + 3 * kTick;
    d.synth.Change(platform::Cycles(on), 184);
    d.synth.Change(platform::Cycles(off), 0);
    d.Buffers(size_t((on + kTick) / kTimer * 100));
    EXPECT_FALSE(d.Left(d.at + 10 * seconds * kTimer)) << name;  // sounding
    d.Buffers(100);
    ASSERT_EQ(d.fellQuiet.size(), 1u) << name;
    const double quiet = d.fellQuiet[0];
    const double fade = frontend::SpeakerSynth::kRampSeconds * kTimer;
    EXPECT_GT(quiet, off + fade) << name;
    EXPECT_LE(quiet, off + fade + 480 * d.synth.CyclesPerSample()) << name;
    for (double part : {0.0, 0.5, 0.999}) {
      double now = quiet + part * seconds * kTimer;
      ASSERT_TRUE(d.Left(now)) << name;
      EXPECT_NEAR(*d.Left(now), (1 - part) * seconds, 1e-6) << name;
      EXPECT_FALSE(d.Due(now)) << name;
    }
    EXPECT_FALSE(d.Due(quiet + seconds * kTimer - 1)) << name;
    EXPECT_TRUE(d.Due(quiet + seconds * kTimer)) << name;
    EXPECT_EQ(d.Left(quiet + 3 * seconds * kTimer), 0.0) << name;
    EXPECT_EQ(d.Left(quiet - 0.1 * kTimer), seconds) << name;
    // Quiet buffers on to the rest and past it count from the first of them still.
    d.Buffers(size_t(seconds * 100) + 10);
    EXPECT_EQ(d.fellQuiet.size(), 1u) << name;
    EXPECT_TRUE(d.Due(d.at)) << name;
  }
}

// A tone given before the rest comes due, or after, cancels it at once, before any buffer
// renders it; the rest is counted anew from the first quiet buffer after that tone.
TEST(SoundRest, AToneCancelsARest) {
  for (double seconds : kRests) {
    for (double toneAfter : {0.5, 2.0}) {  // of the rest
      const std::string name = Name(seconds) + ", a tone after " + std::to_string(toneAfter);
      Device d(seconds);
      d.Give(100000);
      d.HearOut();
      ASSERT_EQ(d.fellQuiet.size(), 1u) << name;
      const double on = d.fellQuiet[0] + toneAfter * seconds * kTimer;
      d.Give(on);
      EXPECT_FALSE(d.Left(on)) << name;
      EXPECT_FALSE(d.Left(d.fellQuiet[0] + 3 * seconds * kTimer)) << name;
      d.HearOut();
      ASSERT_EQ(d.fellQuiet.size(), 2u) << name;
      const double quiet = d.fellQuiet[1];
      EXPECT_GT(quiet, on + 3 * kTick) << name;
      EXPECT_FALSE(d.Due(quiet + seconds * kTimer - 1)) << name;
      EXPECT_TRUE(d.Due(quiet + seconds * kTimer)) << name;
    }
  }
}

// A device (re)opened, or woken, forgets the quiet it found before: no rest until a buffer of
// its own finds the speaker quiet, counted from that buffer.
TEST(SoundRest, ARestartForgetsTheQuietFound) {
  for (double seconds : kRests) {
    const std::string name = Name(seconds);
    Device d(seconds);
    d.Give(100000);
    d.HearOut();
    ASSERT_EQ(d.fellQuiet.size(), 1u) << name;
    ASSERT_TRUE(d.Due(d.fellQuiet[0] + seconds * kTimer)) << name;
    d.rest.Restart();
    EXPECT_FALSE(d.Left(d.fellQuiet[0] + 3 * seconds * kTimer)) << name;
    d.Buffers(1);
    ASSERT_EQ(d.fellQuiet.size(), 2u) << name;
    EXPECT_EQ(d.Left(d.fellQuiet[1]), seconds) << name;
    EXPECT_FALSE(d.Due(d.fellQuiet[1] + seconds * kTimer - 1)) << name;
    EXPECT_TRUE(d.Due(d.fellQuiet[1] + seconds * kTimer)) << name;
  }
}

}  // namespace
