// Events, keys, closing and stop signals.
#include "sdl/input.h"

#include <atomic>
#include <optional>

#include "frontend/keys.h"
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

void NoteStopSignal() { g_stopSignal = 1; }

bool StopSignalled() { return g_stopSignal != 0; }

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
  frontend::Key key = KeyFromScancode(event.keysym.scancode);
  frontend::Mods mods = ModsFromSdl(event.keysym.mod);
  if (frontend::IsScreenshotKey(key)) {
    if (!event.repeat) video_.Screenshot();
    return;
  }
  if (frontend::IsFullscreenToggle(key, mods)) {
    if (!event.repeat) video_.ToggleFullscreen();
    return;
  }
  // The mute key is the window's, like F12: in calibration any key the game saw would
  // advance a screen.
  if (frontend::IsMuteKey(key)) {
    if (!event.repeat) SetMute(shared_, !Muted(shared_));
    return;
  }
  // Repeats are keystrokes too: the desktop's repeat is the keyboard's typematic. A bound
  // key gives the keystroke of its input, whatever modifiers are held.
  std::optional<frontend::Keystroke> stroke;
  for (const KeyBinding& binding : shared_.config.bindings)
    if (binding.key == key) stroke = binding.stroke;
  if (!stroke) stroke = frontend::MapKey(key, mods, LayoutLetter(event.keysym.sym));
  if (!stroke) return;
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.keys.push_back(*stroke);
  shared_.NoteInput();
}

}  // namespace sdlhost
