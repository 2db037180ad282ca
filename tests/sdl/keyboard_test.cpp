// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// SDL's keys as PC keys: the translation only; what each PC key gives is the front end's.
#include "sdl/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend/keys/keys.h"

namespace {

using frontend::Key;
using sdlhost::KeyFromScancode;

// Keys that share a meaning stay apart here: the main Enter and the keypad's, or the Up arrow and
// keypad 8, are different PC keys. The last three rows hold that a scan code with no PC key gives
// kNone.
TEST(Keyboard, ScancodesNameThePcKeyInTheirPlace) {
  struct Case {
    SDL_Scancode scancode;
    Key key;
  } cases[] = {
      {SDL_SCANCODE_A, Key::kA},
      {SDL_SCANCODE_Z, Key::kZ},
      {SDL_SCANCODE_1, Key::k1},
      {SDL_SCANCODE_9, Key::k9},
      {SDL_SCANCODE_0, Key::k0},
      {SDL_SCANCODE_F1, Key::kF1},
      {SDL_SCANCODE_F10, Key::kF10},
      {SDL_SCANCODE_F12, Key::kF12},
      {SDL_SCANCODE_RETURN, Key::kEnter},
      {SDL_SCANCODE_KP_ENTER, Key::kKeypadEnter},
      {SDL_SCANCODE_UP, Key::kUp},
      {SDL_SCANCODE_KP_8, Key::kKeypad8},
      {SDL_SCANCODE_KP_0, Key::kKeypad0},
      {SDL_SCANCODE_KP_PERIOD, Key::kKeypadPeriod},
      {SDL_SCANCODE_ESCAPE, Key::kEscape},
      {SDL_SCANCODE_NONUSBACKSLASH, Key::kIsoBackslash},
      {SDL_SCANCODE_LSHIFT, Key::kLeftShift},
      {SDL_SCANCODE_NUMLOCKCLEAR, Key::kNumLock},
      {SDL_SCANCODE_LGUI, Key::kNone},
      {SDL_SCANCODE_F13, Key::kNone},
      {SDL_SCANCODE_MUTE, Key::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyFromScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

// Left and right modifiers fold into one flag, so either side will do; the GUI keys have no flag
// and drop out.
TEST(Keyboard, ModifiersAndTheLayoutsLetterPassThrough) {
  EXPECT_EQ(sdlhost::ModsFromSdl(0), 0);
  EXPECT_EQ(sdlhost::ModsFromSdl(KMOD_RSHIFT | KMOD_LCTRL), frontend::kShift | frontend::kCtrl);
  EXPECT_EQ(sdlhost::ModsFromSdl(KMOD_RALT | KMOD_CAPS | KMOD_NUM | KMOD_GUI),
            frontend::kAlt | frontend::kCapsLock | frontend::kNumLock);
  EXPECT_EQ(sdlhost::LayoutLetter(SDLK_a), 'a');
  EXPECT_EQ(sdlhost::LayoutLetter(SDLK_z), 'z');
  // A digit is a printable character too, but only letters come through: the rest give 0.
  EXPECT_EQ(sdlhost::LayoutLetter(SDLK_1), 0);
  EXPECT_EQ(sdlhost::LayoutLetter(SDLK_F12), 0);
}

TEST(Keyboard, EveryPcKeyHasAScancode) {
  // Each PC key but kNone is reached from some SDL scan code, once.
  int seen[int(Key::kCount)] = {};
  // Scan codes without a PC key all pile up in kNone's slot, which the check below skips by
  // starting at 1.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) ++seen[int(KeyFromScancode(SDL_Scancode(s)))];
  // Were the keypad's Enter translated to kEnter, kEnter would count 2 and kKeypadEnter 0, and
  // both would fail.
  for (int k = 1; k < int(Key::kCount); ++k) EXPECT_EQ(seen[k], 1) << "key " << k;
}

}  // namespace
