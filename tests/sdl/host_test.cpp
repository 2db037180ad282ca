// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The SDL host without a window: display detection, joystick 1 through SDL's virtual
// joysticks (present at start, unplugged and plugged back; a game controller's D-pad and a
// plain joystick's hat), bound keys and the mute key, and the clock. The sound device's
// timing is tested in sound_test.cpp.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/config/settings.h"
#include "frontend/keys/keys.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"
#include "tests/sdl/sdl_support.h"
#include "tests/support/data_files.h"

namespace {

// Reads through the kit (which pumps the host) until `done` holds: the window thread passes
// SDL's joystick events on within its event wait.
::testing::AssertionResult Eventually(const std::function<bool()>& done) {
  return fixtures::WaitUntil(10s, "the window thread to pass the event on", done);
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

// Both kinds of device SDL gives: a game controller (its mapping says which button is which)
// and a joystick with no mapping, read raw. A push one way is a full push; A and B, or the
// first two buttons, are the game port's buttons 1 and 2.
TEST(Host, DpadOrHatSteersAllTheWayAndTwoButtonsFire) {
  NoDisplay();
  struct Device {
    const char* what;
    SDL_JoystickType type;
    int axes, buttons, hats;
    bool controller;  // SDL gives it a mapping
  };
  const Device devices[] = {
      {"game controller", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, true},
      {"raw joystick", SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 1, false},
  };
  for (const Device& d : devices) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    int device = SDL_JoystickAttachVirtual(d.type, d.axes, d.buttons, d.hats);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_EQ(SDL_IsGameController(device) == SDL_TRUE, d.controller);
    {
      sdlhost::SdlHost host;
      platform::PowerOn(&host);
      ASSERT_EQ(JoyInit(1), 0);
      SDL_Joystick* stick = SDL_JoystickOpen(device);
      ASSERT_NE(stick, nullptr) << SDL_GetError();
      auto left = [&](bool on) {
        if (d.controller)
          SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, on);
        else
          SDL_JoystickSetVirtualHat(stick, 0, on ? SDL_HAT_LEFT : SDL_HAT_CENTERED);
      };
      auto right = [&](bool on) {
        if (d.controller)
          SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, on);
        else
          SDL_JoystickSetVirtualHat(stick, 0, on ? SDL_HAT_RIGHT : SDL_HAT_CENTERED);
      };
      left(true);
      EXPECT_TRUE(Eventually([] { return JoyX(1) == 6; })) << JoyX(1);
      left(false);
      EXPECT_TRUE(Eventually([] { return JoyX(1) == 70; })) << JoyX(1);
      right(true);
      EXPECT_TRUE(Eventually([] { return JoyX(1) == 134; })) << JoyX(1);
      right(false);
      // Released, the stick's own reading counts again.
      SDL_JoystickSetVirtualAxis(stick, 0, -32768);
      EXPECT_TRUE(Eventually([] { return JoyX(1) == 6; })) << JoyX(1);
      SDL_JoystickSetVirtualAxis(stick, 0, 0);
      SDL_JoystickSetVirtualButton(stick, d.controller ? SDL_CONTROLLER_BUTTON_B : 1, 1);
      EXPECT_TRUE(Eventually([] { return JoyButtons(1) == 2; })) << JoyButtons(1);
      SDL_JoystickSetVirtualButton(stick, d.controller ? SDL_CONTROLLER_BUTTON_A : 0, 1);
      EXPECT_TRUE(Eventually([] { return JoyButtons(1) == 3; })) << "both: the game leaves";
      SDL_JoystickClose(stick);
    }  // the host's SDL_Quit takes the virtual device with it
  }
}

void PushKey(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.state = SDL_PRESSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The next keystroke as PollKey reads it, waited for: the character, or the scan code << 8
// for a key without one; 0 for none.
uint16_t NextKeystroke() {
  int16_t key = 0, aux = 0;
  Eventually([&] {
    PollKey(key, aux);
    return key != 0 || aux != 0;
  });
  return uint16_t(uint16_t(aux) << 8 | uint8_t(key));
}

std::vector<float> ReadFloats(const char* path) {
  std::vector<float> s;
  if (FILE* f = std::fopen(path, "rb")) {
    float buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 4096, f)) > 0)
      s.insert(s.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return s;
}

