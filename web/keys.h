// The page's keys as BIOS keystrokes: a KeyboardEvent.code (the key's place on the keyboard)
// as the PC's scan code and the character the BIOS gives for it, for the keys the game reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace webhost {

struct Keystroke {
  uint8_t scanCode = 0;
  uint8_t charCode = 0;  // 0 for keys without a character (arrows)
  bool operator==(const Keystroke&) const = default;
};

// ---- Mapping ----
// The keystroke a press of `code` gives with shift held or not, or none for other keys.
// Arrows, keypad arrows (as arrows whatever num lock says), Escape, Enter, space, letters.
std::optional<Keystroke> KeyFromCode(std::string_view code, bool shift);

}  // namespace webhost
