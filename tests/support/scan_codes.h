// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The PC keys the tests press: each as the keystroke the keyboard interrupt leaves in the BIOS
// buffer, its scan code and its character code (0 for the arrows, which have none).
#pragma once

#include <cstdint>

namespace fixtures {

struct Keystroke {
  uint8_t scan;  // the key's set-1 make code
  uint8_t chr;   // the character it types, unshifted
};

// ---- Arrows (the game's controls) ----
inline constexpr Keystroke kUp{0x48, 0}, kLeft{0x4B, 0}, kRight{0x4D, 0}, kDown{0x50, 0};

// ---- Keys that type a control character ----
inline constexpr Keystroke kEscape{0x01, 0x1B}, kEnter{0x1C, 0x0D};

// ---- Keys that type a printable character ----
inline constexpr Keystroke kSpace{0x39, ' '};
inline constexpr Keystroke kLetterA{0x1E, 'a'}, kLetterB{0x30, 'b'}, kLetterC{0x2E, 'c'},
    kLetterD{0x20, 'd'}, kLetterE{0x12, 'e'}, kLetterH{0x23, 'h'}, kLetterK{0x25, 'k'},
    kLetterM{0x32, 'm'}, kLetterP{0x19, 'p'};

}  // namespace fixtures
