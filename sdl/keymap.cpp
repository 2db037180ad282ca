// Key mapping, scan code set 1 as the BIOS reports it.
#include "sdl/keymap.h"

namespace sdlhost {
namespace {

// A key of the PC keyboard: its scan code and its character without and with shift
// (0 for none). `keypad` keys give their digit only with num lock.
struct PcKey {
  uint8_t scan;
  uint8_t plain;
  uint8_t shifted;
  // Off unless an entry sets it, so the keypad's Enter, /, *, - and + give their character with or
  // without num lock.
  bool keypad = false;
};

// Finds the key by place alone, with its US characters; MapKey applies layout and modifiers
// afterwards. Keys without an entry, such as shift or F12, give none and so no keystroke.
std::optional<PcKey> Lookup(SDL_Scancode s) {
  // Letters: scan codes by row, as on the PC.
  static constexpr uint8_t kLetterScan[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    int i = s - SDL_SCANCODE_A;
    // The table is indexed by alphabet, not by row: Q is i = 16 and gets 0x10.
    return PcKey{kLetterScan[i], uint8_t('a' + i), uint8_t('A' + i)};
  }
  static constexpr char kDigitShift[] = "!@#$%^&*()";
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) {
    int i = s - SDL_SCANCODE_1;  // 1..9 then 0
    // Key 3 has i = 2 and gives 0x04, '3' and '#'. Key 0 has i = 9 and gives 0x0B and ')', with
    // its digit chosen apart since '1' + 9 would be ':'.
    return PcKey{uint8_t(0x02 + i), uint8_t(i == 9 ? '0' : '1' + i), uint8_t(kDigitShift[i])};
  }
  // The run ends at F10 (0x3B + 9 = 0x44); F11's code does not follow on and stands in the switch.
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return PcKey{uint8_t(0x3B + (s - SDL_SCANCODE_F1)), 0, 0};
  switch (s) {
    case SDL_SCANCODE_ESCAPE: return PcKey{0x01, 0x1B, 0x1B};
    case SDL_SCANCODE_MINUS: return PcKey{0x0C, '-', '_'};
    case SDL_SCANCODE_EQUALS: return PcKey{0x0D, '=', '+'};
    case SDL_SCANCODE_BACKSPACE: return PcKey{0x0E, 0x08, 0x08};
    // With shift, Tab keeps its scan code but has character 0.
    case SDL_SCANCODE_TAB: return PcKey{0x0F, 0x09, 0x00};
    case SDL_SCANCODE_LEFTBRACKET: return PcKey{0x1A, '[', '{'};
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey{0x1B, ']', '}'};
    case SDL_SCANCODE_RETURN: return PcKey{0x1C, 0x0D, 0x0D};
    case SDL_SCANCODE_KP_ENTER: return PcKey{0x1C, 0x0D, 0x0D};
    case SDL_SCANCODE_SEMICOLON: return PcKey{0x27, ';', ':'};
    case SDL_SCANCODE_APOSTROPHE: return PcKey{0x28, '\'', '"'};
    case SDL_SCANCODE_GRAVE: return PcKey{0x29, '`', '~'};
    case SDL_SCANCODE_BACKSLASH: return PcKey{0x2B, '\\', '|'};
    case SDL_SCANCODE_NONUSBACKSLASH: return PcKey{0x2B, '\\', '|'};
    case SDL_SCANCODE_COMMA: return PcKey{0x33, ',', '<'};
    case SDL_SCANCODE_PERIOD: return PcKey{0x34, '.', '>'};
    case SDL_SCANCODE_SLASH: return PcKey{0x35, '/', '?'};
    case SDL_SCANCODE_KP_DIVIDE: return PcKey{0x35, '/', '/'};
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey{0x37, '*', '*'};
    case SDL_SCANCODE_SPACE: return PcKey{0x39, ' ', ' '};
    case SDL_SCANCODE_KP_MINUS: return PcKey{0x4A, '-', '-'};
    case SDL_SCANCODE_KP_PLUS: return PcKey{0x4E, '+', '+'};
    // The grey cluster: no character, the keypad's scan codes (the BIOS folds them together).
    case SDL_SCANCODE_HOME: return PcKey{0x47, 0, 0};
    case SDL_SCANCODE_UP: return PcKey{0x48, 0, 0};
    case SDL_SCANCODE_PAGEUP: return PcKey{0x49, 0, 0};
    case SDL_SCANCODE_LEFT: return PcKey{0x4B, 0, 0};
    case SDL_SCANCODE_RIGHT: return PcKey{0x4D, 0, 0};
    case SDL_SCANCODE_END: return PcKey{0x4F, 0, 0};
    case SDL_SCANCODE_DOWN: return PcKey{0x50, 0, 0};
    case SDL_SCANCODE_PAGEDOWN: return PcKey{0x51, 0, 0};
    case SDL_SCANCODE_INSERT: return PcKey{0x52, 0, 0};
    case SDL_SCANCODE_DELETE: return PcKey{0x53, 0, 0};
    case SDL_SCANCODE_F11: return PcKey{0x85, 0, 0};
    // The keypad: cursor keys, or digits with num lock.
    case SDL_SCANCODE_KP_7: return PcKey{0x47, '7', '7', true};
    case SDL_SCANCODE_KP_8: return PcKey{0x48, '8', '8', true};
    case SDL_SCANCODE_KP_9: return PcKey{0x49, '9', '9', true};
    case SDL_SCANCODE_KP_4: return PcKey{0x4B, '4', '4', true};
    case SDL_SCANCODE_KP_5: return PcKey{0x4C, '5', '5', true};
    case SDL_SCANCODE_KP_6: return PcKey{0x4D, '6', '6', true};
    case SDL_SCANCODE_KP_1: return PcKey{0x4F, '1', '1', true};
    case SDL_SCANCODE_KP_2: return PcKey{0x50, '2', '2', true};
    case SDL_SCANCODE_KP_3: return PcKey{0x51, '3', '3', true};
    case SDL_SCANCODE_KP_0: return PcKey{0x52, '0', '0', true};
    case SDL_SCANCODE_KP_PERIOD: return PcKey{0x53, '.', '.', true};
    default: return std::nullopt;
  }
}

}  // namespace

