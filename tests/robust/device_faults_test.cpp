// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Device and process faults in whole games under the headless host: the stick pulled out in the
// middle of a game and plugged back, and a quit request (the window closed, SIGINT, SIGTERM) at
// every moment of a run. Each run ends or goes on as promised and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/game_run.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "tests/support/data_files.h"
#include "tests/support/scan_codes.h"

namespace {

using platform::Cycles;
using platform::HeadlessHost;
using platform::kTimerHz;

Cycles At(double seconds) { return Cycles(seconds * double(kTimerHz)); }

// Each test plays in a folder holding a copy of the real data file.
class WithData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
    std::filesystem::copy_file(BLORP_DAT_PATH, folder_.path() / "blorp.dat");
    inside_.emplace(folder_.path());
  }
  void TearDown() override { inside_.reset(); }

  fixtures::TempDir folder_;
  std::optional<fixtures::InDirectory> inside_;
};

void ExpectCleanGoodbye(const fuzz::GameEnding& e) {
  EXPECT_EQ(fuzz::FaultIn(e), "");
  EXPECT_EQ(e.exitCode, 0);
  EXPECT_EQ(fuzz::LastLine(e.output), "Goodbye ! ");
  EXPECT_NEAR(e.lastToneHz, 220, 0.5) << "the leaving tone";
}

// The cannon's moves between frames presented in [from, to).
std::vector<int> Moves(const fuzz::GameEnding& e, double from, double to) {
  std::vector<int> moves;
  for (size_t i = 1; i < e.cursorX.size(); ++i)
    if (e.frameTimes[i - 1] >= At(from) && e.frameTimes[i] < At(to))
      moves.push_back(e.cursorX[i] - e.cursorX[i - 1]);
  return moves;
}

using DeviceFaults = WithData;

TEST_F(DeviceFaults, StickPulledOutMidGameAndPluggedBack) {
  fuzz::GameScript script;
  script.stick = true;
  script.shortGame = false;
  script.more = [](HeadlessHost& h) {
    // The three calibration screens.
    for (double t : {1.0, 1.6, 2.2}) h.KeyAt(At(t), fixtures::kSpace.scan, fixtures::kSpace.chr);
    h.StickAt(At(4.0), false, 0, 0, 0);  // pulled out
    h.StickAt(At(5.0), true, 0, 0, 0);   // plugged back, centred
    h.StickAt(At(6.0), true, HeadlessHost::AxisForCount(70 + 36), 0, 0);
    h.StickAt(At(7.0), true, 0, 0, 0);
    h.KeyAt(At(8.0), fixtures::kEscape.scan, fixtures::kEscape.chr);
  };
  fuzz::GameEnding e = fuzz::RunGame(script);
  ExpectCleanGoodbye(e);

  // Unplugged, the axis reads -1: far left of the centre taken at calibration (70), so the
  // cannon runs left 9 pixels a frame; plugged back centred it stands; pushed, it follows.
  std::vector<int> out = Moves(e, 4.2, 4.9), back = Moves(e, 5.2, 5.9), right = Moves(e, 6.2, 6.9);
  ASSERT_GE(out.size(), 3u);
  ASSERT_GE(back.size(), 3u);
  ASSERT_GE(right.size(), 3u);
  for (int m : out) EXPECT_EQ(m, -9);
  for (int m : back) EXPECT_EQ(m, 0);
  for (int m : right) EXPECT_EQ(m, 9);
}

// A quit request at every tenth of a second of a game, without and with the stick (so in the
// calibration screens and the dissolve too), with shots fired: every one ends with the leaving
// tone, "Goodbye ! " and exit code 0, the window closed, the speaker silent, the memory and the
// data file given back.
TEST_F(DeviceFaults, QuitAtAnyMomentEndsCleanly) {
  for (bool stick : {false, true}) {
    for (int tenth = 0; tenth <= (stick ? 70 : 45); ++tenth) {
      fuzz::GameScript script;
      script.stick = stick;
      double when = tenth / 10.0;
      script.more = [when](HeadlessHost& h) { h.QuitAt(At(when)); };
      fuzz::GameEnding e = fuzz::RunGame(script);
      SCOPED_TRACE((stick ? "with the stick, quit at " : "quit at ") + std::to_string(when) + " s");
      ExpectCleanGoodbye(e);
      EXPECT_EQ(fuzz::FirstLine(e.output), "BLORP Version 1.04 ");
    }
  }
}

}  // namespace
