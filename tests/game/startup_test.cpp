// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Start-up and shut-down: the exact output, exit code and resources of every way in and out.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

// No DOS file is open any more: every handle a run could have used is refused.
bool NoFileOpen() {
  for (uint16_t h = 1; h < 64; ++h)
    if (DosClose(h)) return false;
  return true;
}

TEST(StartUp, NormalStartAndEscapeWriteTheLinesAndGiveEverythingBack) {
  Game game;
  game.input[2].keys = {kEscape};
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
  EXPECT_EQ(game.outstandingBlocks, 0);
  EXPECT_TRUE(NoFileOpen());
  ASSERT_EQ(game.host->DisplayChanges().size(), 2u);
  EXPECT_TRUE(game.host->DisplayChanges()[0].second);
  EXPECT_FALSE(game.host->DisplayChanges()[1].second);
  EXPECT_EQ(GetMode(), 3);  // the mode the program found
  EXPECT_EQ(game.seen.size(), 3u);
  EXPECT_EQ(SpeedCount(), platform::kDelayUnitsPerTick);
  EXPECT_EQ(CalibrationFontSlot(), 1);
  EXPECT_EQ(ScoreFontSlot(), 2);
}

TEST(StartUp, DisplayIsOpenedOnlyAfterTheVersionLinesAndClosedBeforeGoodbye) {
  Game game;
  game.input[0].keys = {kEscape};
  game.Run();
  const auto& writes = game.host->writes;
  ASSERT_FALSE(writes.empty());
  std::string closedText, openText;
  for (const auto& w : writes) (w.displayOpen ? openText : closedText) += w.text;
  EXPECT_EQ(openText, "");
  EXPECT_EQ(closedText, StartLines() + Lines({kGoodbyeLine}));
}

// Each start-up failure: its message, exit code 1, nothing taken, the display untouched.
struct Failure {
  const char* name;
  std::function<void(Game&)> arrange;
  std::string output;
};

std::vector<uint8_t> BadFont() {
  std::vector<uint8_t> font = fixtures::BlockFont();
  font['A' - 32 + kFontWidthsOffset] = 200;  // an advance width of 128 or more
  return font;
}

fixtures::Entry Replace(fixtures::Entry e, std::vector<uint8_t> data) {
  e.data = std::move(data);
  return e;
}

std::string FontLine(const char* entry) {
  return std::string(" Error reading ") + entry + " from blorp.dat \r\n";
}

std::vector<Failure> Failures() {
  const std::string started = StartLines();
  return {
      {"NoDisplay", [](Game& g) { g.options.display = false; },
       Lines({kVideoFailureLine1, kVideoFailureLine2})},
      {"NoLibraryFile", [](Game& g) { g.writeLibrary = false; }, Lines({kOpenFailureLine})},
      {"CalibrationFontMissing",
       [](Game& g) {
         g.entries = {ArtEntry(), FontEntry("STERLG13.FGF")};
       },
       started + FontLine("modern28.fgf")},
      {"ScoreFontMissing",
       [](Game& g) {
         g.entries = {FontEntry("MODERN28.FGF"), ArtEntry()};
       },
       started + FontLine("sterlg13.fgf")},
      {"FontLongerThan32767",
       [](Game& g) {
         std::vector<uint8_t> big = fixtures::BlockFont();
         big.resize(32768, 0);
         g.entries = {FontEntry("MODERN28.FGF"), {"STERLG13.FGF", 0, big}, ArtEntry()};
       },
       started + FontLine("sterlg13.fgf")},
      {"FontCutShort",
       [](Game& g) {
         fixtures::Entry cut = FontEntry("STERLG13.FGF");
         cut.overrideLength = true;
         cut.dataLength = int32_t(cut.data.size()) + 100;  // the file ends first
         g.entries = {FontEntry("MODERN28.FGF"), ArtEntry(), cut};
       },
       started + FontLine("sterlg13.fgf")},
      {"FontReadFails", [](Game& g) { g.before = [] { platform::FailReadsAfter(128 + 60); }; },
       started + FontLine("modern28.fgf")},
      {"FontNotAFontImage",
       [](Game& g) {
         g.entries = {Replace(FontEntry("MODERN28.FGF"), BadFont()), ArtEntry(),
                      FontEntry("STERLG13.FGF")};
       },
       started + FontLine("modern28.fgf")},
      {"FontEmpty",
       [](Game& g) {
         g.entries = {FontEntry("MODERN28.FGF"), Replace(FontEntry("STERLG13.FGF"), {}),
                      ArtEntry()};
       },
       started + FontLine("sterlg13.fgf")},
      {"NoMemoryForTheSecondFont",
       [](Game& g) {
         size_t one = fixtures::BlockFont().size();
         g.before = [one] { platform::SetFreeMemory(uint32_t(one + one / 2)); };
       },
       started + FontLine("sterlg13.fgf")},
      {"FontTableFullForTheSecondFont",
       [](Game& g) {
         g.before = [] {
           // 31 slots taken before the start-up: the first font gets the last one.
           static std::vector<std::vector<uint8_t>> taken;
           taken.assign(kFontSlots - 1, fixtures::BlockFont());
           for (auto& image : taken) FontLoad(image.data());
         };
       },
       started + FontLine("sterlg13.fgf")},
  };
}

