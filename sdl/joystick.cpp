// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Joystick 1: a game controller's left stick, D-pad and A, B buttons, or a plain joystick's
// first two axes, first hat and first two buttons.
#include "sdl/joystick.h"

#include <algorithm>

namespace sdlhost {
namespace {
// Holds at most one stick and turns it into a single reading of x, y and two button bits. Open,
// Close and each motion or button event end in Read, which samples the whole device afresh instead
// of using the event's values, and publishes under the shared mutex only on a difference. A
// non-null joystick_ means a stick is held; with pad_ set too it was opened as a controller, and
// joystick_ is borrowed from that. Axis values are clamped because -32768 / 32767 falls just below
// -1.
double Axis(int16_t value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

// A D-pad (or hat) pushed one way is the stick pushed all the way; both ways at once, or
// neither, leaves the stick's own reading.
double Steer(double stick, bool left, bool right) {
  if (left != right) return left ? -1.0 : 1.0;
  return stick;
}
}  // namespace

void Joystick::Start() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
    if (SDL_NumJoysticks() > 0) Open(0);
  }
  // Taken only after Open, whose Read locks the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(shared_.mutex);
  // Set even when SDL's start failed or no stick is there, so a wait for the first answer ends
  // either way.
  shared_.stickKnown = true;
  shared_.changed.notify_all();
}

void Joystick::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_JOYDEVICEADDED:
      // An added event carries a device index, a removed one an instance id. SDL also announces
      // devices present at start, so the one already held must not be opened again.
      if (!joystick_) Open(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      if (joystick_ && event.jdevice.which == joystickId_) Close();
      break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Read();
      break;
    default:
      break;
  }
}

void Joystick::Open(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) {
    pad_ = SDL_GameControllerOpen(deviceIndex);
    joystick_ = pad_ ? SDL_GameControllerGetJoystick(pad_) : nullptr;
  }
  // Also reached when a mapped controller failed to open: it is then tried as a plain joystick.
  if (!joystick_) {
    pad_ = nullptr;
    joystick_ = SDL_JoystickOpen(deviceIndex);
  }
  joystickId_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
  Read();
}

void Joystick::Close() {
  // Closing the controller closes its joystick too, so only one of the two calls may run.
  if (pad_)
    SDL_GameControllerClose(pad_);
  else if (joystick_)
    SDL_JoystickClose(joystick_);
  pad_ = nullptr;
  joystick_ = nullptr;
  joystickId_ = -1;
  Read();
}

void Joystick::Read() {
  StickReading now;
  if (joystick_ && SDL_JoystickGetAttached(joystick_)) {
    now.connected = true;
    if (pad_) {
      now.x = Steer(Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX)),
                    SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                    SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
      now.y = Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
      now.buttons = (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A) ? 1u : 0u) |
                    (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_B) ? 2u : 0u);
    } else {
      // Axes, hats or buttons the device lacks read as 0.
      int axes = SDL_JoystickNumAxes(joystick_), buttons = SDL_JoystickNumButtons(joystick_);
      uint8_t hat = SDL_JoystickNumHats(joystick_) > 0 ? SDL_JoystickGetHat(joystick_, 0) : 0;
      now.x = Steer(axes > 0 ? Axis(SDL_JoystickGetAxis(joystick_, 0)) : 0,
                    (hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0);
      now.y = axes > 1 ? Axis(SDL_JoystickGetAxis(joystick_, 1)) : 0;
      now.buttons = (buttons > 0 && SDL_JoystickGetButton(joystick_, 0) ? 1u : 0u) |
                    (buttons > 1 && SDL_JoystickGetButton(joystick_, 1) ? 2u : 0u);
    }
  }
  std::lock_guard<std::mutex> lock(shared_.mutex);
  if (!(now == shared_.stick)) {
    shared_.stick = now;
    shared_.stickChanged = true;
    shared_.NoteInput();
  }
}

}  // namespace sdlhost
