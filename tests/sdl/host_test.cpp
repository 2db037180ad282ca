// The SDL host without a window: display detection, joystick 1 through SDL's virtual
// joysticks (present at start, unplugged and plugged back), the clock, and the sound device
// resting between tones.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace {

void NoDisplay() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Reads through the kit (which pumps the host) until `done` holds, for up to two seconds:
// the window thread passes SDL's joystick events on within its event wait.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(Host, NoDisplayWithoutOneUnlessADriverIsNamed) {
  NoDisplay();
  {
    sdlhost::SdlHost host;
    EXPECT_FALSE(host.DisplayAvailable());
  }
  // A driver asked for by name counts, even one that shows nothing.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  sdlhost::SdlHost host;
  EXPECT_TRUE(host.DisplayAvailable());
}

TEST(Host, JoystickOneIsKnownAtStartAndSurvivesUnplugging) {
  NoDisplay();
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(device, 0) << SDL_GetError();

  sdlhost::SdlHost host;
  platform::PowerOn(&host);
  EXPECT_EQ(JoyInit(1), 0) << "the stick present at start is joystick 1 from the first read";
  EXPECT_EQ(JoyX(1), 70);
  EXPECT_EQ(JoyButtons(1), 0);

  SDL_Joystick* stick = SDL_JoystickOpen(device);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  EXPECT_TRUE(Eventually([] { return JoyX(1) == 134; })) << JoyX(1);
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  EXPECT_TRUE(Eventually([] { return JoyX(1) == 6; })) << JoyX(1);
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  EXPECT_TRUE(Eventually([] { return JoyButtons(1) == 1; }));
  SDL_JoystickSetVirtualButton(stick, 1, 1);
  EXPECT_TRUE(Eventually([] { return JoyButtons(1) == 3; }));
  SDL_JoystickClose(stick);

  // Unplugged: not connected, no buttons.
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  EXPECT_TRUE(Eventually([] { return JoyX(1) == -1; })) << JoyX(1);
  EXPECT_EQ(JoyButtons(1), 0);

  // Plugged back: it reads again, centred.
  int again = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(again, 0) << SDL_GetError();
  EXPECT_TRUE(Eventually([] { return JoyX(1) == 70; })) << JoyX(1);
}

TEST(Host, SleepsUntilItsTimeAndTheClockGoesOn) {
  NoDisplay();
  sdlhost::SdlHost host;
  platform::Cycles start = host.Now();
  for (platform::Cycles step : {1ull, 100ull, 65536ull}) {
    platform::Cycles until = host.Now() + step;
    host.SleepUntil(until);
    EXPECT_GE(host.Now(), until);
  }
  EXPECT_GT(host.Now(), start);
  EXPECT_LT(host.TimeOfDay(), platform::kTicksPerDay);
}

// SDL's disk driver records what the device plays, silence while paused included.
TEST(Host, SoundRestsBetweenTonesAndWakesForEachWithoutAClick) {
  NoDisplay();
  char path[] = "/tmp/blorp-host-audio-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  constexpr int kTones = 3;
  std::vector<double> wakeMs;
  {
    sdlhost::SdlHost host;
    for (int tone = 0; tone < kTones; ++tone) {
      // Silent from the start, then half a second after each tone's fade-out.
      ASSERT_TRUE(Eventually([&] { return host.SoundResting(); })) << "tone " << tone;
      auto asked = std::chrono::steady_clock::now();
      host.Speaker(184);  // 6485 Hz
      while (host.SoundResting() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      wakeMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
      ASSERT_FALSE(host.SoundResting()) << "tone " << tone;
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      EXPECT_FALSE(host.SoundResting()) << "tone " << tone << " is still sounding";
      host.Speaker(0);
    }
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  // Woken by the tone itself, not by the window thread's own rounds every 50 ms: the sound
  // then comes after the usual 8 ms delay and at most one 5 ms buffer.
  std::sort(wakeMs.begin(), wakeMs.end());
  EXPECT_LE(wakeMs[kTones / 2], 10.0) << "median wake-up of the device after a tone starts, ms";

  std::vector<float> s;
  if (FILE* f = std::fopen(path, "rb")) {
    float buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 4096, f)) > 0) s.insert(s.end(), buffer, buffer + n);
    std::fclose(f);
  }
  std::remove(path);
  // Each tone is one run of sound between exact silences, ramped in and out: no step at
  // either end, where a pause or a resume would cut it.
  int runs = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == 0) ++i;
    if (i == s.size()) break;
    size_t start = i, end = i, quiet = 0;
    for (; i < s.size() && quiet < 480; ++i) {  // 10 ms of silence ends a run
      if (s[i] != 0) end = i, quiet = 0;
      else ++quiet;
    }
    ++runs;
    EXPECT_LT(std::abs(s[start]), 0.02f) << "run " << runs << " starts with a click";
    EXPECT_LT(std::abs(s[end]), 0.02f) << "run " << runs << " ends with a click";
    EXPECT_GT(end - start, size_t(48000 * 0.04)) << "run " << runs << " is too short for a 60 ms tone";
  }
  EXPECT_EQ(runs, kTones);
}

}  // namespace
