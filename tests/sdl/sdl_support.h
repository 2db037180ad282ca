// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sdl tests' own fixtures: a host with no display and silent sound to start from; tones
// through the window host, heard back from wherever its sound went, each after the device has
// rested, two pitches (6485 Hz, then 220 Hz) changed while it may still be opening; then what
// was heard, checked tone by tone. How long a device takes to open is the sound benchmark's
// (bench/sound_open.cpp), not these tests'.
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
#include "tests/sdl/environment.h"
#include "tests/support/wait.h"

using namespace std::chrono_literals;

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

// Waits for the device to close in a silence: it does two seconds after the last fade-out, so
// ten is a limit only a device that never rests reaches.
inline ::testing::AssertionResult Rests(sdlhost::SdlHost& host) {
  return fixtures::WaitUntil(10s, "the sound device to rest", [&] { return host.SoundResting(); });
}

// Waits for the device to open for a tone.
inline ::testing::AssertionResult Opens(sdlhost::SdlHost& host) {
  return fixtures::WaitUntil(
      10s, "the sound device to open for a tone", [&] { return !host.SoundResting(); }, 1ms);
}

struct Played {
  std::vector<double> highSeconds, lowSeconds;  // each tone's two pitches, as long as asked
};

// Plays `count` tones, each once the device has rested, and waits for it to rest after the
// last, so that every fade-out has been played before the host goes (ending the host hears out
// the last tone only for a bounded time, which a loaded machine can outlast); `check` is called
// with the device resting before each tone (false) and with it open during the tone (true).
inline void PlayAfterRests(sdlhost::SdlHost& host, int count, Played& played,
                           const std::function<void(bool sounding)>& check = {}) {
  const double hz = double(platform::kTimerHz);
  for (int tone = 0; tone < count; ++tone) {
    // Open at the start, then closed two seconds after each tone's fade-out.
    ASSERT_TRUE(Rests(host)) << "tone " << tone;
    if (check) check(false);
    // Silence asked for in silence leaves the device closed. Nothing is to happen here, so
    // this waits a time: a device woken to open does at once, in milliseconds (the sound
    // benchmark's record), and it would stay open for two seconds, so a device still closed
    // after half a second was never asked to open.
    host.Speaker(0);
    EXPECT_FALSE(fixtures::WaitUntil(500ms, "an open", [&] { return !host.SoundResting(); }))
        << "tone " << tone << ": opened for a silence";
    // The tone's two pitches, 40 ms and then 60 ms from its open: these sleeps are the tone.
    platform::Cycles on = host.Now();
    host.Speaker(184);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    platform::Cycles low = host.Now();
    host.Speaker(5424);
    ASSERT_TRUE(Opens(host)) << "tone " << tone;
    if (check) check(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    platform::Cycles off = host.Now();
    host.Speaker(0);
    EXPECT_FALSE(host.SoundResting()) << "tone " << tone << " closed while sounding";
    played.highSeconds.push_back(double(low - on) / hz);
    played.lowSeconds.push_back(double(off - low) / hz);
  }
  ASSERT_TRUE(Rests(host)) << "after the last tone";
}

// Each tone is one run of sound between exact silences, ramped in and out, as long as asked
// within what the host's pull on its sound clock (at most 6 %) and the fade-out (1.5 ms)
// allow, at its two pitches.
inline void ExpectRuns(const std::vector<float>& s, const Played& played) {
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
