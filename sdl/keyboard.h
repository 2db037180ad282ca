// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where a desktop key becomes a PC key: SDL's scan codes (a key's place) as frontend::Key,
// SDL's modifier bits as frontend::Mods, and the layout's letter from SDL's key code.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "frontend/keys/keys.h"

namespace sdlhost {

// ---- Translation ----
frontend::Key KeyFromScancode(SDL_Scancode scancode);  // kNone for keys the PC lacks
frontend::Mods ModsFromSdl(uint16_t mods);             // shift, ctrl, alt, caps and num lock
uint8_t LayoutLetter(SDL_Keycode keycode);             // 'a'..'z', or 0 for no letter

}  // namespace sdlhost
