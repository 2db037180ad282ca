// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Joystick 1 on the window thread: the first stick or game controller plugged in, opened and
// closed as it comes and goes, read into the shared stick reading the game port shows. A game
// controller steers with its left stick and D-pad and fires with A and B (cross and circle);
// a joystick without a controller mapping with its first axes, hat and buttons.
#pragma once

#include <SDL.h>

#include "sdl/shared.h"

namespace sdlhost {

class Joystick {
 public:
  explicit Joystick(Shared& shared) : shared_(shared) {}

  // ---- Life (the window thread) ----
  void Start();  // SDL's joystick and controller support, and the stick present now, if any
  void Close();  // lets go of the stick; the machine sees it unplugged

  // ---- Events ----
  void Handle(const SDL_Event& event);  // devices added or removed, axes, hats and buttons

 private:
  void Open(int deviceIndex);
  void Read();  // publishes the reading when it changed

  Shared& shared_;
  SDL_GameController* pad_ = nullptr;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID joystickId_ = -1;
};

}  // namespace sdlhost
