// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Many whole games in one process: each run powers the program on, whatever the last one left.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

// A hundred games, each firing once (so the score line draws with the score font) and left
// with Escape: more games than the font table's 32 slots hold, so a font table or library
// state carried over from one game to the next shows.
TEST(PowerOn, AHundredGamesInOneProcessEachStartAfresh) {
  fixtures::TempDir dir;
  dir.Write("blorp.dat", fixtures::LibraryBytes(FixtureEntries()));
  fixtures::InDirectory in(dir.path());
  for (int game = 0; game < 100; ++game) {
    SCOPED_TRACE(game);
    HeadlessHost host;
    host.KeyAtFrame(2, kUp.scan, kUp.chr);
    host.KeyAtFrame(6, kEscape.scan, kEscape.chr);
    ASSERT_EQ(host.Run(BlorpMain), 0);
    ASSERT_EQ(host.Output(), StartLines() + Lines({kGoodbyeLine}));
    ASSERT_EQ(CalibrationFontSlot(), 1);
    ASSERT_EQ(ScoreFontSlot(), 2);
    ASSERT_EQ(platform::OutstandingBlocks(), 0);
  }
}

}  // namespace
}  // namespace gametest
