// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window thread: it owns every SDL call but the sound callback. It starts SDL, opens the
// joystick and the sound device, then waits for events, commands and frames, and shuts SDL
// down when the host stops it.
#pragma once

#include "sdl/input.h"
#include "sdl/joystick.h"
#include "sdl/shared.h"
#include "sdl/video.h"

namespace sdlhost {

class WindowThread {
 public:
  explicit WindowThread(Shared& shared)
      : shared_(shared),
        video_(shared),
        joystick_(shared),
        input_(shared, video_, joystick_),
        stopWatch_(shared) {}

  // The thread's body: returns after Command::kStop, with SDL shut down.
  void Run();

 private:
  void StartUp();
  // For events, a wake from another thread, the next frame's time, or `soundDueMs` (-1: no
  // time of the sound's).
  void Wait(int soundDueMs);
  void CarryOut(Command command);
  void TearDown();

  Shared& shared_;
  Video video_;
  Joystick joystick_;
  Input input_;
  StopWatch stopWatch_;
};

}  // namespace sdlhost
