// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Events, keys, closing and stop signals.
#include "sdl/input.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "frontend/keys/keys.h"
#include "frontend/system/stop.h"
#include "sdl/keyboard.h"
#include "sdl/sound.h"
#include "sdl/x11_window.h"

namespace sdlhost {
namespace {

// Set by the signal handler, read by both threads: a lock-free atomic is safe in a handler and,
// unlike a volatile flag, between threads.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void NoteStopSignal() {
  g_stopSignal = 1;
  frontend::system::RingStopBell();
}

bool StopSignalled() { return g_stopSignal != 0; }

void StopWatch::Start() {
  // Without a bell the machine's Pump still sees the signal, at its next frame.
  if (!frontend::system::MakeStopBell()) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "blorp-stop");
    for (;;) {
      frontend::system::WaitForStopBell();
      if (stopping_) return;
      if (StopSignalled()) {
        shared_.RequestQuit();
        shared_.Wake();
      }
    }
  });
  // A signal that came before the watch is seen by the window thread's first look.
}

void StopWatch::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  frontend::system::RingStopBell();
  thread_.join();
}

void Input::CheckStop() {
  if (StopSignalled() || (video_.IsOpen() && XWindowGone())) shared_.RequestQuit();
}

void Input::Handle(const SDL_Event& event) {
  uint32_t wake = shared_.wakeEvent;
  if (event.type == wake && wake != 0) {
    shared_.wakePosted = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      shared_.RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        shared_.RequestQuit();
        break;
      }
      video_.Redraw();  // exposed, resized, restored: draw the kept frame again
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
        video_.NoteWindow();
      break;
    case SDL_KEYDOWN:
      Key(event.key);
      break;
    default:
      joystick_.Handle(event);
      break;
  }
}

void Input::Key(const SDL_KeyboardEvent& event) {
  // Repeats are the desktop keyboard's typematic, as the PC's was.
  frontend::KeyAction action = frontend::DecideKey(
      KeyFromScancode(event.keysym.scancode), ModsFromSdl(event.keysym.mod),
      LayoutLetter(event.keysym.sym), event.repeat != 0, shared_.config.bindings);
  switch (action.doing) {
    case frontend::KeyDoing::kScreenshot:
      video_.Screenshot();
      break;
    case frontend::KeyDoing::kFullscreen:
      video_.ToggleFullscreen();
      break;
    // The mute key is the window's, like F12: in calibration any key the game saw would
    // advance a screen.
    case frontend::KeyDoing::kMute:
      SetMute(shared_, !Muted(shared_));
      break;
    case frontend::KeyDoing::kKeystroke: {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.keys.push_back(action.stroke);
      shared_.NoteInput();
      break;
    }
    case frontend::KeyDoing::kNothing:
    case frontend::KeyDoing::kHeld:
      break;
  }
}

}  // namespace sdlhost
