// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the SDL host's threads share: waking the window thread, and quitting as input.
#include "sdl/shared.h"

#include "sdl/sound.h"
#include "sdl/x11_window.h"

namespace sdlhost {

Shared::Shared(HostConfig hostConfig)
    : config(std::move(hostConfig)), wakeFd(MakeWakeCount()), soundRest(kAudioRestSeconds) {}

Shared::~Shared() { CloseWakeCount(wakeFd); }

void Shared::RequestQuit() {
  std::lock_guard<std::mutex> lock(mutex);
  if (quitRequested) return;
  quitRequested = true;
  NoteQuit();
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
  NoteQuit();
  // The machine may be in Present, waiting for the frame before to be taken, and that waits on
  // `changed`, not on input.
  changed.notify_all();
}

void Shared::Wake() {
  // A window thread waiting on the X connection wakes on the count. One waiting through SDL,
  // or polling for joysticks, is woken as below; while it waits on X the event it finds
  // later costs nothing more than its place in SDL's queue, as SDL is not waiting.
  AddWake(wakeFd);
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
