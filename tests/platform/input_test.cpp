// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Input: the BIOS keyboard buffer and the kit's key reads, joystick 1, and quit requests.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "tests/platform/platform_support.h"
#include "tests/support/scan_codes.h"

namespace {

using fixtures::kDown, fixtures::kEnter, fixtures::kEscape, fixtures::kLeft, fixtures::kRight;
using fixtures::kLetterA, fixtures::kLetterB, fixtures::kLetterC, fixtures::kLetterD,
    fixtures::kLetterE, fixtures::kLetterH, fixtures::kLetterM, fixtures::kSpace, fixtures::kUp;
using platform::HeadlessHost;
using platform_test::Mode20;

class Keyboard : public Mode20 {};

TEST_F(Keyboard, PollKeyCodes) {
  struct Case {
    const char* name;
    uint8_t scan, character;
    int16_t key, aux;
  };
  const Case cases[] = {
      {"Up", kUp.scan, kUp.chr, 0, 72},
      {"Left", kLeft.scan, kLeft.chr, 0, 75},
      {"Right", kRight.scan, kRight.chr, 0, 77},
      {"Down", kDown.scan, kDown.chr, 0, 80},
      {"Escape", kEscape.scan, kEscape.chr, 27, 0},
      {"Enter", kEnter.scan, kEnter.chr, 13, 0},
      {"M", kLetterM.scan, 'M', 'M', 0},  // shifted: the same key, the capital
      {"h", kLetterH.scan, kLetterH.chr, 'h', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::PushKeystroke(c.scan, c.character));
    int16_t key = -1, aux = -1;
    PollKey(key, aux);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(aux, c.aux);
    PollKey(key, aux);  // taken: nothing waits now
    EXPECT_EQ(key, 0);
    EXPECT_EQ(aux, 0);
  }
}

TEST_F(Keyboard, FullBufferDropsTheSixteenthKeystroke) {
  for (int i = 0; i < 15; ++i)
    EXPECT_TRUE(platform::PushKeystroke(kLetterA.scan, uint8_t('a' + i))) << i;
  EXPECT_FALSE(platform::PushKeystroke(kLetterA.scan, 'z'));
  int16_t key, aux;
  PollKey(key, aux);
  EXPECT_EQ(key, 'a');
  EXPECT_TRUE(platform::PushKeystroke(kLetterA.scan, 'y'));  // one slot free again
  for (int i = 1; i < 15; ++i) {
    PollKey(key, aux);
    EXPECT_EQ(key, 'a' + i);
  }
  PollKey(key, aux);
  EXPECT_EQ(key, 'y');
}

TEST_F(Keyboard, Interrupt16hPeeksAndReads) {
  uint16_t keystroke = 0;
  EXPECT_FALSE(BiosKeyWaiting(keystroke));
  platform::PushKeystroke(kSpace.scan, kSpace.chr);
  ASSERT_TRUE(BiosKeyWaiting(keystroke));
  EXPECT_EQ(keystroke, 0x3920);
  ASSERT_TRUE(BiosKeyWaiting(keystroke));  // still there
  EXPECT_EQ(BiosReadKey(), 0x3920);
  EXPECT_FALSE(BiosKeyWaiting(keystroke));
}

TEST_F(Keyboard, ReadKeyWaitsForTheScriptedKey) {
  host.KeyAt(300000, kEnter.scan, kEnter.chr);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_EQ(host.Now(), 300000u);
}

TEST_F(Keyboard, WaitKeyDropsWhatWaitedAndTakesANewKey) {
  platform::PushKeystroke(kLetterA.scan, kLetterA.chr);
  platform::PushKeystroke(kLetterB.scan, kLetterB.chr);
  host.KeyAt(0, kLetterC.scan, kLetterC.chr);  // delivered by WaitKey's first pump: also dropped
  host.KeyAt(500000, kLetterD.scan, kLetterD.chr);  // the key that ends the wait
  host.KeyAt(500000, kLetterE.scan, kLetterE.chr);  // arrives with it and stays
  WaitKey();
  EXPECT_EQ(host.Now(), 500000u);
  int16_t key, aux;
  PollKey(key, aux);
  EXPECT_EQ(key, 'e');
  PollKey(key, aux);
  EXPECT_EQ(key, 0);
}

TEST_F(Keyboard, WaitKeyShowsTheDrawnScreenBeforeTheKey) {
  SetColor(7);
  FillRect(0, 319, 0, 199);  // drawn in view: shown while the key is awaited
  size_t frames = host.Frames().size();
  host.KeyAtFrame(int(frames) + 1, kSpace.scan, kSpace.chr);
  WaitKey();
  ASSERT_EQ(host.Frames().size(), frames + 1);
  EXPECT_EQ(host.Frames().back().pixels[12345], 7);
}

// A host that counts the sleeps the game says are waits for a keystroke.
class KeystrokeWaits : public HeadlessHost {
 public:
  void AwaitKeystroke(platform::Cycles until) override {
    ++awaits;
    HeadlessHost::AwaitKeystroke(until);
  }
  int awaits = 0;
};

// Only the reads that wait for a key tell the host so; a delay, even with keys coming, and a
// look at the buffer do not.
TEST(KeystrokeWait, OnlyTheKeyReadsThatWaitSaySo) {
  KeystrokeWaits host;
  platform::PowerOn(&host);
  SetMode(20);
  host.KeyAt(100000, kLetterA.scan, kLetterA.chr);
  Stall(30000);  // 240,000 cycles, past the key
  int16_t key, aux;
  PollKey(key, aux);
  EXPECT_EQ(key, 'a');
  EXPECT_EQ(host.awaits, 0);
  host.KeyAt(host.Now() + 300000, kLetterB.scan, kLetterB.chr);
  EXPECT_EQ(BiosReadKey(), (kLetterB.scan << 8) | kLetterB.chr);
  EXPECT_GE(host.awaits, 1) << "the wait for the key";
  int waited = host.awaits;
  host.KeyAt(host.Now() + 300000, kLetterC.scan, kLetterC.chr);
  WaitKey();
  EXPECT_GT(host.awaits, waited);
}

class Joystick : public Mode20 {};

TEST_F(Joystick, XCountsAndButtons) {
  struct Case {
    double x;
    unsigned buttons;
    int16_t count;
    int buttonBits;
  };
  const Case cases[] = {
      {-1.0, 0, 6, 0},
      {0.0, 1, 70, 1},
      {1.0, 2, 134, 2},
      {-5.0, 3, 6, 3},
      {7.0, 7, 134, 3},
      {0.5, 4, 102, 0},
      {HeadlessHost::AxisForCount(79), 0, 79, 0},
      {HeadlessHost::AxisForCount(61), 0, 61, 0},
  };
  platform::SetStick(true, 0, 0, 0);
  ASSERT_EQ(JoyInit(1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    platform::SetStick(true, c.x, 0, c.buttons);
    EXPECT_EQ(JoyX(1), c.count);
    EXPECT_EQ(JoyButtons(1), c.buttonBits);
  }
  EXPECT_EQ(JoyX(2), -1);
  EXPECT_EQ(JoyButtons(2), 0);
}

TEST_F(Joystick, AbsentOrUninitialisedReadsMinusOne) {
  EXPECT_EQ(JoyInit(1), -1);  // nothing connected at power-on
  EXPECT_EQ(JoyX(1), -1);
  EXPECT_EQ(JoyButtons(1), 0);
  platform::SetStick(true, 0, 0, 3);
  EXPECT_EQ(JoyX(1), -1);  // not initialised yet
  EXPECT_EQ(JoyButtons(1), 3);
  EXPECT_EQ(JoyInit(2), -1);
  EXPECT_EQ(JoyInit(1), 0);
  EXPECT_EQ(JoyX(1), 70);
  platform::SetStick(false, 0, 0, 3);  // unplugged after start-up
  EXPECT_EQ(JoyX(1), -1);
  EXPECT_EQ(JoyButtons(1), 0);
}

TEST_F(Joystick, ScriptedStickArrivesWithThePump) {
  host.StickAt(1000, true, HeadlessHost::AxisForCount(100), 0, 1);
  EXPECT_EQ(JoyInit(1), -1);
  Stall(200);  // 1,600 cycles
  EXPECT_EQ(JoyInit(1), 0);
  EXPECT_EQ(JoyX(1), 100);
  EXPECT_EQ(JoyButtons(1), 1);
}

// Quit requests: the handler runs at the next pump, once; without one the program ends with 0.
int handlerCalls = 0;
void CountingHandler() {
  ++handlerCalls;
  platform::RequestQuit();  // asked again while handling: not handled inside the handler
  int16_t key, aux;
  PollKey(key, aux);
  DosExit(40 + handlerCalls);
}

TEST(Quit, HandlerRunsOnceAtTheNextPump) {
  handlerCalls = 0;
  HeadlessHost host;
  host.QuitAt(100000);
  int code = host.Run([] {
    platform::SetQuitHandler(CountingHandler);
    for (;;) Stall(1000);
  });
  EXPECT_EQ(code, 41);
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_GE(host.Now(), 100000u);
  EXPECT_LT(host.Now(), 100000u + 8000u);
}

TEST(Quit, WithoutAHandlerTheProgramEndsWithZero) {
  HeadlessHost host;
  bool returned = false;
  int code = host.Run([&] {
    platform::RequestQuit();
    int16_t key, aux;
    PollKey(key, aux);
    returned = true;
    DosExit(9);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
}

TEST(Quit, PowerOnForgetsTheHandler) {
  HeadlessHost first;
  first.Run([] { platform::SetQuitHandler(CountingHandler); });
  handlerCalls = 0;
  HeadlessHost second;
  second.QuitAtFrame(0);
  bool returned = false;
  int code = second.Run([&] {
    uint16_t keystroke;
    BiosKeyWaiting(keystroke);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_FALSE(returned);
}

}  // namespace
