// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Key mapping, scan code set 1 as the BIOS reports it: one row a key, in Key's order.
#include "frontend/keys/keys.h"

#include <array>
#include <cstddef>

namespace frontend {
namespace {

// Which lock changes a key: caps lock swaps shift on letters; num lock swaps it on the
// keypad, whose shifted half is the digits.
enum class Lock : uint8_t { kNone, kCaps, kNum };

using Stroke = std::optional<Keystroke>;

// One key: what the BIOS's function 00h gives for it alone and with each modifier, none where
// it gives nothing (Alt+Escape, Ctrl+Up, F11: the enhanced BIOS keeps those for function 10h).
// The grey keys come through 00h as the keypad's, character 0.
struct Row {
  Key key = Key::kNone;
  Lock lock = Lock::kNone;
  Stroke normal, shift, ctrl, alt;
};

constexpr int kNo = -1;  // a column the BIOS gives nothing for

// A keystroke written as the BIOS's word: scan code high, character low.
constexpr Stroke W(int word) {
  if (word < 0) return std::nullopt;
  return Keystroke{uint8_t(word >> 8), uint8_t(word & 0xFF)};
}
constexpr Row Keys(Key key, int normal, int shift, int ctrl, int alt) {
  return {key, Lock::kNone, W(normal), W(shift), W(ctrl), W(alt)};
}
// Letters: the control character with Ctrl, the bare scan code with Alt.
constexpr Row Letter(Key key, uint8_t scan, uint8_t letter) {
  int word = scan << 8;
  return {key,
          Lock::kCaps,
          W(word | letter),
          W(word | (letter - 'a' + 'A')),
          W(word | (letter - 'a' + 1)),
          W(word)};
}
// F1..F10: the scan codes 3Bh.., and a run of their own with each modifier.
constexpr Row Function(Key key, int index) {
  return Keys(key, (0x3B + index) << 8, (0x54 + index) << 8, (0x5E + index) << 8,
              (0x68 + index) << 8);
}
// Alt with a keypad digit starts a character code typed on the keypad: no keystroke yet.
constexpr Row Pad(Key key, int cursor, int digit, int ctrl) {
  return {key, Lock::kNum, W(cursor), W(digit), W(ctrl), std::nullopt};
}
constexpr Row Nothing(Key key) { return Keys(key, kNo, kNo, kNo, kNo); }

using K = Key;
constexpr std::array<Row, size_t(Key::kCount)> kRows = {{
    Nothing(K::kNone),
    // Letters: scan codes by row, as on the PC.
    Letter(K::kA, 0x1E, 'a'),
    Letter(K::kB, 0x30, 'b'),
    Letter(K::kC, 0x2E, 'c'),
    Letter(K::kD, 0x20, 'd'),
    Letter(K::kE, 0x12, 'e'),
    Letter(K::kF, 0x21, 'f'),
    Letter(K::kG, 0x22, 'g'),
    Letter(K::kH, 0x23, 'h'),
    Letter(K::kI, 0x17, 'i'),
    Letter(K::kJ, 0x24, 'j'),
    Letter(K::kK, 0x25, 'k'),
    Letter(K::kL, 0x26, 'l'),
    Letter(K::kM, 0x32, 'm'),
    Letter(K::kN, 0x31, 'n'),
    Letter(K::kO, 0x18, 'o'),
    Letter(K::kP, 0x19, 'p'),
    Letter(K::kQ, 0x10, 'q'),
    Letter(K::kR, 0x13, 'r'),
    Letter(K::kS, 0x1F, 's'),
    Letter(K::kT, 0x14, 't'),
    Letter(K::kU, 0x16, 'u'),
    Letter(K::kV, 0x2F, 'v'),
    Letter(K::kW, 0x11, 'w'),
    Letter(K::kX, 0x2D, 'x'),
    Letter(K::kY, 0x15, 'y'),
    Letter(K::kZ, 0x2C, 'z'),
    // Digits: Alt gives 78h..83h along the row; Ctrl only where a control character is.
    Keys(K::k1, 0x0231, 0x0221, kNo, 0x7800),
    Keys(K::k2, 0x0332, 0x0340, 0x0300, 0x7900),
    Keys(K::k3, 0x0433, 0x0423, kNo, 0x7A00),
    Keys(K::k4, 0x0534, 0x0524, kNo, 0x7B00),
    Keys(K::k5, 0x0635, 0x0625, kNo, 0x7C00),
    Keys(K::k6, 0x0736, 0x075E, 0x071E, 0x7D00),
    Keys(K::k7, 0x0837, 0x0826, kNo, 0x7E00),
    Keys(K::k8, 0x0938, 0x092A, kNo, 0x7F00),
    Keys(K::k9, 0x0A39, 0x0A28, kNo, 0x8000),
    Keys(K::k0, 0x0B30, 0x0B29, kNo, 0x8100),
    Function(K::kF1, 0),
    Function(K::kF2, 1),
    Function(K::kF3, 2),
    Function(K::kF4, 3),
    Function(K::kF5, 4),
    Function(K::kF6, 5),
    Function(K::kF7, 6),
    Function(K::kF8, 7),
    Function(K::kF9, 8),
    Function(K::kF10, 9),
    Nothing(K::kF11),  // 85h through function 10h only
    Nothing(K::kF12),  // the window's screenshot key: the machine never sees it
    Keys(K::kEscape, 0x011B, 0x011B, 0x011B, kNo),
    Keys(K::kMinus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200),
    Keys(K::kEquals, 0x0D3D, 0x0D2B, kNo, 0x8300),
    Keys(K::kBackspace, 0x0E08, 0x0E08, 0x0E7F, kNo),
    Keys(K::kTab, 0x0F09, 0x0F00, kNo, kNo),
    Keys(K::kLeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, kNo),
    Keys(K::kRightBracket, 0x1B5D, 0x1B7D, 0x1B1D, kNo),
    Keys(K::kEnter, 0x1C0D, 0x1C0D, 0x1C0A, kNo),
    Keys(K::kSemicolon, 0x273B, 0x273A, kNo, kNo),
    Keys(K::kApostrophe, 0x2827, 0x2822, kNo, kNo),
    Keys(K::kGrave, 0x2960, 0x297E, kNo, kNo),
    Keys(K::kBackslash, 0x2B5C, 0x2B7C, 0x2B1C, kNo),
    Keys(K::kIsoBackslash, 0x2B5C, 0x2B7C, 0x2B1C, kNo),
    Keys(K::kComma, 0x332C, 0x333C, kNo, kNo),
    Keys(K::kPeriod, 0x342E, 0x343E, kNo, kNo),
    Keys(K::kSlash, 0x352F, 0x353F, kNo, kNo),
    Keys(K::kSpace, 0x3920, 0x3920, 0x3920, 0x3920),
    Nothing(K::kLeftShift),
    Nothing(K::kRightShift),
    Nothing(K::kLeftCtrl),
    Nothing(K::kRightCtrl),
    Nothing(K::kLeftAlt),
    Nothing(K::kRightAlt),
    Nothing(K::kCapsLock),
    Nothing(K::kNumLock),
    Nothing(K::kScrollLock),
    // The grey cluster: the keypad's cursor keys, whatever num lock says.
    Keys(K::kInsert, 0x5200, 0x5200, kNo, kNo),
    Keys(K::kDelete, 0x5300, 0x5300, kNo, kNo),
    Keys(K::kHome, 0x4700, 0x4700, 0x7700, kNo),
    Keys(K::kEnd, 0x4F00, 0x4F00, 0x7500, kNo),
    Keys(K::kPageUp, 0x4900, 0x4900, 0x8400, kNo),
    Keys(K::kPageDown, 0x5100, 0x5100, 0x7600, kNo),
    Keys(K::kUp, 0x4800, 0x4800, kNo, kNo),
    Keys(K::kDown, 0x5000, 0x5000, kNo, kNo),
    Keys(K::kLeft, 0x4B00, 0x4B00, 0x7300, kNo),
    Keys(K::kRight, 0x4D00, 0x4D00, 0x7400, kNo),
    // The keypad: cursor keys, or digits with num lock or shift (not both).
    Pad(K::kKeypad0, 0x5200, 0x5230, kNo),
    Pad(K::kKeypad1, 0x4F00, 0x4F31, 0x7500),
    Pad(K::kKeypad2, 0x5000, 0x5032, kNo),
    Pad(K::kKeypad3, 0x5100, 0x5133, 0x7600),
    Pad(K::kKeypad4, 0x4B00, 0x4B34, 0x7300),
    Pad(K::kKeypad5, kNo, 0x4C35, kNo),
    Pad(K::kKeypad6, 0x4D00, 0x4D36, 0x7400),
    Pad(K::kKeypad7, 0x4700, 0x4737, 0x7700),
    Pad(K::kKeypad8, 0x4800, 0x4838, kNo),
    Pad(K::kKeypad9, 0x4900, 0x4939, 0x8400),
    Pad(K::kKeypadPeriod, 0x5300, 0x532E, kNo),
    Keys(K::kKeypadDivide, 0x352F, 0x352F, kNo, kNo),
    Keys(K::kKeypadMultiply, 0x372A, 0x372A, kNo, kNo),
    Keys(K::kKeypadMinus, 0x4A2D, 0x4A2D, kNo, kNo),
    Keys(K::kKeypadPlus, 0x4E2B, 0x4E2B, kNo, kNo),
    Keys(K::kKeypadEnter, 0x1C0D, 0x1C0D, 0x1C0A, kNo),
}};

constexpr bool InKeyOrder() {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (size_t(kRows[i].key) != i) return false;
  return true;
}
static_assert(InKeyOrder(), "one row a key, in the order of Key");

// The names a settings file gives keys, in Key's order.
constexpr std::array<std::string_view, size_t(Key::kCount)> kNames = {{
    "",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "0",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "Escape",
    "Minus",
    "Equals",
    "Backspace",
    "Tab",
    "LeftBracket",
    "RightBracket",
    "Enter",
    "Semicolon",
    "Apostrophe",
    "Grave",
    "Backslash",
    "IsoBackslash",
    "Comma",
    "Period",
    "Slash",
    "Space",
    "LeftShift",
    "RightShift",
    "LeftCtrl",
    "RightCtrl",
    "LeftAlt",
    "RightAlt",
    "CapsLock",
    "NumLock",
    "ScrollLock",
    "Insert",
    "Delete",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Up",
    "Down",
    "Left",
    "Right",
    "KP0",
    "KP1",
    "KP2",
    "KP3",
    "KP4",
    "KP5",
    "KP6",
    "KP7",
    "KP8",
    "KP9",
    "KPPeriod",
    "KPDivide",
    "KPMultiply",
    "KPMinus",
    "KPPlus",
    "KPEnter",
}};
static_assert(!kNames.back().empty(), "one name a key");

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<Keystroke> MapKey(Key key, Mods mods, uint8_t letter) {
  if (size_t(key) >= kRows.size()) return std::nullopt;
  Row row = kRows[size_t(key)];
  // A letter is the one the desktop's layout puts on that key (AZERTY's A sits on PC Q).
  if (row.lock == Lock::kCaps && letter >= 'a' && letter <= 'z')
    row = Letter(key, row.normal->scanCode, letter);
  // The BIOS looks at Alt first, then Ctrl, and only then at shift and the locks.
  if (mods & kAlt) return row.alt;
  if (mods & kCtrl) return row.ctrl;
  bool shift = (mods & kShift) != 0;
  if (row.lock == Lock::kCaps && (mods & kCapsLock)) shift = !shift;
  if (row.lock == Lock::kNum && (mods & kNumLock)) shift = !shift;
  return shift ? row.shift : row.normal;
}

std::string_view KeyName(Key key) {
  return size_t(key) < kNames.size() ? kNames[size_t(key)] : std::string_view();
}

std::optional<Key> KeyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (size_t i = 1; i < kNames.size(); ++i)
    if (SameLetters(kNames[i], name)) return Key(i);
  return std::nullopt;
}

bool IsScreenshotKey(Key key) { return key == Key::kF12; }

// The game reads no function key, and no browser keeps F8 for itself; during calibration any
// key would advance a screen, so the window swallows it.
bool IsMuteKey(Key key) { return key == Key::kF8; }

bool IsFullscreenToggle(Key key, Mods mods) {
  return (key == Key::kEnter || key == Key::kKeypadEnter) && (mods & kAlt) != 0;
}

KeyAction DecideKey(Key key, Mods mods, uint8_t letter, bool repeat, const KeyBindings& bindings) {
  KeyDoing window = IsScreenshotKey(key)            ? KeyDoing::kScreenshot
                    : IsFullscreenToggle(key, mods) ? KeyDoing::kFullscreen
                    : IsMuteKey(key)                ? KeyDoing::kMute
                                                    : KeyDoing::kNothing;
  if (window != KeyDoing::kNothing) return {repeat ? KeyDoing::kHeld : window, {}};
  // The last binding of a key wins, as the settings file's later lines do.
  std::optional<Keystroke> stroke;
  for (const KeyBinding& binding : bindings)
    if (binding.key == key) stroke = binding.stroke;
  if (!stroke) stroke = MapKey(key, mods, letter);
  if (!stroke) return {};
  return {KeyDoing::kKeystroke, *stroke};
}

}  // namespace frontend
