// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Input on the window thread: SDL's events turned into what the machine reads (keystrokes,
// the stick, a request to quit) or into the window's own doings (redraw, fullscreen,
// screenshot, mute); bound keys give their input's keystroke; closing the window, SIGINT,
// SIGTERM and SIGHUP all ask the game to quit.
#pragma once

#include <SDL.h>

#include <atomic>
#include <thread>

#include "sdl/joystick.h"
#include "sdl/shared.h"
#include "sdl/video.h"

namespace sdlhost {

// ---- Stop signals ----
void NoteStopSignal();  // async-signal-safe, for the handlers; both threads then see it
bool StopSignalled();

// A thread blocked on an eventfd that the signal handler writes: it turns a stop signal into
// a quit, as input, and wakes the window thread, so that nothing has to look for signals on a
// timer.
class StopWatch {
 public:
  explicit StopWatch(Shared& shared) : shared_(shared) {}
  ~StopWatch() { Stop(); }
  void Start();  // the window thread, before anything waits on it
  void Stop();   // the window thread, before SDL shuts down

 private:
  Shared& shared_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class Input {
 public:
  Input(Shared& shared, Video& video, Joystick& joystick)
      : shared_(shared), video_(video), joystick_(joystick) {}

  // ---- The window thread ----
  void Handle(const SDL_Event& event);  // one event from SDL's queue
  void CheckStop();  // a stop signal, or the window destroyed by another client: quit

 private:
  void Key(const SDL_KeyboardEvent& key);

  Shared& shared_;
  Video& video_;
  Joystick& joystick_;
};

}  // namespace sdlhost