TEST(StartUp, EveryFailureEndsWithItsLineExitOneAndNothingTaken) {
  for (const Failure& f : Failures()) {
    SCOPED_TRACE(f.name);
    Game game;
    game.input[0].keys = {kEscape};
    f.arrange(game);
    EXPECT_EQ(game.Run(), kStartUpFailure);
    EXPECT_EQ(game.host->Output(), f.output);
    EXPECT_EQ(game.outstandingBlocks, 0);
    EXPECT_TRUE(NoFileOpen());
    EXPECT_TRUE(game.host->DisplayChanges().empty());
    EXPECT_TRUE(game.Frames().empty());
    EXPECT_EQ(GetMode(), 3);
    EXPECT_TRUE(game.seen.empty());
  }
}

TEST(StartUp, LibraryIsLookedForInTheCurrentFolderOnly) {
  // A blorp.dat beside the test's starting folder does not count once the folder changes.
  fixtures::TempDir other;
  other.Write("blorp.dat", fixtures::LibraryBytes(FixtureEntries()));
  Game game;
  game.writeLibrary = false;
  game.Run();
  EXPECT_EQ(game.host->Output(), Lines({kOpenFailureLine}));
  EXPECT_EQ(game.exitCode, kStartUpFailure);
}

TEST(StartUp, QuitBeforeTheFontsAreInClosesTheLibraryAndSaysGoodbye) {
  Game game;
  // MeasureSpeed's wait for the clock is the first wait of the start-up.
  game.script = [](RecordingHost& h) { h.QuitAt(kTick / 2); };
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
  EXPECT_EQ(game.outstandingBlocks, 0);
  EXPECT_TRUE(NoFileOpen());
  EXPECT_TRUE(game.host->DisplayChanges().empty());
  ASSERT_EQ(game.host->Tones().size(), 1u);
  EXPECT_EQ(game.host->Tones()[0].divisor, 5424u);  // 220 Hz
}

TEST(StartUp, WithoutAJoystickTheSpritesFollowTheStartUpDirectly) {
  Game game;
  game.input[0].keys = {kEscape};
  game.Run();
  EXPECT_EQ(JoystickStatus(), -1);
  ASSERT_EQ(game.seen.size(), 1u);
  // Nothing reaches the screen before the first frame but the blank page that the capture
  // shows and the same page in the art sheet's colours: no grey calibration page.
  for (size_t i = 0; i < game.seen[0].presented; ++i)
    for (uint8_t p : game.Frames()[i].pixels) ASSERT_EQ(p, 0) << "frame " << i;
  // The idle start takes only the speed measurement's two clock ticks.
  EXPECT_LE(game.seen[0].time, 2 * kTick);
}

TEST(StartUp, StallTicksWorthKeepsTheDelayWhenTheProductPassesSixteenBits) {
  HeadlessHost host;
  std::vector<Cycles> spans;
  host.Run([&] {
    // A machine counting 30,000 units a tick: 7 x 30,000 does not fit Stall's count.
    ResetStartUp();
    SetSpeedCount(30000);
    for (int times : {1, 3, 7}) {
      Cycles t0 = host.Now();
      StallTicksWorth(times);
      spans.push_back(host.Now() - t0);
    }
  });
  ResetStartUp();
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0], 30000u * platform::kCyclesPerDelayUnit);
  EXPECT_EQ(spans[1], 3u * 30000u * platform::kCyclesPerDelayUnit);
  EXPECT_EQ(spans[2], 7u * 30000u * platform::kCyclesPerDelayUnit);
}

}  // namespace
}  // namespace gametest
