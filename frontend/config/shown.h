// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Text from a file or the command line made safe to print on a terminal: the control bytes a
// line may carry are shown as escapes, so they neither move the cursor nor colour the screen.
#pragma once

#include <string>
#include <string_view>

namespace frontend {

// ---- Messages ----
// `text` with NUL as \0, tab as \t, carriage return as \r, line feed as \n, every other control
// byte (below 32, DEL, and the C1 controls in UTF-8) as \xNN; anything else is kept as it is.
// Its result has no control bytes, so showing it again changes nothing.
std::string Printable(std::string_view text);

}  // namespace frontend
