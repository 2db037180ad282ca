// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The program's tones in a real window, recorded through SDL's disk driver. The driver's thread
// keeps the wall clock's time, so these run with nothing beside them: a parallel run (under
// AddressSanitizer above all) can hold that thread back until the sound clock is set anew in
// the middle of a tone, which cuts it short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/support/audio_tap.h"
#include "tests/support/sound_runs.h"

namespace e2e {
namespace {

int Crossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  float previous = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    if (s[i] == 0) continue;
    if (previous != 0 && (previous < 0) != (s[i] < 0)) ++n;
    previous = s[i];
  }
  return n;
}

TEST_F(RealWindow, TonesSoundAtTheirPitchAndLength) {
  // The device closes in the silence between the two tones and opens again for the second.
  fixtures::AudioTap tap((dir_.path() / "audio.fifo").string());
  ASSERT_TRUE(tap.Ok());
  StartGame({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + tap.Path()});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  // The shot: 6500 Hz for 3 ticks (and the falling tones after a hit), over once it is counted.
  ASSERT_TRUE(Press(id, "Up", kScoreRows)) << Errors();
  Xdo("key Escape");  // the leaving tone: 220 Hz for 3 ticks
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after Escape";
  std::vector<float> s = tap.Samples();
  // Lengths are counted in samples, the sound's own clock, not in the disk driver's wall
  // time: its buffers come a little late each (4 to 9 % slow), and once the host's sound
  // clock stands 20 ms behind the machine's while a tone sounds, it pulls it on by at most
  // 6 %: a tone's samples may come out that much short of its time, and no more.
  constexpr double kRate = 48000, kTick = 65536 / 1193182.0, kPulled = 0.06;
  ASSERT_GT(s.size(), size_t(0.2 * kRate)) << "the disk driver recorded less than 0.2 s";

  std::vector<std::pair<size_t, size_t>> runs = fixtures::SoundRuns(s);
  ASSERT_GE(runs.size(), 2u) << "expected the shot and the leaving tone";
  // The shot's tone: the stretch of its first run at 6484.7 Hz (divisor 184), measured in
  // windows of 2.5 ms (32 crossings; the first falling tone, 5600 Hz, gives 28).
  const auto [shotStart, shotEnd] = runs.front();
  size_t window = 120, at = shotStart;
  while (at + window <= shotEnd) {
    int c = Crossings(s, at, at + window);
    if (at > shotStart && (c < 30 || c > 35)) break;
    at += window;
  }
  double shotSeconds = double(at - shotStart) / kRate;
  double shotHertz = Crossings(s, shotStart, at) / 2.0 / shotSeconds;
  EXPECT_NEAR(shotHertz, 1193182.0 / 184, 1193182.0 / 184 * 0.02);
  // A tone of 3 ticks lasts between 2 and 3 ticks.
  EXPECT_GE(shotSeconds, 2 * kTick * (1 - kPulled));
  EXPECT_LE(shotSeconds, 3 * kTick * 1.05 + 0.0025);

  const auto [leavingStart, leavingEnd] = runs.back();
  double leavingSeconds = double(leavingEnd - leavingStart) / kRate;
  double leavingHertz = Crossings(s, leavingStart, leavingEnd) / 2.0 / leavingSeconds;
  EXPECT_NEAR(leavingHertz, 1193182.0 / 5424, 6);
  EXPECT_GE(leavingSeconds, 2 * kTick * (1 - kPulled));
  EXPECT_LE(leavingSeconds, 3 * kTick * 1.05 + 0.003);
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

}  // namespace
}  // namespace e2e