// The order of the tests below decides when several modifiers are held: the keypad rule comes
// first, then alt, then control on letters, and last caps lock and shift.
std::optional<Keystroke> MapKey(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mods) {
  std::optional<PcKey> key = Lookup(scancode);
  if (!key) return std::nullopt;
  bool shift = (mods & KMOD_SHIFT) != 0;
  uint8_t plain = key->plain, shifted = key->shifted;
  // Judged from the key's place, before the layout is considered; a key code that is no letter
  // leaves the US letter standing.
  bool letter = plain >= 'a' && plain <= 'z';
  // A letter is the one the desktop's layout puts on that key (AZERTY's A sits on PC Q).
  if (letter && keycode >= SDLK_a && keycode <= SDLK_z) {
    // Only the characters change. AZERTY's A keeps scan code 0x10, that of PC Q, with 'a' and 'A'.
    plain = uint8_t(keycode);
    shifted = uint8_t(keycode - 'a' + 'A');
  }
  // Keypad 7 gives 0x47 with character 0, the same keystroke as Home; with num lock on it gives
  // 0x47 and '7', and shift, control and alt make no difference.
  if (key->keypad && !(mods & KMOD_NUM)) return Keystroke{key->scan, 0};
  if (key->keypad) return Keystroke{key->scan, plain};
  if (mods & KMOD_ALT) return Keystroke{key->scan, 0};
  // Ctrl+C gives 'c' - 'a' + 1 = 3 with scan code 0x2E. On other keys control is ignored.
  if (letter && (mods & KMOD_CTRL)) return Keystroke{key->scan, uint8_t(plain - 'a' + 1)};
  // Caps lock reverses shift for letters only: with both, A gives 'a', while the 1 key with caps
  // lock alone stays '1'.
  if (letter && (mods & KMOD_CAPS)) shift = !shift;
  return Keystroke{key->scan, shift ? shifted : plain};
}

bool IsScreenshotKey(SDL_Keycode keycode) { return keycode == SDLK_F12; }

// MapKey would turn Alt+Enter into scan code 0x1C with character 0, so a caller that keeps the
// toggle from the game must ask here first.
bool IsFullscreenToggle(SDL_Keycode keycode, uint16_t mods) {
  return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (mods & KMOD_ALT) != 0;
}

}  // namespace sdlhost
