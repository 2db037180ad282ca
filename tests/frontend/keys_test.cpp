// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/keys/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "frontend/config/settings.h"
#include "frontend/keys/event_codes.h"

namespace {

using frontend::kAlt;
using frontend::kCapsLock;
using frontend::kCtrl;
using frontend::Key;
using frontend::Keystroke;
using frontend::kNumLock;
using frontend::kShift;
using frontend::MapKey;
using frontend::Mods;

// The packed words in the tables are positive, so -1 stands apart from them and can share the int
// field with them.
constexpr int kNothing = -1;  // function 00h gives no keystroke

// Rows fill this by position, so the field order is part of the tables. The word packs both bytes
// of a keystroke: 0x4B34 is scan code 0x4B with character 0x34, the digit 4. Modifiers and locks
// are bits, joined with |, and 0 means none held.
struct Case {
  const char* what;
  Key key;
  Mods mods;
  uint8_t letter;  // the desktop layout's letter on the key, 0 for the PC's own
  int word;        // scan code high, character low, as function 00h returns it; or kNothing
};

// Runs one row through MapKey and compares the packed result. It is a void function because
// ASSERT_TRUE returns from the function it stands in: a failed row leaves Check, and the caller's
// loop goes on to the next row.
void Check(const Case& c) {
  std::optional<Keystroke> k = MapKey(c.key, c.mods, c.letter);
  // Rows that expect nothing are settled first, since the code further down reads through the
  // optional, which is empty when such a row behaves as expected.
  if (c.word == kNothing) {
    // The failure text shows the unwanted keystroke in hex. The test on k keeps the expression
    // from reading an empty optional.
    EXPECT_FALSE(k.has_value()) << c.what << " gave " << std::hex
                                << (k ? k->scanCode << 8 | k->charCode : 0);
    return;
  }
  // Has to be an ASSERT: an EXPECT would carry on and dereference an empty optional in the
  // comparison below.
  ASSERT_TRUE(k.has_value()) << c.what;
  // The shift binds tighter than the |, so 0x1E and 0x61 become 0x1E00 | 0x61 = 0x1E61. gtest
  // prints the two ints in decimal; the streamed text repeats the result in hex, to match the
  // table.
  EXPECT_EQ(k->scanCode << 8 | k->charCode, c.word)
      << c.what << std::hex << " gave " << (k->scanCode << 8 | k->charCode);
}

// Every row measured on a PC through function 00h, exactly.
TEST(Keys, GivesWhatThePcGaveThroughFunction00h) {
  // Grey arrows and keypad arrows share scan codes, and num lock changes just the character:
  // keypad left goes from 0x4B00 to 0x4B34. Ctrl gives left and right scan codes of their own,
  // 0x73 and 0x74, while ctrl with up or down, and alt with an arrow, give nothing. Shift leaves a
  // grey arrow as it was.
  const Case cases[] = {
      {"grey left", Key::kLeft, 0, 0, 0x4B00},
      {"grey right", Key::kRight, 0, 0, 0x4D00},
      {"grey up", Key::kUp, 0, 0, 0x4800},
      {"grey down", Key::kDown, 0, 0, 0x5000},
      {"keypad left", Key::kKeypad4, 0, 0, 0x4B00},
      {"keypad right", Key::kKeypad6, 0, 0, 0x4D00},
      {"keypad up", Key::kKeypad8, 0, 0, 0x4800},
      {"keypad down", Key::kKeypad2, 0, 0, 0x5000},
      {"keypad left, num lock", Key::kKeypad4, kNumLock, 0, 0x4B34},
      {"keypad right, num lock", Key::kKeypad6, kNumLock, 0, 0x4D36},
      {"keypad up, num lock", Key::kKeypad8, kNumLock, 0, 0x4838},
      {"keypad down, num lock", Key::kKeypad2, kNumLock, 0, 0x5032},
      {"ctrl left", Key::kLeft, kCtrl, 0, 0x7300},
      {"ctrl right", Key::kRight, kCtrl, 0, 0x7400},
      {"ctrl up", Key::kUp, kCtrl, 0, kNothing},
      {"ctrl down", Key::kDown, kCtrl, 0, kNothing},
      {"alt left", Key::kLeft, kAlt, 0, kNothing},
      {"alt right", Key::kRight, kAlt, 0, kNothing},
      {"alt up", Key::kUp, kAlt, 0, kNothing},
      {"alt down", Key::kDown, kAlt, 0, kNothing},
      {"shift left", Key::kLeft, kShift, 0, 0x4B00},
      {"shift right", Key::kRight, kShift, 0, 0x4D00},
      {"home", Key::kHome, 0, 0, 0x4700},
      {"end", Key::kEnd, 0, 0, 0x4F00},
      {"a", Key::kA, 0, 0, 0x1E61},
      {"shift a", Key::kA, kShift, 0, 0x1E41},
      {"ctrl a", Key::kA, kCtrl, 0, 0x1E01},
      {"f1", Key::kF1, 0, 0, 0x3B00},
      {"f11", Key::kF11, 0, 0, kNothing},
      {"f12", Key::kF12, 0, 0, kNothing},
  };
  for (const Case& c : cases) Check(c);
}

// The rest from the BIOS's published tables, and how modifiers and locks combine.
TEST(Keys, KeysBecomeBiosKeystrokes) {
  // Shift and a lock cancel out: keypad 8 gives the digit with either num lock or shift, and the
  // cursor key with both; caps lock does the same to letters but leaves the 1 alone. Alt beats
  // ctrl, and ctrl beats shift. A layout letter replaces the character and not the scan code: 'a'
  // on the Q key keeps 0x10 and gives 0x1061, then 0x1001 with ctrl, the letter's place in the
  // alphabet, and 0x1000 with alt.
  const Case cases[] = {
      {"keypad 8, num lock and shift: the cursor key again", Key::kKeypad8, kNumLock | kShift, 0,
       0x4800},
      {"keypad 8, shift: the digit", Key::kKeypad8, kShift, 0, 0x4838},
      {"keypad 5", Key::kKeypad5, 0, 0, kNothing},
      {"keypad 5, num lock", Key::kKeypad5, kNumLock, 0, 0x4C35},
      {"keypad period, num lock", Key::kKeypadPeriod, kNumLock, 0, 0x532E},
      {"ctrl keypad left, num lock", Key::kKeypad4, kCtrl | kNumLock, 0, 0x7300},
      {"ctrl keypad up", Key::kKeypad8, kCtrl, 0, kNothing},
      {"alt keypad 4 starts a typed code", Key::kKeypad4, kAlt | kNumLock, 0, kNothing},
      {"keypad star", Key::kKeypadMultiply, 0, 0, 0x372A},
      {"keypad slash", Key::kKeypadDivide, 0, 0, 0x352F},
      {"escape", Key::kEscape, 0, 0, 0x011B},
      {"ctrl escape", Key::kEscape, kCtrl, 0, 0x011B},
      {"alt escape", Key::kEscape, kAlt, 0, kNothing},
      {"enter", Key::kEnter, 0, 0, 0x1C0D},
      {"ctrl enter", Key::kEnter, kCtrl, 0, 0x1C0A},
      {"keypad enter", Key::kKeypadEnter, 0, 0, 0x1C0D},
      {"space", Key::kSpace, 0, 0, 0x3920},
      {"alt space", Key::kSpace, kAlt, 0, 0x3920},
      {"h", Key::kH, 0, 0, 0x2368},
      {"shift h", Key::kH, kShift, 0, 0x2348},
      {"caps h", Key::kH, kCapsLock, 0, 0x2348},
      {"caps shift h", Key::kH, kCapsLock | kShift, 0, 0x2368},
      {"caps 1", Key::k1, kCapsLock, 0, 0x0231},
      {"num lock h", Key::kH, kNumLock, 0, 0x2368},
      {"k", Key::kK, 0, 0, 0x256B},
      {"m", Key::kM, 0, 0, 0x326D},
      {"p", Key::kP, 0, 0, 0x1970},
      {"q", Key::kQ, 0, 0, 0x1071},
      {"z", Key::kZ, 0, 0, 0x2C7A},
      {"azerty a on the q key", Key::kQ, 0, 'a', 0x1061},
      {"azerty shift a on the q key", Key::kQ, kShift, 'a', 0x1041},
      {"azerty ctrl a on the q key", Key::kQ, kCtrl, 'a', 0x1001},
      {"azerty alt a on the q key", Key::kQ, kAlt, 'a', 0x1000},
      {"ctrl c", Key::kC, kCtrl, 0, 0x2E03},
      {"ctrl shift c", Key::kC, kCtrl | kShift, 0, 0x2E03},
      {"alt x", Key::kX, kAlt, 0, 0x2D00},
      {"ctrl alt x: alt wins", Key::kX, kCtrl | kAlt, 0, 0x2D00},
      {"1", Key::k1, 0, 0, 0x0231},
      {"shift 1", Key::k1, kShift, 0, 0x0221},
      {"ctrl 1", Key::k1, kCtrl, 0, kNothing},
      {"ctrl 2", Key::k2, kCtrl, 0, 0x0300},
      {"ctrl 6", Key::k6, kCtrl, 0, 0x071E},
      {"alt 1", Key::k1, kAlt, 0, 0x7800},
      {"alt 0", Key::k0, kAlt, 0, 0x8100},
      {"alt equals", Key::kEquals, kAlt, 0, 0x8300},
      {"0", Key::k0, 0, 0, 0x0B30},
      {"minus", Key::kMinus, 0, 0, 0x0C2D},
      {"ctrl minus", Key::kMinus, kCtrl, 0, 0x0C1F},
      {"backspace", Key::kBackspace, 0, 0, 0x0E08},
      {"ctrl backspace", Key::kBackspace, kCtrl, 0, 0x0E7F},
      {"alt backspace", Key::kBackspace, kAlt, 0, kNothing},
      {"tab", Key::kTab, 0, 0, 0x0F09},
      {"shift tab", Key::kTab, kShift, 0, 0x0F00},
      {"alt tab", Key::kTab, kAlt, 0, kNothing},
      {"ctrl left bracket", Key::kLeftBracket, kCtrl, 0, 0x1A1B},
      {"shift slash", Key::kSlash, kShift, 0, 0x353F},
      {"alt comma", Key::kComma, kAlt, 0, kNothing},
      {"iso backslash", Key::kIsoBackslash, 0, 0, 0x2B5C},
      {"f10", Key::kF10, 0, 0, 0x4400},
      {"shift f11", Key::kF11, kShift, 0, kNothing},
      {"ctrl home", Key::kHome, kCtrl, 0, 0x7700},
      {"ctrl end", Key::kEnd, kCtrl, 0, 0x7500},
      {"ctrl page up", Key::kPageUp, kCtrl, 0, 0x8400},
      {"ctrl page down", Key::kPageDown, kCtrl, 0, 0x7600},
      {"alt home", Key::kHome, kAlt, 0, kNothing},
      {"grey up, num lock", Key::kUp, kNumLock, 0, 0x4800},
      {"delete", Key::kDelete, 0, 0, 0x5300},
  };
  for (const Case& c : cases) Check(c);
}

// F1 to F10 have consecutive scan codes under each modifier, so a range is described by the code
// F1 gives, and key i is expected at first + i with character 0. F10 alone is 0x3B + 9 = 0x44.
TEST(Keys, FunctionKeysRunThroughTheirRangeWithEachModifier) {
  const Key keys[] = {Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5,
                      Key::kF6, Key::kF7, Key::kF8, Key::kF9, Key::kF10};
  // One modifier combination and the start of its run of ten codes.
  struct Range {
    Mods mods;
    int first;  // the scan code F1 gives
  };
  // The runs for shift, ctrl and alt follow on from one another: shift ends at 0x54 + 9 = 0x5D and
  // ctrl starts at 0x5E, ctrl ends at 0x67 and alt starts at 0x68. An offset wrong by one would
  // therefore land in a neighbour's run. The last two rows fix the precedence, ctrl over shift and
  // alt over ctrl.
  for (Range r : {Range{0, 0x3B}, Range{kShift, 0x54}, Range{kCtrl, 0x5E}, Range{kAlt, 0x68},
                  Range{kShift | kCtrl, 0x5E}, Range{kCtrl | kAlt, 0x68}}) {
    for (int i = 0; i < 10; ++i) {
      // No layout letter is passed, as function keys carry no character.
      std::optional<Keystroke> k = MapKey(keys[i], r.mods);
      // Stops the whole test here, unlike in Check, because the next line dereferences k.
      ASSERT_TRUE(k.has_value()) << "F" << i + 1 << " mods " << int(r.mods);
      // The outer parentheses keep the comma inside the braces from splitting the macro's
      // arguments. The sum is an int and is cast to a byte explicitly; the largest, 0x68 + 9 =
      // 0x71, fits.
      EXPECT_EQ(*k, (Keystroke{uint8_t(r.first + i), 0}))
          << "F" << i + 1 << " mods " << int(r.mods);
    }
  }
}

// Modifier and lock keys change what other keys give but yield no keystroke themselves, even with
// another modifier down.
TEST(Keys, ModifiersLocksAndKeysThePcLacksGiveNothing) {
  // kNone and kCount lie just outside the real keys, so this also pins that MapKey answers with an
  // empty result for values that are not keys.
  for (Key k : {Key::kNone, Key::kLeftShift, Key::kRightCtrl, Key::kLeftAlt, Key::kRightAlt,
                Key::kCapsLock, Key::kNumLock, Key::kScrollLock, Key::kF12, Key::kCount})
    for (Mods m : {Mods(0), kShift, kCtrl, kAlt})
      EXPECT_FALSE(MapKey(k, m).has_value()) << int(k) << " mods " << int(m);
}

// What a key press is, as every host decides it.
TEST(Keys, DecideKeyTellsTheWindowsKeysBindingsAndKeystrokesApart) {
  using frontend::DecideKey;
  using frontend::KeyAction;
  using frontend::KeyDoing;
  // Both bindings yield something other than the key's own keystroke, so a row can tell which path
  // was taken: space gives the up arrow's 0x4800 instead of 0x3920, and Q gives escape's 0x011B.
  const frontend::KeyBindings bound = {{Key::kSpace, {0x48, 0}}, {Key::kQ, {0x01, 0x1B}}};
  // A value-initialised action, so the rows using it also require that a default KeyAction means
  // nothing is to be done.
  const KeyAction nothing{};
  auto stroke = [](uint8_t scan, uint8_t ch) {
    return KeyAction{KeyDoing::kKeystroke, {scan, ch}};
  };
  // One key event and the action expected for it. repeat marks an event that comes from a key
  // being held down rather than from a fresh press.
  struct Row {
    const char* what;
    Key key;
    Mods mods;
    uint8_t letter;
    bool repeat;
    KeyAction action;
  };
  // The rows pin an order of decisions: the window's own keys, then bindings, then the keystroke
  // MapKey would give. Held window keys turn into kHeld, so holding F8 does not flip the sound
  // back and forth, while bound and typed keys go on repeating. A binding ignores modifiers and
  // the layout letter: Q with alt and 'a' still gives 0x01, 0x1B. Alt+Enter needs both parts,
  // since Enter alone and Alt+A are typed.
  const Row rows[] = {
      {"f12 takes a screenshot", Key::kF12, 0, 0, false, {KeyDoing::kScreenshot, {}}},
      {"ctrl f12 too", Key::kF12, kCtrl, 0, false, {KeyDoing::kScreenshot, {}}},
      {"f12 held does nothing more", Key::kF12, 0, 0, true, {KeyDoing::kHeld, {}}},
      {"alt enter toggles fullscreen", Key::kEnter, kAlt, 0, false, {KeyDoing::kFullscreen, {}}},
      {"alt keypad enter too",
       Key::kKeypadEnter,
       kAlt | kShift,
       0,
       false,
       {KeyDoing::kFullscreen, {}}},
      {"alt enter held", Key::kEnter, kAlt, 0, true, {KeyDoing::kHeld, {}}},
      {"enter alone is typed", Key::kEnter, 0, 0, false, stroke(0x1C, 0x0D)},
      {"alt a is no toggle", Key::kA, kAlt, 0, false, stroke(0x1E, 0)},
      {"f8 mutes", Key::kF8, 0, 0, false, {KeyDoing::kMute, {}}},
      {"shift f8 too", Key::kF8, kShift, 0, false, {KeyDoing::kMute, {}}},
      {"f8 held", Key::kF8, 0, 0, true, {KeyDoing::kHeld, {}}},
      {"f9 is typed", Key::kF9, 0, 0, false, stroke(0x43, 0)},
      {"a bound key gives its input", Key::kSpace, 0, 0, false, stroke(0x48, 0)},
      {"whatever modifiers", Key::kSpace, kCtrl | kShift | kNumLock, 0, false, stroke(0x48, 0)},
      {"and held, repeats", Key::kQ, kAlt, 'a', true, stroke(0x01, 0x1B)},
      {"an unbound key types its own", Key::kA, kShift, 0, false, stroke(0x1E, 'A')},
      {"the pc's letter without the layout's", Key::kW, 0, 0, false, stroke(0x11, 'w')},
      {"the layout's letter on the key", Key::kA, 0, 'q', false, stroke(0x1E, 'q')},
      {"held, a keystroke repeats", Key::kLeft, 0, 0, true, stroke(0x4B, 0)},
      {"a modifier alone is nothing", Key::kLeftShift, kShift, 0, false, nothing},
      {"nor is alt up", Key::kUp, kAlt, 0, false, nothing},
      {"nor a key the pc lacks", Key::kNone, 0, 0, false, nothing},
  };
  // Both halves are checked with EXPECT, so a wrong kind of action does not hide a wrong keystroke
  // in the same row.
  for (const Row& row : rows) {
    KeyAction got = DecideKey(row.key, row.mods, row.letter, row.repeat, bound);
    // Compared as ints so that a failure prints plain numbers.
    EXPECT_EQ(int(got.doing), int(row.action.doing)) << row.what;
    // Matters for window actions too: they must carry an empty keystroke, so nothing is typed
    // along with them.
    EXPECT_EQ(got.stroke, row.action.stroke) << row.what;
  }
}

// Bindings come from the settings as the file gives them; F8 and F12 stay the window's, both
// refused by the settings and ahead of any binding a host might hold.
TEST(Keys, BindingsComeFromTheSettingsAndNeverTakeTheWindowsKeys) {
  // One setting may name several keys, split by commas, and the lower-case q is accepted. The
  // lines for F8 and F12 are the two problems counted below; the good lines around them still take
  // effect.
  frontend::ParsedSettings parsed = frontend::ParseSettings(
      "bind.fire = Space, KP0\nbind.leave = q\nbind.left = F8\nbind.right = F12\n");
  EXPECT_EQ(parsed.problems.size(), 2u);
  // Fire yields 0x48 from both of its keys and leave yields escape's pair; the refused F8 and F12
  // have no entry.
  const frontend::KeyBindings expected = {
      {Key::kSpace, {0x48, 0}}, {Key::kKeypad0, {0x48, 0}}, {Key::kQ, {0x01, 0x1B}}};
  EXPECT_EQ(frontend::BindingsFrom(parsed.values), expected);
  // Settings that were never filled in bind nothing, leaving keys to type their own keystrokes.
  EXPECT_TRUE(frontend::BindingsFrom(frontend::Settings{}).empty());

  // Built by hand to get past the refusal in the settings. The bound pairs are the left and right
  // arrows' keystrokes, so a binding taken too early would show up as kKeystroke.
  const frontend::KeyBindings forced = {{Key::kF8, {0x4B, 0}}, {Key::kF12, {0x4D, 0}}};
  EXPECT_EQ(frontend::DecideKey(Key::kF8, 0, 0, false, forced).doing, frontend::KeyDoing::kMute);
  EXPECT_EQ(frontend::DecideKey(Key::kF12, 0, 0, false, forced).doing,
            frontend::KeyDoing::kScreenshot);
}

// Every key has one name, and the name gives the key back in any case.
TEST(Keys, EachKeyHasANameThatGivesItBack) {
  // Holds views rather than copies, so it relies on the text KeyName returns staying valid until
  // the test ends.
  std::set<std::string_view> seen;
  // Walks the enumerators strictly between kNone and kCount, so a key added to the enum without a
  // name fails here.
  for (int i = int(Key::kNone) + 1; i < int(Key::kCount); ++i) {
    std::string_view name = frontend::KeyName(Key(i));
    ASSERT_FALSE(name.empty()) << i;
    // insert reports false when the name is already in the set, which is how two keys sharing a
    // name are caught.
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    EXPECT_EQ(frontend::KeyFromName(name), Key(i)) << name;
  }
  // Unknown and empty names give an empty optional, not Key::kNone, so callers can tell a bad name
  // from a key.
  const std::pair<const char*, std::optional<Key>> cases[] = {
      {"space", Key::kSpace},   {"KP0", Key::kKeypad0},
      {"pageup", Key::kPageUp}, {"f8", Key::kF8},
      {"a", Key::kA},           {"Left", Key::kLeft},
      {"", std::nullopt},       {"Hyperspace", std::nullopt},
      {"F13", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(frontend::KeyFromName(name), key) << name;
  // The two bounds of the enum have an empty name, and the empty name looks up to nothing, so the
  // round trip holds just for the keys between them.
  EXPECT_EQ(frontend::KeyName(Key::kNone), "");
  EXPECT_EQ(frontend::KeyName(Key::kCount), "");
}

}  // namespace

// A browser names a key by its place; the letters and digits are worked out from the name, so
// their edges are where a slip would show.
TEST(Keys, BrowserKeyCodesNameThePcsKeysByPlace) {
  // Matching here is exact, unlike KeyFromName: "Keya" fails on case, "KeyAB" on length, and "Key"
  // because no letter follows. A code that matches nothing gives Key::kNone rather than an empty
  // optional, and MapKey and DecideKey both take that value as no key.
  const std::pair<const char*, Key> cases[] = {
      {"KeyA", Key::kA},
      {"KeyZ", Key::kZ},
      {"Digit1", Key::k1},
      {"Digit9", Key::k9},
      {"Digit0", Key::k0},
      {"ArrowLeft", Key::kLeft},
      {"Numpad4", Key::kKeypad4},
      {"NumpadEnter", Key::kKeypadEnter},
      {"IntlBackslash", Key::kIsoBackslash},
      {"Backquote", Key::kGrave},
      {"F8", Key::kF8},
      {"F12", Key::kF12},
      {"Escape", Key::kEscape},
      {"AltRight", Key::kRightAlt},
      // Not the PC's, or not a name at all.
      {"F13", Key::kNone},
      {"MetaLeft", Key::kNone},
      {"NumpadEqual", Key::kNone},
      {"Keya", Key::kNone},
      {"KeyAB", Key::kNone},
      {"Key", Key::kNone},
      {"DigitX", Key::kNone},
      {"", Key::kNone},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(frontend::KeyFromEventCode(code), key) << code;
}
