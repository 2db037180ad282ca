// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PC keys as BIOS keystrokes, as interrupt 16h function 00h gives them: the scan code of the
// key's place on a PC keyboard and the character code (0 for keys without one: arrows, Home,
// function keys). Combinations that function gives nothing for (Ctrl+Up, Alt+arrows, F11)
// give no keystroke.
// Letters follow the desktop's layout when the host knows it; other characters follow the
// US layout of the PC. Hosts name keys by where they sit, whatever their own key codes are.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace frontend {

// The keys of a PC keyboard, by place (a US 101-key board, plus the ISO board's key beside
// left shift). kNone is for keys the PC lacks.
enum class Key : uint8_t {
  kNone,
  // Letters and digits of the main block.
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  k0,
  // Function keys.
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  // The rest of the main block.
  kEscape,
  kMinus,
  kEquals,
  kBackspace,
  kTab,
  kLeftBracket,
  kRightBracket,
  kEnter,
  kSemicolon,
  kApostrophe,
  kGrave,
  kBackslash,
  kIsoBackslash,
  kComma,
  kPeriod,
  kSlash,
  kSpace,
  // Modifiers and locks: they give no keystroke of their own.
  kLeftShift,
  kRightShift,
  kLeftCtrl,
  kRightCtrl,
  kLeftAlt,
  kRightAlt,
  kCapsLock,
  kNumLock,
  kScrollLock,
  // The grey cluster between the main block and the keypad.
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  // The keypad.
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
  kKeypadDivide,
  kKeypadMultiply,
  kKeypadMinus,
  kKeypadPlus,
  kKeypadEnter,
  kCount
};

// Modifier bits: a key press carries those held, and the locks that are on.
using Mods = uint8_t;
constexpr Mods kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16;

struct Keystroke {
  uint8_t scanCode = 0;
  uint8_t charCode = 0;
  bool operator==(const Keystroke&) const = default;
};

// ---- Mapping ----
// The keystroke a key press gives, or none (modifier and lock keys alone, kNone, and
// combinations without a code). `letter` is the letter 'a'..'z' the desktop's layout puts on
// a letter key (AZERTY's 'a' on the PC's Q), or 0 to take the PC's own.
std::optional<Keystroke> MapKey(Key key, Mods mods, uint8_t letter = 0);

// ---- Names, as settings files write them ----
// "A", "7", "F1", "Escape", "Left", "KP0", "Space", ...; empty for kNone and kCount.
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);  // any case; none for an unknown name

// ---- Keys the window keeps for itself ----
bool IsScreenshotKey(Key key);                // F12
bool IsMuteKey(Key key);                      // F8: sound off and on again
bool IsFullscreenToggle(Key key, Mods mods);  // Alt+Enter (either Enter)

// ---- What a key press is, on every host ----
// An extra host key: pressed, the game reads `stroke`, the keystroke of the input it stands for.
struct KeyBinding {
  Key key = Key::kNone;
  Keystroke stroke;
  bool operator==(const KeyBinding&) const = default;
};
using KeyBindings = std::vector<KeyBinding>;

// What a key press is for.
enum class KeyDoing : uint8_t {
  kNothing,     // not the game's nor the window's: the system may have it
  kKeystroke,   // `stroke` for the game
  kScreenshot,  // the window's F12
  kFullscreen,  // the window's Alt+Enter
  kMute,        // the window's F8
  kHeld,        // the window's key repeating: nothing happens, and it stays the window's
};
struct KeyAction {
  KeyDoing doing = KeyDoing::kNothing;
  Keystroke stroke;  // for kKeystroke
  bool operator==(const KeyAction&) const = default;
};
// A key press with the modifiers held and locks on, `letter` as for MapKey, `repeat` when it is
// a held key repeating (the typematic): the window's keys first (their repeats do nothing,
// while repeated keystrokes are typed), then a bound key's input whatever the modifiers, then
// the key's own keystroke.
KeyAction DecideKey(Key key, Mods mods, uint8_t letter, bool repeat, const KeyBindings& bindings);

}  // namespace frontend