// A bound key reaches the game as its input's own keystroke, whatever else it would give; the
// mute key never reaches it, and turns the sound off and on without the device stopping.
TEST(Host, BoundKeysGiveTheOriginalKeystrokeAndTheMuteKeyStaysTheWindows) {
  NoDisplay();
  char path[] = "/tmp/blorp-host-mute-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  sdlhost::HostConfig config;
  config.mute = true;
  config.bindings = {{frontend::Key::kSpace, {0x48, 0}}, {frontend::Key::kQ, {0x01, 0x1B}}};
  size_t mutedEnd = 0;
  {
    sdlhost::SdlHost host(config);
    platform::PowerOn(&host);
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(NextKeystroke(), 0x4800) << "Space bound to fire gives the Up arrow";
    PushKey(SDL_SCANCODE_Q);
    EXPECT_EQ(NextKeystroke(), 0x001B) << "Q bound to leave gives Escape (its character alone)";

    // Muted: the tone plays as silence, the device running all the while. The sleeps are the
    // tone's 150 ms.
    host.Speaker(184);
    ASSERT_TRUE(tones::Opens(host));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    host.Speaker(0);
    EXPECT_TRUE(fixtures::WaitUntil(10s, "the device to play through the muted tone",
                                    [&] { return ReadFloats(path).size() > size_t(48000 / 10); }));
    mutedEnd = ReadFloats(path).size();
    // F8, then a key the game sees: once that arrives, F8 has been handled, unseen.
    PushKey(SDL_SCANCODE_F8);
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(NextKeystroke(), 0x4800) << "F8 gave the game a keystroke";
    host.Speaker(184);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    host.Speaker(0);
    EXPECT_TRUE(fixtures::WaitUntil(10s, "the device to play the unmuted tone", [&] {
      return ReadFloats(path).size() > mutedEnd + size_t(48000 / 10);
    }));
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<float> s = ReadFloats(path);
  std::remove(path);
  ASSERT_GT(mutedEnd, size_t(48000 / 10)) << "the device played through the muted tone";
  ASSERT_GT(s.size(), mutedEnd);
  float mutedPeak = 0, peak = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float& top = i < mutedEnd ? mutedPeak : peak;
    top = std::max(top, std::abs(s[i]));
  }
  EXPECT_EQ(mutedPeak, 0.0f);
  EXPECT_GT(peak, 0.2f) << "unmuted, the tone sounds at its level";
}

// The host hands what the player changed back once, when it ends: the program's SessionEnd
// then keeps it. A host taken down without ending (a replay's on its way out) keeps nothing.
TEST(Host, EndHandsThePlayersChangesBackOnce) {
  NoDisplay();
  fixtures::TempDir folder;
  const std::string path = (folder.path() / "blorp.conf").string();
  auto fileText = [&] {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
      std::fclose(f);
    }
    return text;
  };
  for (bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "ended" : "taken down");
    EXPECT_EQ(fileText(), "") << "a host taken down kept something";
    frontend::SettingsFile file = frontend::LoadSettings(path);
    const frontend::SessionEnd end(file, file.parsed.values);
    sdlhost::HostConfig config;
    config.end = &end;
    sdlhost::SdlHost host(config);
    platform::PowerOn(&host);
    // F8, then a key the game sees: once that arrives, F8 has been handled.
    PushKey(SDL_SCANCODE_F8);
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(NextKeystroke(), 0x0020) << "Space, as the kit reads it";
    if (!ends) continue;
    host.End();
    // The mute changed; the window, never opened, did not.
    EXPECT_NE(fileText().find("\nmute = yes\n"), std::string::npos) << fileText();
    EXPECT_EQ(fileText().find("window."), std::string::npos) << fileText();
    std::remove(path.c_str());
    host.End();
    EXPECT_EQ(fileText(), "") << "handed back a second time";
  }
  EXPECT_EQ(fileText(), "");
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

// While the game plays, a key waits for the end of the sleep it came in, to be looked at then;
// while the game waits for a keystroke the key ends the sleep, and a quit ends any sleep.
TEST(Host, OnlyAKeystrokeWaitOrAQuitEndsASleepEarly) {
  NoDisplay();
  sdlhost::SdlHost host;
  platform::PowerOn(&host);
  struct Case {
    const char* name;
    bool await;
    SDL_EventType event;
    bool early;
  } cases[] = {
      {"a key in a sleep", false, SDL_KEYDOWN, false},
      {"a key in a wait for a keystroke", true, SDL_KEYDOWN, true},
      {"a quit in a sleep", false, SDL_QUIT, true},
  };
  const platform::Cycles second = platform::kTimerHz;
  for (const Case& c : cases) {
    // The event comes 100 ms into a sleep of a second: time is what this is about.
    std::thread input([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SDL_Event event{};
      event.type = c.event;
      event.key.keysym.scancode = SDL_SCANCODE_SPACE;
      event.key.state = SDL_PRESSED;
      SDL_PushEvent(&event);
    });
    platform::Cycles from = host.Now();
    if (c.await)
      host.AwaitKeystroke(from + second);
    else
      host.SleepUntil(from + second);
    double slept = double(host.Now() - from) / double(second);
    input.join();
    if (c.early)
      EXPECT_LT(slept, 1.0) << c.name << ": the sleep went on to its time";
    else
      EXPECT_GE(slept, 1.0) << c.name;
    if (c.event == SDL_KEYDOWN) host.Pump();  // takes the key; a quit delivered would end it all
  }
}

// A sleep however far off, even past what the clock can count, ends at a quit, one that came
// before it as well as during it.
TEST(Host, AQuitEndsASleepHoweverFarItsTime) {
  NoDisplay();
  for (platform::Cycles far :
       {platform::Cycles(3600) * platform::kTimerHz, platform::Cycles(1) << 62, UINT64_MAX}) {
    sdlhost::SdlHost host;
    std::atomic<bool> slept{false};
    std::thread sleeper([&] {
      host.SleepUntil(far == UINT64_MAX ? far : host.Now() + far);
      slept = true;
    });
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    ::testing::AssertionResult ended =
        fixtures::WaitUntil(10s, "a sleep to end at a quit", [&] { return bool(slept); });
    if (!ended) {
      // A sleeper that never ends cannot be joined: the test ends here, failed.
      ADD_FAILURE() << "hung: a sleep of " << far << " cycles went on after a quit; "
                    << ended.message();
      std::fflush(nullptr);
      std::_Exit(1);
    }
    sleeper.join();
  }
}

}  // namespace
