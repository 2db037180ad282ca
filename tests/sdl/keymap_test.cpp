/*
 * Checks how an SDL key press becomes a BIOS keystroke, a scan code paired with a character, and
 * which keys the window takes for itself. MapKey gets the key's position, the layout's keycode and
 * the modifier state, and answers with an optional that is empty when the press gives no
 * keystroke. The screenshot and fullscreen tests are separate functions that look at the keycode,
 * the latter with the modifiers too. The calls share no state, so the table's rows can stand in
 * any order.
 */
#include <gtest/gtest.h>

#include "sdl/keymap.h"

namespace {

using sdlhost::Keystroke;
using sdlhost::MapKey;

struct Case {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  uint16_t mods;
  // A character of 0 means the key has none, as with arrows and function keys; the scan code alone
  // then tells them apart.
  uint8_t scan, character;
};

// Position and layout count separately: the azerty row keeps the Q key's scan code 0x10 but gives
// 'a'. Modifiers change the character and leave the scan code alone: Caps Lock and Shift together
// cancel back to 'h', Control turns 'c' (0x63) into its low five bits, 0x03, and Alt leaves 0.
TEST(Keymap, KeysBecomeBiosKeystrokes) {
  const Case cases[] = {
      {"grey up", SDL_SCANCODE_UP, SDLK_UP, 0, 0x48, 0},
      {"grey left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 0x4B, 0},
      {"grey right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 0x4D, 0},
      {"grey down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 0x50, 0},
      {"shifted arrow", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT, 0x4D, 0},
      {"keypad up", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, 0x48, 0},
      {"keypad left", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, 0x4B, 0},
      {"keypad right", SDL_SCANCODE_KP_6, SDLK_KP_6, 0, 0x4D, 0},
      {"keypad down", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, 0x50, 0},
      {"keypad 8 with num lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x48, '8'},
      {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0x01, 0x1B},
      {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0x1C, 0x0D},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0x1C, 0x0D},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0x39, 0x20},
      {"h", SDL_SCANCODE_H, SDLK_h, 0, 0x23, 'h'},
      {"shift h", SDL_SCANCODE_H, SDLK_h, KMOD_RSHIFT, 0x23, 'H'},
      {"caps h", SDL_SCANCODE_H, SDLK_h, KMOD_CAPS, 0x23, 'H'},
      {"caps shift h", SDL_SCANCODE_H, SDLK_h, KMOD_CAPS | KMOD_LSHIFT, 0x23, 'h'},
      {"k", SDL_SCANCODE_K, SDLK_k, 0, 0x25, 'k'},
      {"m", SDL_SCANCODE_M, SDLK_m, 0, 0x32, 'm'},
      {"p", SDL_SCANCODE_P, SDLK_p, 0, 0x19, 'p'},
      {"q", SDL_SCANCODE_Q, SDLK_q, 0, 0x10, 'q'},
      {"z", SDL_SCANCODE_Z, SDLK_z, 0, 0x2C, 'z'},
      {"azerty a on the q key", SDL_SCANCODE_Q, SDLK_a, 0, 0x10, 'a'},
      {"control c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, 0x2E, 0x03},
      {"alt x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D, 0},
      {"1", SDL_SCANCODE_1, SDLK_1, 0, 0x02, '1'},
      {"shift 1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, 0x02, '!'},
      {"0", SDL_SCANCODE_0, SDLK_0, 0, 0x0B, '0'},
      {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0, 0x0C, '-'},
      {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 0x0E, 0x08},
      {"tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, 0x0F, 0x09},
      {"slash", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, 0x35, '?'},
      {"f1", SDL_SCANCODE_F1, SDLK_F1, 0, 0x3B, 0},
      {"f10", SDL_SCANCODE_F10, SDLK_F10, 0, 0x44, 0},
      {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, 0x47, 0},
      {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0x53, 0},
  };
  for (const Case& c : cases) {
    std::optional<Keystroke> k = MapKey(c.scancode, c.keycode, c.mods);
    // Must be an ASSERT, since the next lines dereference the optional; a failure here also ends
    // the test before the remaining rows.
    ASSERT_TRUE(k.has_value()) << c.what;
    EXPECT_EQ(k->scanCode, c.scan) << c.what;
    EXPECT_EQ(k->charCode, c.character) << c.what;
  }
}

// The result must be empty rather than a keystroke of zeros, so pressing Shift alone does not
// count as a key.
TEST(Keymap, ModifiersAloneGiveNothing) {
  for (SDL_Scancode s : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_LGUI,
                         SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR})
    EXPECT_FALSE(MapKey(s, SDL_GetKeyFromScancode(s), 0).has_value()) << SDL_GetScancodeName(s);
}

TEST(Keymap, WindowKeysAreTheHosts) {
  EXPECT_TRUE(sdlhost::IsScreenshotKey(SDLK_F12));
  EXPECT_FALSE(sdlhost::IsScreenshotKey(SDLK_F11));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDLK_KP_ENTER, KMOD_RALT));
  // Enter without Alt must be refused here, because the table above expects it to give the
  // keystroke 0x1C, 0x0D.
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDLK_RETURN, 0));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDLK_SPACE, KMOD_LALT));
}

}  // namespace
