// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The SDL host's sound device through SDL's disk driver: closing in silence and opening again
// for each tone with its changes kept, and no device at all leaving the timing as it was.
// These time the sound and the machine's sleeps, so they run with nothing beside them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "sdl/sdl_host.h"
#include "tests/sdl/sdl_support.h"
#include "tests/support/audio_tap.h"
#include "tests/support/data_files.h"

namespace {

// SDL's disk driver records what the device plays, through a pipe that outlives its openings.
// Each tone after a rest is two pitches, 6485 Hz then 220 Hz, changed while the device may
// still be opening: both must be heard, for their times, from a start without a click.
TEST(Host, SoundClosesInSilenceAndOpensForEachToneKeepingItsChanges) {
  NoDisplay();
  fixtures::TempDir dir;
  fixtures::AudioTap tap((dir.path() / "audio.fifo").string());
  ASSERT_TRUE(tap.Ok());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", tap.Path().c_str(), 1);
  tones::Played played;
  {
    sdlhost::SdlHost host;
    ASSERT_NO_FATAL_FAILURE(tones::PlayAfterRests(host, 3, played));
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  tones::ExpectRuns(tap.Samples(), played);
}

// Without a device, or when the device is gone by the time a tone would open it again, the
// host goes on silent: speaker changes hold nothing up, sleeps end no earlier than asked, and
// the host ends. How late such a sleep is, is bench/sound_open.cpp's to measure.
TEST(Host, WithoutADeviceToneTimesStayTheSame) {
  NoDisplay();
  fixtures::TempDir dir;
  const std::string good = (dir.path() / "audio.raw").string();
  const std::string bad = (dir.path() / "missing" / "audio.raw").string();
  struct Case {
    const char* name;
    bool openedFirst;
  } cases[] = {{"no device from the start", false}, {"the device gone at reopening", true}};
  for (const Case& c : cases) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (c.openedFirst ? good : bad).c_str(), 1);
    auto started = std::chrono::steady_clock::now();
    {
      sdlhost::SdlHost host;
      if (c.openedFirst) {
        ASSERT_TRUE(tones::Rests(host)) << c.name;
        setenv("SDL_DISKAUDIOFILE", bad.c_str(), 1);
      } else {
        EXPECT_FALSE(host.SoundResting()) << c.name << ": no sound at all is no rest";
      }
      started = std::chrono::steady_clock::now();
      for (int tone = 0; tone < 3; ++tone) {
        platform::Cycles on = host.Now();
        host.Speaker(184);
        host.SleepUntil(on + 3 * platform::kCyclesPerTick);
        host.Speaker(0);
        EXPECT_GE(host.Now(), on + 3 * platform::kCyclesPerTick) << c.name << ", tone " << tone;
      }
    }
    // Only a hang guard: three tones of 165 ms and the end take well under a second.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 20) << c.name << ": hung in three tones and the end";
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
