// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Browser keys as the PC's: a KeyboardEvent.code (where the key sits on the keyboard, by the UI
// Events key code list) as the PC's key, whose keystroke the key table gives, as on the desktop.
#pragma once

#include <string_view>

#include "frontend/keys/keys.h"

namespace frontend {

// ---- Mapping ----
// The PC key at the place `code` names ("KeyA", "ArrowLeft", "Numpad4", "IntlBackslash"), or
// kNone for keys the PC lacks (media keys, Meta, the keypad's equals).
Key KeyFromEventCode(std::string_view code);

}  // namespace frontend
