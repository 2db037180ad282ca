// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window thread's start, its loop and its end.
#include "sdl/window_thread.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdl/sound.h"
#include "sdl/x11_window.h"

namespace sdlhost {
namespace {
// Once the window is destroyed under us SDL's wake-ups no longer reach the event wait, which
// then looks for the host's stop this often.
constexpr int kLostWindowWaitMs = 50;
constexpr int kStickPollMs = 4;  // with a joystick the thread looks at SDL's events this often
// SDL's own wait pumps its events this often for joysticks plugged in; waiting on the X
// connection, the thread does the same.
constexpr int kHotplugPollMs = 3000;

// A line of the port's for standard error.
void Say(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The shorter of two waits, -1 standing for none.
int Shorter(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }
}  // namespace

void WindowThread::StartUp() {
  SDL_SetMainReady();  // main is the program's own, not SDL's (SDL_MAIN_HANDLED on Windows)
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are the program's
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The picture is scaled here, so the renderer only copies it. SDL's processor renderer on a
  // plain window surface does that for a fraction of what a GL context costs where GL runs on
  // the processor too (its worker threads, some 90 MB of driver, 80 ms to start). The user's
  // own SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Init(SDL_INIT_EVENTS);
  InstallXErrorHandler(shared_);
  NameWindowClass();
  SDL_ClearError();
  bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  bool real = false;
  // The game says only that it needs VGA; the port says why there is none, and what to look at.
  std::string why = video ? std::string() : SDL_GetError();
  if (video) {
    // With no display SDL falls back to a driver that shows nothing; only a driver asked for
    // by name counts then.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool fallback =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    real = SDL_GetNumVideoDisplays() > 0 && (!fallback || (asked && *asked));
    if (!real)
      why =
          std::string("SDL found no window system, only its ") + (driver ? driver : "") + " driver";
    SDL_StopTextInput();
  }
  if (!real) {
#ifdef _WIN32
    Say("blorp: no display: " + why + "\n");  // Windows has no variable that names one
#else
    Say("blorp: no display: " + why + "; is DISPLAY or WAYLAND_DISPLAY set?\n");
#endif
  } else if (std::string unusable = Video::Unusable(); !unusable.empty()) {
    real = false;
    Say("blorp: no usable display: " + unusable +
        "; the game needs a display of 16 or more bits a pixel\n");
  }
  uint32_t wake = SDL_RegisterEvents(1);
  shared_.wakeEvent = wake == uint32_t(-1) ? 0 : wake;
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.videoUp = video;
  shared_.displayReal = real;
  shared_.started = true;
  shared_.changed.notify_all();
}

void WindowThread::Run() {
  // Named apart from the machine's thread, so that /proc and top tell them apart.
  pthread_setname_np(pthread_self(), "blorp-window");
  StartUp();
  // While the machine goes on with its start (the speed measurement alone waits a tick or
  // two), before the window is asked for.
  joystick_.Start();
  stopWatch_.Start();
  StartSound(shared_);
  int soundDueMs = RestSound(shared_);
  for (;;) {
    Wait(soundDueMs);
    soundDueMs = RestSound(shared_);
    input_.CheckStop();
    Command todo;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      todo = shared_.command;
    }
    if (todo == Command::kStop) break;
    if (todo != Command::kNone) CarryOut(todo);
    video_.TakeFrame();
    video_.RedrawIfNeeded();
  }
  TearDown();
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.command = Command::kNone;
  shared_.commandDone = true;
  shared_.changed.notify_all();
}

void WindowThread::Wait(int soundDueMs) {
  // Nothing but a deadline of real work ends the wait early: the next frame's refresh, the
  // sound's rest. Events, frames, commands, tones and stop signals all wake it.
  int timeout = soundDueMs;
  if (XWindowGone()) timeout = Shorter(timeout, kLostWindowWaitMs);
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    if (shared_.command != Command::kNone) timeout = 0;
    int frameMs = video_.FrameWaitMs(INT32_MAX);  // INT32_MAX: no frame waits its refresh
    if (frameMs != INT32_MAX) timeout = Shorter(timeout, frameMs);
  }
  SDL_Event event;
  shared_.sticksPresent = SDL_NumJoysticks() > 0;
  if (shared_.sticksPresent) {
    // With a joystick present SDL's event wait polls every millisecond; this thread polls
    // at its own pace instead and sleeps in between, woken by the machine's thread.
    while (SDL_PollEvent(&event)) input_.Handle(event);
    std::unique_lock<std::mutex> lock(shared_.pollMutex);
    shared_.pollChanged.wait_for(lock, std::chrono::milliseconds(Shorter(timeout, kStickPollMs)),
                                 [&] { return shared_.pollWake; });
    shared_.pollWake = false;
    lock.unlock();
    while (SDL_PollEvent(&event)) input_.Handle(event);
  } else if (WaitOnX(shared_.wakeFd, SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)
                                         ? 0
                                         : Shorter(timeout, kHotplugPollMs))) {
    // SDL's wait would post itself an X event for every event it queues while it waits, a
    // round trip through the server for each key; the wake count needs none. One pump takes
    // what there is.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      input_.Handle(event);
  } else if (SDL_WaitEventTimeout(&event, timeout)) {
    input_.Handle(event);
    while (SDL_PollEvent(&event)) input_.Handle(event);
  }
}

void WindowThread::CarryOut(Command command) {
  bool result = true;
  if (command == Command::kOpen)
    result = video_.Open();
  else
    video_.Close();
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.command = Command::kNone;
  shared_.commandDone = true;
  shared_.commandResult = result;
  shared_.changed.notify_all();
}

void WindowThread::TearDown() {
  stopWatch_.Stop();
  CloseSound(shared_);  // the callback has run for the last time
  video_.Close();
  joystick_.Close();
  SDL_Quit();
}

}  // namespace sdlhost
