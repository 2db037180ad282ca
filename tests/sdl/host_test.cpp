// The SDL host without a window: display detection, joystick 1 through SDL's virtual
// joysticks (present at start, unplugged and plugged back), and the clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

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
  platform::Attach(&host);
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

}  // namespace
