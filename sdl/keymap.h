// Desktop keys as BIOS keystrokes: the scan code of the key's place on a PC keyboard and the
// character code the BIOS gives for it (0 for keys without one: arrows, Home, function keys).
// Letters follow the desktop's layout; other characters follow the US layout of the PC.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace sdlhost {

struct Keystroke {
  uint8_t scanCode = 0;
  uint8_t charCode = 0;
  bool operator==(const Keystroke&) const = default;
};

// ---- Mapping ----
// The keystroke a key press gives, or none (modifier keys alone, keys the PC lacks).
// `mods` are SDL's modifier bits: shift, caps lock, control, alt and num lock count.
std::optional<Keystroke> MapKey(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mods);

// ---- Keys the window keeps for itself ----
bool IsScreenshotKey(SDL_Keycode keycode);                   // F12
bool IsFullscreenToggle(SDL_Keycode keycode, uint16_t mods);  // Alt+Enter (either Enter)

}  // namespace sdlhost
