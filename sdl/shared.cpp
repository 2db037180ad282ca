// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the SDL host's threads share: waking the window thread, and quitting as input.
#include "sdl/shared.h"

#include "sdl/x11_window.h"

namespace sdlhost {

void Shared::RequestQuit() {
  std::lock_guard<std::mutex> lock(mutex);
  if (quitRequested) return;
  quitRequested = true;
  NoteInput();
}

void Shared::LoseDisplay() {
  std::lock_guard<std::mutex> lock(mutex);
  displayLost = true;
  // What the machine may be waiting for will never come: the start, the stick, a command's
  // answer (a window that could not open), the window taking a frame.
  started = stickKnown = true;
  commandDone = true;
  commandResult = false;
  windowOpen = false;
  frame.Drop();
  quitRequested = true;
  NoteInput();
  // The machine may be in Present, waiting for the frame before to be taken, and that waits on
  // `changed`, not on input.
  changed.notify_all();
}

void Shared::Wake() {
  if (sticksPresent) {
    std::lock_guard<std::mutex> lock(pollMutex);
    pollWake = true;
    pollChanged.notify_one();
    return;
  }
  // SDL wakes its event wait through the window: once that is gone the thread's own timeout
  // has to do.
  uint32_t type = wakeEvent;
  if (type == 0 || displayLost || XWindowGone() || wakePosted.exchange(true)) return;
  SDL_Event event{};
  event.type = type;
  if (SDL_PushEvent(&event) != 1) wakePosted = false;
}

}  // namespace sdlhost
