#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "frontend/keys.h"

namespace {

using frontend::Key;
using frontend::Keystroke;
using frontend::MapKey;
using frontend::Mods;
using frontend::kAlt;
using frontend::kCapsLock;
using frontend::kCtrl;
using frontend::kNumLock;
using frontend::kShift;

struct Case {
  const char* what;
  Key key;
  Mods mods;
  uint8_t letter;  // the desktop layout's letter on the key, 0 for the PC's own
  uint8_t scan, character;
};

TEST(Keys, KeysBecomeBiosKeystrokes) {
  const Case cases[] = {
      {"grey up", Key::kUp, 0, 0, 0x48, 0},
      {"grey left", Key::kLeft, 0, 0, 0x4B, 0},
      {"grey right", Key::kRight, 0, 0, 0x4D, 0},
      {"grey down", Key::kDown, 0, 0, 0x50, 0},
      {"shifted arrow", Key::kRight, kShift, 0, 0x4D, 0},
      {"keypad up", Key::kKeypad8, 0, 0, 0x48, 0},
      {"keypad left", Key::kKeypad4, 0, 0, 0x4B, 0},
      {"keypad right", Key::kKeypad6, 0, 0, 0x4D, 0},
      {"keypad down", Key::kKeypad2, 0, 0, 0x50, 0},
      {"keypad 8 with num lock", Key::kKeypad8, kNumLock, 0, 0x48, '8'},
      {"keypad 8 with num lock and shift", Key::kKeypad8, kNumLock | kShift, 0, 0x48, '8'},
      {"keypad period with num lock", Key::kKeypadPeriod, kNumLock, 0, 0x53, '.'},
      {"keypad star", Key::kKeypadMultiply, 0, 0, 0x37, '*'},
      {"escape", Key::kEscape, 0, 0, 0x01, 0x1B},
      {"enter", Key::kEnter, 0, 0, 0x1C, 0x0D},
      {"keypad enter", Key::kKeypadEnter, 0, 0, 0x1C, 0x0D},
      {"space", Key::kSpace, 0, 0, 0x39, 0x20},
      {"h", Key::kH, 0, 0, 0x23, 'h'},
      {"shift h", Key::kH, kShift, 0, 0x23, 'H'},
      {"caps h", Key::kH, kCapsLock, 0, 0x23, 'H'},
      {"caps shift h", Key::kH, kCapsLock | kShift, 0, 0x23, 'h'},
      {"caps 1", Key::k1, kCapsLock, 0, 0x02, '1'},
      {"k", Key::kK, 0, 0, 0x25, 'k'},
      {"m", Key::kM, 0, 0, 0x32, 'm'},
      {"p", Key::kP, 0, 0, 0x19, 'p'},
      {"q", Key::kQ, 0, 0, 0x10, 'q'},
      {"z", Key::kZ, 0, 0, 0x2C, 'z'},
      {"azerty a on the q key", Key::kQ, 0, 'a', 0x10, 'a'},
      {"azerty shift a on the q key", Key::kQ, kShift, 'a', 0x10, 'A'},
      {"azerty control a on the q key", Key::kQ, kCtrl, 'a', 0x10, 0x01},
      {"control c", Key::kC, kCtrl, 0, 0x2E, 0x03},
      {"control 1 changes nothing", Key::k1, kCtrl, 0, 0x02, '1'},
      {"alt x", Key::kX, kAlt, 0, 0x2D, 0},
      {"alt 1", Key::k1, kAlt, 0, 0x02, 0},
      {"1", Key::k1, 0, 0, 0x02, '1'},
      {"shift 1", Key::k1, kShift, 0, 0x02, '!'},
      {"0", Key::k0, 0, 0, 0x0B, '0'},
      {"minus", Key::kMinus, 0, 0, 0x0C, '-'},
      {"backspace", Key::kBackspace, 0, 0, 0x0E, 0x08},
      {"tab", Key::kTab, 0, 0, 0x0F, 0x09},
      {"shift tab", Key::kTab, kShift, 0, 0x0F, 0x00},
      {"slash", Key::kSlash, kShift, 0, 0x35, '?'},
      {"iso backslash", Key::kIsoBackslash, 0, 0, 0x2B, '\\'},
      {"f1", Key::kF1, 0, 0, 0x3B, 0},
      {"f10", Key::kF10, 0, 0, 0x44, 0},
      {"f11", Key::kF11, 0, 0, 0x85, 0},
      {"home", Key::kHome, 0, 0, 0x47, 0},
      {"delete", Key::kDelete, 0, 0, 0x53, 0},
  };
  for (const Case& c : cases) {
    std::optional<Keystroke> k = MapKey(c.key, c.mods, c.letter);
    ASSERT_TRUE(k.has_value()) << c.what;
    EXPECT_EQ(k->scanCode, c.scan) << c.what;
    EXPECT_EQ(k->charCode, c.character) << c.what;
  }
}

TEST(Keys, ModifiersLocksAndKeysThePcLacksGiveNothing) {
  for (Key k : {Key::kNone, Key::kLeftShift, Key::kRightCtrl, Key::kLeftAlt, Key::kRightAlt,
                Key::kCapsLock, Key::kNumLock, Key::kScrollLock, Key::kF12, Key::kCount})
    EXPECT_FALSE(MapKey(k, 0).has_value()) << int(k);
}

TEST(Keys, WindowKeysAreTheHosts) {
  EXPECT_TRUE(frontend::IsScreenshotKey(Key::kF12));
  EXPECT_FALSE(frontend::IsScreenshotKey(Key::kF11));
  EXPECT_TRUE(frontend::IsFullscreenToggle(Key::kEnter, kAlt));
  EXPECT_TRUE(frontend::IsFullscreenToggle(Key::kKeypadEnter, kAlt | kShift));
  EXPECT_FALSE(frontend::IsFullscreenToggle(Key::kEnter, 0));
  EXPECT_FALSE(frontend::IsFullscreenToggle(Key::kSpace, kAlt));
  EXPECT_TRUE(frontend::IsMuteKey(Key::kF8));
  EXPECT_FALSE(frontend::IsMuteKey(Key::kF9));
}

// Every key has one name, and the name gives the key back in any case.
TEST(Keys, EachKeyHasANameThatGivesItBack) {
  std::set<std::string_view> seen;
  for (int i = int(Key::kNone) + 1; i < int(Key::kCount); ++i) {
    std::string_view name = frontend::KeyName(Key(i));
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    EXPECT_EQ(frontend::KeyFromName(name), Key(i)) << name;
  }
  const std::pair<const char*, std::optional<Key>> cases[] = {
      {"space", Key::kSpace}, {"KP0", Key::kKeypad0}, {"pageup", Key::kPageUp},
      {"f8", Key::kF8},       {"a", Key::kA},         {"Left", Key::kLeft},
      {"", std::nullopt},     {"Hyperspace", std::nullopt}, {"F13", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(frontend::KeyFromName(name), key) << name;
  EXPECT_EQ(frontend::KeyName(Key::kNone), "");
  EXPECT_EQ(frontend::KeyName(Key::kCount), "");
}

}  // namespace
