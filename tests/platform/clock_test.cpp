// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Time: the BIOS tick count, MeasureSpeed and Stall in delay units, and tones in ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/bios.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::HeadlessHost;
using platform::kCyclesPerTick;
using platform_test::Mode20;

class Clock : public Mode20 {};

TEST_F(Clock, MeasureSpeedWaitsForATickThenTimesOne) {
  Stall(1000);  // 8,000 cycles into the first tick
  EXPECT_EQ(MeasureSpeed(), platform::kDelayUnitsPerTick);
  EXPECT_EQ(host.Now(), 2 * kCyclesPerTick);  // to the boundary, then one whole tick
}

TEST_F(Clock, StallOfThreeAndSevenSpeedCountsTakesThatManyTicks) {
  const uint16_t speed = MeasureSpeed();
  for (int ticks : {3, 7}) {
    platform::Cycles start = host.Now();
    Stall(uint16_t(ticks * speed));
    EXPECT_EQ(host.Now() - start, ticks * kCyclesPerTick) << ticks;
  }
  platform::Cycles start = host.Now();
  Stall(0);
  Stall(1);
  EXPECT_EQ(host.Now() - start, platform::kCyclesPerDelayUnit);
}

TEST_F(Clock, BiosTicksCountOnFromTheTimeOfDayAndWrapAtMidnight) {
  HeadlessHost::Options options;
  options.timeOfDay = platform::kTicksPerDay - 2;
  HeadlessHost late(options);
  std::vector<uint32_t> seen;
  late.Run([&] {
    seen.push_back(BiosTicks());
    Stall(8192 - 1);
    seen.push_back(BiosTicks());  // one delay unit short of the first tick
    Stall(1);
    seen.push_back(BiosTicks());
    Stall(8192);
    seen.push_back(BiosTicks());
    Stall(8192);
    seen.push_back(BiosTicks());
  });
  const uint32_t last = platform::kTicksPerDay - 1;
  EXPECT_EQ(seen, (std::vector<uint32_t>{last - 1, last - 1, last, 0, 1}));
}

class Sound : public Mode20 {};

TEST_F(Sound, ToneLastsUntilTheClockHasTickedThatOften) {
  struct Case {
    int frequency, ticks;
    uint16_t startUnits;  // delay units into a tick when the tone starts
    uint32_t divisor;
  };
  const Case cases[] = {
      {220, 3, 0, 5424},    {800, 1, 100, 1491}, {5600, 1, 8191, 213},
      {440, 2, 4096, 2712}, {1, 1, 1, 65536},    {3000000, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.ticks << " ticks");
    MeasureSpeed();  // now at a tick boundary
    Stall(c.startUnits);
    size_t before = host.Tones().size();
    platform::Cycles start = host.Now();
    Tone(c.frequency, c.ticks);
    ASSERT_EQ(host.Tones().size(), before + 1);
    const platform::SoundedTone& tone = host.Tones().back();
    EXPECT_EQ(tone.divisor, c.divisor);
    EXPECT_DOUBLE_EQ(tone.hertz, double(platform::kTimerHz) / c.divisor);
    EXPECT_EQ(tone.start, start);
    EXPECT_GT(tone.length, (c.ticks - 1) * kCyclesPerTick);
    EXPECT_LE(tone.length, c.ticks * kCyclesPerTick);
    EXPECT_EQ((tone.start + tone.length) % kCyclesPerTick, 0u);  // it ends on a tick
    EXPECT_EQ(host.Now(), tone.start + tone.length);             // silent on return
  }
}

TEST_F(Sound, NonPositiveFrequencyOrTicksIsIgnored) {
  platform::Cycles start = host.Now();
  Tone(0, 3);
  Tone(-440, 3);
  Tone(440, 0);
  Tone(440, -1);
  EXPECT_TRUE(host.Tones().empty());
  EXPECT_EQ(host.Now(), start);
}

TEST_F(Sound, FallingTonesAreOneTickEach) {
  MeasureSpeed();
  for (int f = 6000 - 400; f >= 800; f -= 400) Tone(f, 1);
  ASSERT_EQ(host.Tones().size(), 13u);
  for (const auto& tone : host.Tones()) EXPECT_EQ(tone.length, kCyclesPerTick);
  EXPECT_EQ(host.Tones().front().divisor, 213u);  // 5,600 Hz
  EXPECT_EQ(host.Tones().back().divisor, 1491u);  // 800 Hz
}

}  // namespace
