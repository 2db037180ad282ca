// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// SDL keys to PC keys.
#include "sdl/keyboard.h"

namespace sdlhost {

using frontend::Key;

// Goes by the key's place, so the desktop's layout has no say here; Input::Key gets the layout's
// letter separately, from LayoutLetter. Runs are mapped by offset: SDL_SCANCODE_C is 2 past A and
// gives kA + 2. This holds only while Key keeps its letters, digits and function keys in SDL's
// order.
Key KeyFromScancode(SDL_Scancode s) {
  // SDL numbers letters, digits (1..9 then 0) and F1..F12 in a run, as Key does.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return Key(int(Key::kA) + (s - SDL_SCANCODE_A));
  // The upper bound is 0 because SDL puts it after 9: key 0 is 9 past key 1 and gives k1 + 9.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return Key(int(Key::k1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return Key(int(Key::kF1) + (s - SDL_SCANCODE_F1));
  // The remaining keys are named one by one, so their order in Key is free.
  switch (s) {
    case SDL_SCANCODE_ESCAPE:
      return Key::kEscape;
    case SDL_SCANCODE_MINUS:
      return Key::kMinus;
    case SDL_SCANCODE_EQUALS:
      return Key::kEquals;
    case SDL_SCANCODE_BACKSPACE:
      return Key::kBackspace;
    case SDL_SCANCODE_TAB:
      return Key::kTab;
    case SDL_SCANCODE_LEFTBRACKET:
      return Key::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return Key::kRightBracket;
    case SDL_SCANCODE_RETURN:
      return Key::kEnter;
    case SDL_SCANCODE_SEMICOLON:
      return Key::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return Key::kApostrophe;
    case SDL_SCANCODE_GRAVE:
      return Key::kGrave;
    case SDL_SCANCODE_BACKSLASH:
      return Key::kBackslash;
    // The extra key of ISO keyboards stays distinct from the ordinary backslash, so each can be
    // bound on its own.
    case SDL_SCANCODE_NONUSBACKSLASH:
      return Key::kIsoBackslash;
    case SDL_SCANCODE_COMMA:
      return Key::kComma;
    case SDL_SCANCODE_PERIOD:
      return Key::kPeriod;
    case SDL_SCANCODE_SLASH:
      return Key::kSlash;
    case SDL_SCANCODE_SPACE:
      return Key::kSpace;
    // Left and right modifiers are separate keys here, while ModsFromSdl folds both sides into one
    // bit.
    case SDL_SCANCODE_LSHIFT:
      return Key::kLeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::kRightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::kLeftCtrl;
    case SDL_SCANCODE_RCTRL:
      return Key::kRightCtrl;
    case SDL_SCANCODE_LALT:
      return Key::kLeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::kRightAlt;
    case SDL_SCANCODE_CAPSLOCK:
      return Key::kCapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return Key::kNumLock;
    case SDL_SCANCODE_SCROLLLOCK:
      return Key::kScrollLock;
    case SDL_SCANCODE_INSERT:
      return Key::kInsert;
    case SDL_SCANCODE_DELETE:
      return Key::kDelete;
    case SDL_SCANCODE_HOME:
      return Key::kHome;
    case SDL_SCANCODE_END:
      return Key::kEnd;
    case SDL_SCANCODE_PAGEUP:
      return Key::kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::kPageDown;
    case SDL_SCANCODE_UP:
      return Key::kUp;
    case SDL_SCANCODE_DOWN:
      return Key::kDown;
    case SDL_SCANCODE_LEFT:
      return Key::kLeft;
    case SDL_SCANCODE_RIGHT:
      return Key::kRight;
    // Keypad keys keep their identity whatever num lock says; its state travels apart, in the
    // modifiers.
    case SDL_SCANCODE_KP_0:
      return Key::kKeypad0;
    case SDL_SCANCODE_KP_1:
      return Key::kKeypad1;
    case SDL_SCANCODE_KP_2:
      return Key::kKeypad2;
    case SDL_SCANCODE_KP_3:
      return Key::kKeypad3;
    case SDL_SCANCODE_KP_4:
      return Key::kKeypad4;
    case SDL_SCANCODE_KP_5:
      return Key::kKeypad5;
    case SDL_SCANCODE_KP_6:
      return Key::kKeypad6;
    case SDL_SCANCODE_KP_7:
      return Key::kKeypad7;
    case SDL_SCANCODE_KP_8:
      return Key::kKeypad8;
    case SDL_SCANCODE_KP_9:
      return Key::kKeypad9;
    case SDL_SCANCODE_KP_PERIOD:
      return Key::kKeypadPeriod;
    case SDL_SCANCODE_KP_DIVIDE:
      return Key::kKeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
      return Key::kKeypadMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return Key::kKeypadMinus;
    case SDL_SCANCODE_KP_PLUS:
      return Key::kKeypadPlus;
    case SDL_SCANCODE_KP_ENTER:
      return Key::kKeypadEnter;
    default:
      return Key::kNone;
  }
}

// Each KMOD mask tested for shift, ctrl and alt covers the left and right keys, so either side
// sets the bit. Right shift with num lock on gives kShift | kNumLock; SDL bits not named here,
// such as the GUI keys, are dropped.
frontend::Mods ModsFromSdl(uint16_t mods) {
  return frontend::Mods(
      (mods & KMOD_SHIFT ? frontend::kShift : 0) | (mods & KMOD_CTRL ? frontend::kCtrl : 0) |
      (mods & KMOD_ALT ? frontend::kAlt : 0) | (mods & KMOD_CAPS ? frontend::kCapsLock : 0) |
      (mods & KMOD_NUM ? frontend::kNumLock : 0));
}

// SDL's key codes for letters are lowercase ASCII even with shift held. On AZERTY the key at PC
// Q's place gives 'a' here. The range test comes before the narrowing, so a code such as 233 (é)
// gives 0 and larger codes cannot wrap into a letter.
uint8_t LayoutLetter(SDL_Keycode keycode) {
  return keycode >= SDLK_a && keycode <= SDLK_z ? uint8_t(keycode) : 0;
}

}  // namespace sdlhost
