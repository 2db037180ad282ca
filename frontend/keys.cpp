// Key mapping, scan code set 1 as the BIOS reports it: one row a key, in Key's order.
#include "frontend/keys.h"

#include <array>
#include <cstddef>

namespace frontend {
namespace {

// Which lock changes a key: caps lock swaps shift on letters; num lock turns the keypad's
// cursor keys into digits.
enum class Lock : uint8_t { kNone, kCaps, kNum };

// One key: what the BIOS gives for it alone and with each modifier. Keypad keys give `normal`
// without num lock and `numLock` with it, whatever else is held.
struct Row {
  Key key = Key::kNone;
  Lock lock = Lock::kNone;
  std::optional<Keystroke> normal;  // none: the key gives no keystroke at all
  Keystroke shift, alt;
  std::optional<Keystroke> ctrl;    // none: control changes nothing
  Keystroke numLock;
};

constexpr Row Letter(Key key, uint8_t scan, uint8_t letter) {
  return {key, Lock::kCaps, Keystroke{scan, letter}, {scan, uint8_t(letter - 'a' + 'A')},
          {scan, 0}, Keystroke{scan, uint8_t(letter - 'a' + 1)}, {}};
}
constexpr Row Char(Key key, uint8_t scan, uint8_t plain, uint8_t shifted) {
  return {key, Lock::kNone, Keystroke{scan, plain}, {scan, shifted}, {scan, 0}, {}, {}};
}
constexpr Row Bare(Key key, uint8_t scan) { return Char(key, scan, 0, 0); }
constexpr Row Pad(Key key, uint8_t scan, uint8_t digit) {
  return {key, Lock::kNum, Keystroke{scan, 0}, {}, {}, {}, {scan, digit}};
}
constexpr Row Nothing(Key key) { return {key, Lock::kNone, std::nullopt, {}, {}, {}, {}}; }

using K = Key;
constexpr std::array<Row, size_t(Key::kCount)> kRows = {{
    Nothing(K::kNone),
    // Letters: scan codes by row, as on the PC.
    Letter(K::kA, 0x1E, 'a'), Letter(K::kB, 0x30, 'b'), Letter(K::kC, 0x2E, 'c'),
    Letter(K::kD, 0x20, 'd'), Letter(K::kE, 0x12, 'e'), Letter(K::kF, 0x21, 'f'),
    Letter(K::kG, 0x22, 'g'), Letter(K::kH, 0x23, 'h'), Letter(K::kI, 0x17, 'i'),
    Letter(K::kJ, 0x24, 'j'), Letter(K::kK, 0x25, 'k'), Letter(K::kL, 0x26, 'l'),
    Letter(K::kM, 0x32, 'm'), Letter(K::kN, 0x31, 'n'), Letter(K::kO, 0x18, 'o'),
    Letter(K::kP, 0x19, 'p'), Letter(K::kQ, 0x10, 'q'), Letter(K::kR, 0x13, 'r'),
    Letter(K::kS, 0x1F, 's'), Letter(K::kT, 0x14, 't'), Letter(K::kU, 0x16, 'u'),
    Letter(K::kV, 0x2F, 'v'), Letter(K::kW, 0x11, 'w'), Letter(K::kX, 0x2D, 'x'),
    Letter(K::kY, 0x15, 'y'), Letter(K::kZ, 0x2C, 'z'),
    Char(K::k1, 0x02, '1', '!'), Char(K::k2, 0x03, '2', '@'), Char(K::k3, 0x04, '3', '#'),
    Char(K::k4, 0x05, '4', '$'), Char(K::k5, 0x06, '5', '%'), Char(K::k6, 0x07, '6', '^'),
    Char(K::k7, 0x08, '7', '&'), Char(K::k8, 0x09, '8', '*'), Char(K::k9, 0x0A, '9', '('),
    Char(K::k0, 0x0B, '0', ')'),
    Bare(K::kF1, 0x3B), Bare(K::kF2, 0x3C), Bare(K::kF3, 0x3D), Bare(K::kF4, 0x3E),
    Bare(K::kF5, 0x3F), Bare(K::kF6, 0x40), Bare(K::kF7, 0x41), Bare(K::kF8, 0x42),
    Bare(K::kF9, 0x43), Bare(K::kF10, 0x44), Bare(K::kF11, 0x85),
    Nothing(K::kF12),  // the window's screenshot key: the machine never sees it
    Char(K::kEscape, 0x01, 0x1B, 0x1B),
    Char(K::kMinus, 0x0C, '-', '_'),
    Char(K::kEquals, 0x0D, '=', '+'),
    Char(K::kBackspace, 0x0E, 0x08, 0x08),
    Char(K::kTab, 0x0F, 0x09, 0x00),
    Char(K::kLeftBracket, 0x1A, '[', '{'),
    Char(K::kRightBracket, 0x1B, ']', '}'),
    Char(K::kEnter, 0x1C, 0x0D, 0x0D),
    Char(K::kSemicolon, 0x27, ';', ':'),
    Char(K::kApostrophe, 0x28, '\'', '"'),
    Char(K::kGrave, 0x29, '`', '~'),
    Char(K::kBackslash, 0x2B, '\\', '|'),
    Char(K::kIsoBackslash, 0x2B, '\\', '|'),
    Char(K::kComma, 0x33, ',', '<'),
    Char(K::kPeriod, 0x34, '.', '>'),
    Char(K::kSlash, 0x35, '/', '?'),
    Char(K::kSpace, 0x39, ' ', ' '),
    Nothing(K::kLeftShift), Nothing(K::kRightShift), Nothing(K::kLeftCtrl),
    Nothing(K::kRightCtrl), Nothing(K::kLeftAlt), Nothing(K::kRightAlt),
    Nothing(K::kCapsLock), Nothing(K::kNumLock), Nothing(K::kScrollLock),
    // The grey cluster: no character, the keypad's scan codes (the BIOS folds them together).
    Bare(K::kInsert, 0x52), Bare(K::kDelete, 0x53), Bare(K::kHome, 0x47), Bare(K::kEnd, 0x4F),
    Bare(K::kPageUp, 0x49), Bare(K::kPageDown, 0x51), Bare(K::kUp, 0x48), Bare(K::kDown, 0x50),
    Bare(K::kLeft, 0x4B), Bare(K::kRight, 0x4D),
    // The keypad: cursor keys, or digits with num lock.
    Pad(K::kKeypad0, 0x52, '0'), Pad(K::kKeypad1, 0x4F, '1'), Pad(K::kKeypad2, 0x50, '2'),
    Pad(K::kKeypad3, 0x51, '3'), Pad(K::kKeypad4, 0x4B, '4'), Pad(K::kKeypad5, 0x4C, '5'),
    Pad(K::kKeypad6, 0x4D, '6'), Pad(K::kKeypad7, 0x47, '7'), Pad(K::kKeypad8, 0x48, '8'),
    Pad(K::kKeypad9, 0x49, '9'), Pad(K::kKeypadPeriod, 0x53, '.'),
    Char(K::kKeypadDivide, 0x35, '/', '/'),
    Char(K::kKeypadMultiply, 0x37, '*', '*'),
    Char(K::kKeypadMinus, 0x4A, '-', '-'),
    Char(K::kKeypadPlus, 0x4E, '+', '+'),
    Char(K::kKeypadEnter, 0x1C, 0x0D, 0x0D),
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
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "Minus", "Equals", "Backspace", "Tab", "LeftBracket", "RightBracket", "Enter",
    "Semicolon", "Apostrophe", "Grave", "Backslash", "IsoBackslash", "Comma", "Period", "Slash",
    "Space",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "CapsLock", "NumLock", "ScrollLock",
    "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right",
    "KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9",
    "KPPeriod", "KPDivide", "KPMultiply", "KPMinus", "KPPlus", "KPEnter",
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
  if (!row.normal) return std::nullopt;
  if (row.lock == Lock::kNum) return (mods & kNumLock) ? row.numLock : *row.normal;
  // A letter is the one the desktop's layout puts on that key (AZERTY's A sits on PC Q).
  if (row.lock == Lock::kCaps && letter >= 'a' && letter <= 'z')
    row = Letter(key, row.normal->scanCode, letter);
  if (mods & kAlt) return row.alt;
  if ((mods & kCtrl) && row.ctrl) return *row.ctrl;
  bool shift = (mods & kShift) != 0;
  if (row.lock == Lock::kCaps && (mods & kCapsLock)) shift = !shift;
  return shift ? row.shift : *row.normal;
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

}  // namespace frontend
