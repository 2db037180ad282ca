// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// KeyboardEvent.code names, by the UI Events key code list, for every key of a PC keyboard.
#include "frontend/keys/event_codes.h"

#include <cstddef>

namespace frontend {
namespace {

using K = Key;

// Turns a browser's key code string into a Key. Letters and digits are computed from the string's
// last character, and the other keys are found by exact match in a constant table of these pairs.
// The result is a place on the keyboard, not a character: the key that types A on an AZERTY layout
// reports "KeyQ" and gives kQ. No state is kept between calls.
struct Named {
  std::string_view code;
  K key;
};

// Letters ("KeyA") and digits ("Digit1") are worked out; these are the rest.
constexpr Named kNamed[] = {
    {"F1", K::kF1},
    {"F2", K::kF2},
    {"F3", K::kF3},
    {"F4", K::kF4},
    {"F5", K::kF5},
    {"F6", K::kF6},
    {"F7", K::kF7},
    {"F8", K::kF8},
    {"F9", K::kF9},
    {"F10", K::kF10},
    {"F11", K::kF11},
    {"F12", K::kF12},
    {"Escape", K::kEscape},
    {"Minus", K::kMinus},
    {"Equal", K::kEquals},
    {"Backspace", K::kBackspace},
    {"Tab", K::kTab},
    {"BracketLeft", K::kLeftBracket},
    {"BracketRight", K::kRightBracket},
    {"Enter", K::kEnter},
    {"Semicolon", K::kSemicolon},
    {"Quote", K::kApostrophe},
    {"Backquote", K::kGrave},
    {"Backslash", K::kBackslash},
    {"IntlBackslash", K::kIsoBackslash},
    {"Comma", K::kComma},
    {"Period", K::kPeriod},
    {"Slash", K::kSlash},
    {"Space", K::kSpace},
    {"ShiftLeft", K::kLeftShift},
    {"ShiftRight", K::kRightShift},
    {"ControlLeft", K::kLeftCtrl},
    {"ControlRight", K::kRightCtrl},
    {"AltLeft", K::kLeftAlt},
    {"AltRight", K::kRightAlt},
    {"CapsLock", K::kCapsLock},
    {"NumLock", K::kNumLock},
    {"ScrollLock", K::kScrollLock},
    {"Insert", K::kInsert},
    {"Delete", K::kDelete},
    {"Home", K::kHome},
    {"End", K::kEnd},
    {"PageUp", K::kPageUp},
    {"PageDown", K::kPageDown},
    {"ArrowUp", K::kUp},
    {"ArrowDown", K::kDown},
    {"ArrowLeft", K::kLeft},
    {"ArrowRight", K::kRight},
    {"Numpad0", K::kKeypad0},
    {"Numpad1", K::kKeypad1},
    {"Numpad2", K::kKeypad2},
    {"Numpad3", K::kKeypad3},
    {"Numpad4", K::kKeypad4},
    {"Numpad5", K::kKeypad5},
    {"Numpad6", K::kKeypad6},
    {"Numpad7", K::kKeypad7},
    {"Numpad8", K::kKeypad8},
    {"Numpad9", K::kKeypad9},
    {"NumpadDecimal", K::kKeypadPeriod},
    {"NumpadDivide", K::kKeypadDivide},
    {"NumpadMultiply", K::kKeypadMultiply},
    {"NumpadSubtract", K::kKeypadMinus},
    {"NumpadAdd", K::kKeypadPlus},
    {"NumpadEnter", K::kKeypadEnter},
};

}  // namespace

Key KeyFromEventCode(std::string_view code) {
  // The length is tested first, so code[3] is in range and longer names cannot match. "KeyD" is 3
  // past 'A' and gives kA + 3, which is kD; this needs kA to kZ to stay consecutive in Key, just
  // as the digits below need k1 to k9.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return K(size_t(K::kA) + size_t(code[3] - 'A'));
  // Digit1..Digit9 then Digit0, in the order of the keyboard's row as in Key.
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? K::k0 : K(size_t(K::k1) + size_t(code[5] - '1'));
  // The comparison is case-sensitive, so "escape" finds nothing where "Escape" gives kEscape.
  for (const Named& named : kNamed)
    if (named.code == code) return named.key;
  // An empty or unknown code ends here, and kNone's row in the key table gives no keystroke.
  return K::kNone;
}

}  // namespace frontend
