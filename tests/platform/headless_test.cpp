// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The headless host: its record of frames, tones, output, display changes and exit code, the
// scripted input by time and by frame, the time limit; and a small program run end to end.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/vga.h"
#include "tests/support/scan_codes.h"

namespace {

using fixtures::kEscape, fixtures::kLetterA, fixtures::kLetterB, fixtures::kLetterC,
    fixtures::kLetterD, fixtures::kSpace;
using platform::HeadlessHost;
using platform::kCyclesPerTick;

TEST(Headless, RecordsOutputExitCodeAndDisplayChanges) {
  HeadlessHost host;
  int code = host.Run([] {
    EXPECT_EQ(GetMode(), 3);
    EXPECT_EQ(TestMode(20, 4), 1);
    EXPECT_EQ(TestMode(20, 2), 0);
    EXPECT_EQ(TestMode(13, 4), 0);
    DosWrite("ab", 2);
    DosWriteLine("cd");
    SetMode(20);
    SetMode(20);  // already open: no second change
    Stall(100);
    SetMode(3);
    DosExit(5);
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(host.ExitCode(), 5);
  EXPECT_FALSE(host.TimedOut());
  EXPECT_EQ(host.Output(), "abcd\r\n");
  using Change = std::pair<platform::Cycles, bool>;
  EXPECT_EQ(host.DisplayChanges(), (std::vector<Change>{{0, true}, {800, false}}));
  EXPECT_FALSE(host.DisplayOpen());
}

TEST(Headless, NoDisplayMeansNoMode20) {
  HeadlessHost::Options options;
  options.display = false;
  HeadlessHost host(options);
  EXPECT_EQ(host.Run([] { EXPECT_EQ(TestMode(20, 4), 0); }), 0);
}

TEST(Headless, WaitPastTheTimeLimitEndsTheRun) {
  HeadlessHost::Options options;
  options.timeLimit = 10 * kCyclesPerTick;
  HeadlessHost host(options);
  bool returned = false;
  int code = host.Run([&] {
    SetMode(20);
    WaitKey();  // no key ever comes
    returned = true;
  });
  EXPECT_EQ(code, HeadlessHost::kTimedOut);
  EXPECT_TRUE(host.TimedOut());
  EXPECT_FALSE(returned);
  EXPECT_EQ(host.Now(), options.timeLimit);
}

TEST(Headless, FramesCarryTimeAndADigestOfPixelsAndColours) {
  auto program = [] {
    SetMode(20);
    Stall(500);
    SetColor(1);
    FillRect(0, 0, 0, 0);
    Stall(500);
    const uint8_t grey[3] = {30, 30, 30};
    BiosSetDacBlock(1, 1, grey);
    Stall(500);
  };
  HeadlessHost kept;
  kept.Run(program);
  ASSERT_EQ(kept.Frames().size(), 3u);
  EXPECT_EQ(kept.Frames()[0].time, 0u);
  EXPECT_EQ(kept.Frames()[1].time, 4000u);
  EXPECT_EQ(kept.Frames()[2].time, 8000u);
  EXPECT_EQ(kept.Frames()[1].pixels[0], 1);
  EXPECT_EQ(kept.Frames()[2].dac[3], 30);
  EXPECT_NE(kept.Frames()[0].digest, kept.Frames()[1].digest);
  EXPECT_NE(kept.Frames()[1].digest, kept.Frames()[2].digest);

  HeadlessHost::Options options;
  options.keepPixels = false;
  HeadlessHost digestsOnly(options);
  digestsOnly.Run(program);
  ASSERT_EQ(digestsOnly.Frames().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(digestsOnly.Frames()[i].digest, kept.Frames()[i].digest);
    EXPECT_EQ(digestsOnly.Frames()[i].pixels[0], 0);
  }
}

TEST(Headless, ScriptIsDeliveredByTimeAndByFrameInOrder) {
  HeadlessHost host;
  host.KeyAt(20000, kLetterA.scan, kLetterA.chr);
  host.KeyAtFrame(2, kLetterB.scan, kLetterB.chr);
  host.KeyAt(20000, kLetterC.scan, kLetterC.chr);
  host.KeyAtFrame(0, kLetterD.scan, kLetterD.chr);
  std::string typed;
  std::vector<platform::Cycles> when;
  host.Run([&] {
    SetMode(20);
    while (typed.size() < 4) {
      uint16_t k = BiosReadKey();
      typed += char(k & 0xFF);
      when.push_back(platform::CurrentHost().Now());
      if (typed.size() == 3) SetVisualPage(0);  // frame 1
      if (typed.size() == 3) SetVisualPage(0);  // frame 2: 'b' is due
    }
  });
  EXPECT_EQ(typed, "dacb");
  // 'd' at the first pump; 'a' and 'c' when the clock reaches them; 'b' after two frames.
  EXPECT_EQ(when, (std::vector<platform::Cycles>{0, 20000, 20000, 20000}));
}

TEST(Headless, ToneStillSoundingAtTheEndIsClosed) {
  HeadlessHost host;
  host.Run([] {
    Stall(100);
    platform::CurrentHost().Speaker(1000);
    Stall(100);
    DosExit(0);
  });
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].start, 800u);
  EXPECT_EQ(host.Tones()[0].length, 800u);
}

TEST(Headless, RunPowersOn) {
  HeadlessHost first;
  first.Run([] {
    SetMode(20);
    SetActivePage(2);
    SetColor(5);
    FillRect(0, 319, 0, 199);
    platform::PushKeystroke(kEscape.scan, kEscape.chr);
    platform::SetStick(true, 0, 0, 3);
  });
  HeadlessHost second;
  second.Run([] {
    EXPECT_EQ(GetMode(), 3);
    EXPECT_EQ(GetActivePage(), 0);
    EXPECT_EQ(VgaRead(0, 32000), 0);
    EXPECT_EQ(VgaDac()[3 * 7], 0);  // the table is loaded by SetMode(20), not at power-on
    uint16_t keystroke;
    EXPECT_FALSE(BiosKeyWaiting(keystroke));
    EXPECT_EQ(JoyInit(1), -1);
  });
}

// A layer's reset runs on every power-on, after the machine's own units are back.
int layerResets = 0;
bool machineWasBackFirst = true;
void CountingLayerReset() {
  ++layerResets;
  machineWasBackFirst = machineWasBackFirst && GetMode() == 3 && platform::OutstandingBlocks() == 0;
}
void NoLayerReset() {}

TEST(Headless, PowerOnRunsEachRegisteredLayerResetAfterTheMachine) {
  ASSERT_TRUE(platform::AddLayerReset(CountingLayerReset));
  for (int run = 1; run <= 3; ++run) {
    HeadlessHost host;
    host.Run([] {
      SetMode(20);
      DosAllocate(100);
    });
    EXPECT_EQ(layerResets, run);
  }
  EXPECT_TRUE(machineWasBackFirst);
  // No layer above the machine is linked into these tests, so this one holds the first place.
  int taken = 1;
  while (platform::AddLayerReset(NoLayerReset)) ++taken;
  EXPECT_EQ(taken, 8);
  EXPECT_FALSE(platform::AddLayerReset(nullptr));
}

TEST(Headless, RandomIsSeededFromTheTimeOfDay) {
  auto draws = [](uint32_t timeOfDay) {
    HeadlessHost::Options options;
    options.timeOfDay = timeOfDay;
    std::vector<int> out;
    HeadlessHost(options).Run([&] {
      for (int i = 0; i < 20; ++i) out.push_back(Random(1000));
    });
    return out;
  };
  EXPECT_EQ(draws(1234), draws(1234));
  EXPECT_NE(draws(1234), draws(1235));
}

TEST(RandomNumbers, UniformWithinRange) {
  SeedRandom(7);
  std::vector<int> counts(10);
  for (int i = 0; i < 100000; ++i) {
    int r = Random(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    ++counts[size_t(r)];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(Random(0x7FFFFFFF), 0x7FFFFFFF);
}

// A small program of kit operations, run as the game would run them, and its record.
TEST(Headless, SmallProgramRecord) {
  HeadlessHost host;
  host.KeyAtFrame(1, kSpace.scan, kSpace.chr);  // once the grey screen has been shown
  host.StickAt(0, true, HeadlessHost::AxisForCount(90), 0, 0);
  int16_t centre = 0;
  int code = host.Run([&] {
    if (TestMode(20, 4) != 1) DosExit(1);
    DosWriteLine("hello");
    uint16_t speed = MeasureSpeed();
    SetMode(20);
    SetColor(7);
    FillRect(0, 319, 0, 199);
    WaitKey();
    if (JoyInit(1) == 0) centre = JoyX(1);
    SetActivePage(1);
    SetColor(4);
    FillRect(10, 19, 10, 19);
    CopyPage(1, 0);
    Tone(440, 2);
    Stall(uint16_t(3 * speed));
    SetMode(3);
    DosWriteLine("bye");
    DosExit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(centre, 90);
  EXPECT_EQ(host.Output(), "hello\r\nbye\r\n");
  ASSERT_EQ(host.Frames().size(), 2u);
  const auto& grey = host.Frames()[0];
  const auto& copied = host.Frames()[1];
  EXPECT_EQ(grey.time, 2 * kCyclesPerTick);  // shown by WaitKey, right after MeasureSpeed
  EXPECT_EQ(grey.pixels[0], 7);
  EXPECT_EQ(grey.dac[3 * 7], 42);
  EXPECT_EQ(copied.pixels[15 * 320 + 15], 4);
  EXPECT_EQ(copied.pixels[0], 0);  // page 1 was never painted grey
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].divisor, 2712u);
  EXPECT_EQ(host.Tones()[0].start, copied.time);
  EXPECT_EQ(host.Now(), host.Tones()[0].start + host.Tones()[0].length + 3 * kCyclesPerTick);
  EXPECT_EQ(host.DisplayChanges().size(), 2u);
}

}  // namespace
