// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// BIOS services the program calls itself: the keyboard (interrupt 16h) and the clock tick count.
// The keyboard buffer holds 15 keystrokes; one arriving at a full buffer is dropped.
#pragma once

#include <cstdint>

// ---- Keyboard, interrupt 16h ----
// Function 01h: true when a keystroke waits; `keystroke` gets it (scan code << 8 | character
// code) and it stays in the buffer.
bool BiosKeyWaiting(uint16_t& keystroke);
// Function 00h: waits for a keystroke and takes it (scan code << 8 | character code).
uint16_t BiosReadKey();

// ---- Clock ----
// Clock ticks since midnight, 0 to 1,573,039 (18.2 a second).
uint32_t BiosTicks();
