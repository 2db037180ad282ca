// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The page's keys as the PC's: a KeyboardEvent.code (where the key sits on the keyboard) as the
// front end's key, whose keystroke the front end's table gives, as on the desktop.
#pragma once

#include <string_view>

#include "frontend/keys/keys.h"

namespace webhost {

// ---- Mapping ----
// The PC key at the place `code` names ("KeyA", "ArrowLeft", "Numpad4", "IntlBackslash"), or
// kNone for keys the PC lacks (media keys, Meta, the keypad's equals).
frontend::Key KeyFromCode(std::string_view code);

}  // namespace webhost
