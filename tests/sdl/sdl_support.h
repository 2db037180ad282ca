// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sdl tests' own fixtures: a host with no display and silent sound to start from; tones
// through the window host, heard back from wherever its sound went, each after the device has
// rested, two pitches (6485 Hz, then 220 Hz) changed while it may still be opening; then what
// was heard, checked tone by tone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "sdl/sdl_host.h"

// No display at all, and SDL's dummy sound driver, unless a test names others.
inline void NoDisplay() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

namespace tones {

// Zero crossings a second over samples [from, to).
inline double CrossingHertz(const std::vector<float>& s, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
  return crossings / 2.0 / (double(to - from) / 48000);
}

// Waits up to `seconds` for the device to close in a silence.
inline bool Rests(sdlhost::SdlHost& host, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!host.SoundResting()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct Played {
  std::vector<double> openMs;                   // from each tone to its device open
  std::vector<double> highSeconds, lowSeconds;  // each tone's two pitches, as long as asked
};

// Plays `count` tones, each once the device has rested; `check` is called with the device
// resting before each tone (false) and with it open during the tone (true).
inline void PlayAfterRests(sdlhost::SdlHost& host, int count, Played& played,
                           const std::function<void(bool sounding)>& check = {}) {
  const double hz = double(platform::kTimerHz);
  for (int tone = 0; tone < count; ++tone) {
    // Open at the start, then closed two seconds after each tone's fade-out.
    ASSERT_TRUE(Rests(host, 4)) << "tone " << tone;
    if (check) check(false);
    // Silence asked for in silence leaves the device closed.
    host.Speaker(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(host.SoundResting()) << "tone " << tone << ": opened for a silence";
    platform::Cycles on = host.Now();
    host.Speaker(184);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    platform::Cycles low = host.Now();
    host.Speaker(5424);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (host.SoundResting() && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    played.openMs.push_back(double(host.Now() - on) / hz * 1000);
    if (check) check(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    platform::Cycles off = host.Now();
    host.Speaker(0);
    EXPECT_FALSE(host.SoundResting()) << "tone " << tone << " closed while sounding";
    played.highSeconds.push_back(double(low - on) / hz);
    played.lowSeconds.push_back(double(off - low) / hz);
  }
}

// Each tone is one run of sound between exact silences, ramped in and out, as long as asked
// within what the host's pull on its sound clock (at most 6 %) and the fade-out (1.5 ms)
// allow, at its two pitches.
inline void ExpectRuns(const std::vector<float>& s, const Played& played) {
  std::vector<double> openMs = played.openMs;
  std::sort(openMs.begin(), openMs.end());
  ASSERT_FALSE(openMs.empty());
  EXPECT_LE(openMs[openMs.size() / 2], 100.0) << "median time from a tone to its device open, ms";
  const size_t tones = played.highSeconds.size();
  size_t runs = 0, i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == 0) ++i;
    if (i == s.size()) break;
    size_t start = i, end = i, quiet = 0;
    for (; i < s.size() && quiet < 480; ++i) {  // 10 ms of silence ends a run
      if (s[i] != 0)
        end = i, quiet = 0;
      else
        ++quiet;
    }
    ASSERT_LT(runs, tones) << "more runs of sound than tones";
    EXPECT_LT(std::abs(s[start]), 0.02f) << "run " << runs << " starts with a click";
    EXPECT_LT(std::abs(s[end]), 0.02f) << "run " << runs << " ends with a click";
    double high = played.highSeconds[runs], total = high + played.lowSeconds[runs];
    double heard = double(end + 1 - start) / 48000;
    EXPECT_NEAR(heard, total + 0.0015, 0.06 * total + 0.001) << "run " << runs;
    size_t split = start + size_t(high * 48000);
    EXPECT_NEAR(CrossingHertz(s, start, split - 96), 1193182.0 / 184, 150) << "run " << runs;
    EXPECT_NEAR(CrossingHertz(s, split + 480, end - 96), 1193182.0 / 5424, 15) << "run " << runs;
    ++runs;
  }
  EXPECT_EQ(runs, tones);
}

}  // namespace tones
