// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The play loop under the keyboard: moves, shots, hits, the score line, tones and pacing.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

constexpr Cycles kUnit = platform::kCyclesPerDelayUnit;
// Three ticks' worth of delay units, in cycles. The tests measure in cycles, so both delays are
// spelled out from the platform's constants and stay exact when those change.
constexpr Cycles kIdleDelay = 3 * platform::kDelayUnitsPerTick * kUnit;
constexpr Cycles kHitDelay = 7 * platform::kDelayUnitsPerTick * kUnit;

// Turns a frequency into the timer count the recorded tones hold, rounded to nearest rather than
// cut: 1193182 / 220 is 5423.55, so 220 Hz gives 5424.
uint32_t Divisor(int hz) { return uint32_t(std::lround(1193182.0 / hz)); }

// Schedules a keyboard game whose first shot hits the first target and whose next shot misses both.
struct HitThenMiss {
  ShotPlan hit, miss;
};
// The second search starts one frame after the hit and from the hit's column, because the cannon
// is still standing there. Searching from kStartColumn would plan moves from the wrong place. Call
// it before Run, since it fills in the game's input.
HitThenMiss PlanHitThenMiss(Game& game) {
  auto targets = KeyboardTargets();
  ShotPlan hit = FindShot(targets, 0, kStartColumn, HitsFirst);
  ShotPlan miss = FindShot(targets, hit.frame + 1, hit.column, MissesBoth);
  Schedule(game, 0, kStartColumn, hit);
  Schedule(game, hit.frame + 1, hit.column, miss);
  return {hit, miss};
}

// ---- Controls ----
struct ControlCase {
  const char* name;
  // An empty inner list is a frame without a key.
  std::vector<std::vector<Key>> keys;  // by frame
  std::vector<int16_t> cannonX;        // after each of those frames
  int16_t shots = 0;
};

TEST(Controls, KeysMoveFireAndLettersDoNothing) {
  // Each step is 10 columns from 138. In OneKeyAFrame three Rights in one frame move the cannon
  // once, to 148, and the empty frame after it stays at 148, so the surplus keys are discarded and
  // not saved up. In UpFires the last frame holds Up and Right: the shot counts and the Right is
  // lost.
  const std::vector<ControlCase> cases = {
      {"Right", {{kRight}, {kRight}, {kRight}}, {148, 158, 168}},
      {"Left", {{kLeft}, {kLeft}}, {128, 118}},
      {"DownBringsItBack", {{kLeft}, {kLeft}, {kDown}, {kRight}}, {128, 118, 138, 148}},
      {"Letters", {{kLetterM}, {kLetterK}, {kLetterP}, {kLetterH}}, {138, 138, 138, 138}},
      {"OneKeyAFrame", {{kRight, kRight, kRight}, {}, {kLeft, kRight}}, {148, 148, 138}},
      {"UpFires", {{kUp}, {}, {kUp, kRight}}, {138, 138, 138}, 2},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    for (size_t f = 0; f < c.keys.size(); ++f) game.input[int(f)].keys = c.keys[f];
    // Escape goes on the frame after the last listed one. An entry of seen holds the state at the
    // start of its frame, so the effect of the last keys needs this extra entry.
    game.input[int(c.keys.size())].keys = {kEscape};
    EXPECT_EQ(game.Run(), 0);
    ASSERT_EQ(game.seen.size(), c.keys.size() + 1);
    for (size_t f = 0; f < c.cannonX.size(); ++f) {
      EXPECT_EQ(game.seen[f + 1].cannonX, c.cannonX[f]) << "after frame " << f;
      EXPECT_EQ(game.seen[f + 1].cannonY, 187);
    }
    EXPECT_EQ(Shots(), c.shots);
    EXPECT_EQ(Hits(), 0);
  }
}

TEST(Controls, RightHasNoLimitAndDownRestoresTheStart) {
  Game game;
  for (int f = 0; f < 30; ++f) game.input[f].keys = {kRight};
  game.input[30].keys = {kDown};
  game.input[31].keys = {kEscape};
  game.Run();
  // Thirty steps of 10 with no clamp at column 319.
  EXPECT_EQ(game.seen[30].cannonX, 138 + 300);
  EXPECT_EQ(game.seen[31].cannonX, 138);
  // Far off the right edge the cannon is simply not drawn: only targets stand in the area.
  const PresentedFrame& off = game.PlayFrame(29);
  for (int x = 0; x < 320; ++x) {
    // The cannon is 35 rows high with its bottom at 187, and the status bar covers that last row.
    // Rows 153 to 186 are therefore all of it that could show, including any part wrapped round to
    // the left edge.
    for (int y = 153; y <= 186; ++y) ASSERT_EQ(Pixel(off, x, y), 0) << x << "," << y;
  }
}

TEST(Controls, TargetsFollowTheSeededSequenceAndJumpEveryFrame) {
  Game game;
  game.input[40].keys = {kEscape};
  game.Run();
  auto predicted = PredictTargets(RandomSeed(), 40);
  int moved = 0;
  for (int k = 0; k < 40; ++k) {
    // Positions drawn during frame k are first visible in entry k + 1.
    Target t1 = game.seen[size_t(k + 1)].target1, t2 = game.seen[size_t(k + 1)].target2;
    EXPECT_EQ(t1.x, predicted[size_t(k)].first.x);
    EXPECT_EQ(t1.y, predicted[size_t(k)].first.y);
    EXPECT_EQ(t2.x, predicted[size_t(k)].second.x);
    EXPECT_EQ(t2.y, predicted[size_t(k)].second.y);
    if (k > 0) moved += t1.x != game.seen[size_t(k)].target1.x;
  }
  // There are 39 comparisons, but two draws in a row may give the same x, so a few standstills are
  // allowed.
  EXPECT_GT(moved, 30);
}

// ---- Shots ----
struct EdgeCase {
  const char* name;
  // Chooses the wanted situation from both target positions and the beam's column.
  Want want;
  int hits;
  int hitTarget;  // 1 or 2 when one is hit
};

// The sprite is 31 columns wide but its leftmost column does not score: offsets 1 to 30 hit, 0 and
// 31 miss. Each single-target case keeps the other target clear of the beam, so the count can come
// from one target only.
TEST(Shots, HitScanCoversColumnsOneToThirtyOfEitherTarget) {
  const std::vector<EdgeCase> cases = {
      {"FirstAtXPlus1", [](Target a, Target b, int c) { return c == a.x + 1 && !Covers(b, c); }, 1,
       1},
      {"FirstAtXPlus30", [](Target a, Target b, int c) { return c == a.x + 30 && !Covers(b, c); },
       1, 1},
      {"FirstAtX", [](Target a, Target b, int c) { return c == a.x && !Covers(b, c); }, 0, 0},
      {"FirstAtXPlus31", [](Target a, Target b, int c) { return c == a.x + 31 && !Covers(b, c); },
       0, 0},
      {"SecondAtXPlus1", [](Target a, Target b, int c) { return c == b.x + 1 && !Covers(a, c); }, 1,
       2},
      {"SecondAtXPlus30", [](Target a, Target b, int c) { return c == b.x + 30 && !Covers(a, c); },
       1, 2},
      {"SecondAtX", [](Target a, Target b, int c) { return c == b.x && !Covers(a, c); }, 0, 0},
      {"InsideBothOnlyTheFirst",
       [](Target a, Target b, int c) { return Covers(a, c) && Covers(b, c); }, 1, 1},
  };
  auto targets = KeyboardTargets();
  for (const EdgeCase& e : cases) {
    SCOPED_TRACE(e.name);
    ShotPlan plan = FindShot(targets, 0, kStartColumn, e.want);
    // A negative frame means no shot fitted the case; going on would use it as an index.
    ASSERT_GE(plan.frame, 0);
    Game game;
    Schedule(game, 0, kStartColumn, plan);
    game.input[plan.frame + 1].keys = {kEscape};
    EXPECT_EQ(game.Run(), 0);
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(Hits(), e.hits);
    // The first frame after the shot: the counts, and on a hit the marker over that target.
    size_t shown = game.seen[size_t(plan.frame)].presented;
    // A miss presents three copies: the frame, the beam, and the frame with the beam gone. A hit
    // presents five, and the third, at shown + 2, carries the marker.
    EXPECT_EQ(game.seen[size_t(plan.frame) + 1].presented, shown + (e.hits ? 5 : 3));
    if (e.hits == 0) continue;
    Target hit = e.hitTarget == 1 ? plan.t1 : plan.t2;
    const PresentedFrame& marked = game.Frames()[shown + 2];
    for (int r = 0; r < 26; ++r)
      for (int col = 0; col < 31; ++col) {
        int x = hit.x + col, y = hit.y - r;
        // A target may stand as far right as 299, which puts the marker's last column at 329, off
        // the screen.
        if (x > 319) continue;
        // The image is stored bottom row first, hence hit.y - r above. The beam's own column is
        // expected black through the whole marker, whatever the image holds there.
        uint8_t want = x == plan.column ? 0 : HitImage()[r * 31 + col];
        ASSERT_EQ(Pixel(marked, x, y), want) << x << "," << y;
      }
  }
}

TEST(Shots, BeamShowsForOneCopyAndTheCountsWithTheNextFrame) {
  auto targets = KeyboardTargets();
  ShotPlan miss = FindShot(targets, 0, kStartColumn, [](Target a, Target b, int c) {
    return !Covers(a, c) && !Covers(b, c) && c < 300;
  });
  Game game;
  Schedule(game, 0, kStartColumn, miss);
  game.input[miss.frame + 2].keys = {kEscape};
  game.Run();
  size_t p = game.seen[size_t(miss.frame)].presented;
  const auto& frames = game.Frames();
  int beamBefore = 0, beamShown = 0, beamAfter = 0;
  for (int y = 0; y <= 152; ++y) {
    beamBefore += Pixel(frames[p], miss.column, y) == kBeamColour;
    beamShown += Pixel(frames[p + 1], miss.column, y) == kBeamColour;
    beamAfter += Pixel(frames[p + 2], miss.column, y) == kBeamColour;
  }
  EXPECT_EQ(beamBefore, 0);
  // Rows 0 to 152 make 153 pixels. The beam ends just above the cannon's top row, so row 153 must
  // stay unchanged.
  EXPECT_EQ(beamShown, 153);
  EXPECT_EQ(beamAfter, 0);
  EXPECT_EQ(Pixel(frames[p + 1], miss.column, 153), Pixel(frames[p], miss.column, 153));
  // The new counts stand on page 1 and show with the next frame's copy.
  const PresentedFrame& next = game.PlayFrame(miss.frame + 1);
  std::vector<uint8_t> zero(64000, 0);
  std::vector<uint8_t> want = ExpectedScoreRows(zero, 1, 0);
  for (int y = 187; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(frames[p + 2], x, y), ArtPixel(x, y)) << x << "," << y;
      ASSERT_EQ(Pixel(next, x, y), want[size_t(y * 320 + x)]) << x << "," << y;
    }
}

TEST(Shots, ScoreLineAfterEachShot) {
  Game game;
  auto [hit, miss] = PlanHitThenMiss(game);
  game.input[miss.frame + 2].keys = {kEscape};
  game.Run();
  std::vector<uint8_t> afterHit = ExpectedScoreRows(std::vector<uint8_t>(64000, 0), 1, 1);
  // Built on the rows of the first score line instead of on zeros, because the second is drawn
  // over what the first left.
  std::vector<uint8_t> afterMiss = ExpectedScoreRows(afterHit, 2, 1);
  for (auto [frame, want] :
       {std::pair{hit.frame + 1, &afterHit}, std::pair{miss.frame + 1, &afterMiss}}) {
    const PresentedFrame& f = game.PlayFrame(frame);
    for (int y = 187; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(Pixel(f, x, y), (*want)[size_t(y * 320 + x)]) << x << "," << y;
  }
  EXPECT_EQ(Shots(), 2);
  EXPECT_EQ(Hits(), 1);
}

TEST(Shots, CountWrapsToMinus32768AndRestartsAtOneAfter65536) {
  struct WrapCase {
    int16_t before, after;
  };
  // From -1 the next count would be 0, but 1 is expected: a shot never leaves the counter at zero.
  // The other two cases are plain 16-bit steps.
  for (WrapCase w : {WrapCase{32767, -32768}, WrapCase{-1, 1}, WrapCase{-32768, -32767}}) {
    SCOPED_TRACE(w.before);
    Game game;
    game.input[3].setShots = w.before;
    game.input[3].keys = {kUp};
    game.input[5].keys = {kEscape};
    game.Run();
    EXPECT_EQ(Shots(), w.after);
    // Hits() is read after the run because the shot in frame 3 is not planned, and may hit or
    // miss.
    std::vector<uint8_t> want = ExpectedScoreRows(std::vector<uint8_t>(64000, 0), w.after, Hits());
    const PresentedFrame& f = game.PlayFrame(4);
    for (int y = 187; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(Pixel(f, x, y), want[size_t(y * 320 + x)]) << x << "," << y;
  }
}

TEST(Shots, ColumnsPastTheRightEdgeNeverScore) {
  // A target at x 295 to 299 reaches past column 319; a beam at column 5 lies where reading
  // on in memory would land, one row further down.
  auto targets = KeyboardTargets();
  // With a target at 295 the scan's last column is 325, which in memory is column 5 of the next
  // row. The beam is pinned to column 5 so that a scan running over the edge would find it.
  ShotPlan plan = FindShot(
      targets, 0, kStartColumn, [](Target a, Target b, int) { return a.x >= 295 || b.x >= 295; }, 5,
      5);
  ASSERT_GE(plan.frame, 0);
  Game game;
  Schedule(game, 0, kStartColumn, plan);
  game.input[plan.frame + 1].keys = {kEscape};
  game.Run();
  // Fifteen steps left: 138 - 150 = -12. The beam rises 17 columns right of the cannon's x, at 5.
  EXPECT_EQ(game.seen[size_t(plan.frame)].cannonX, -12);
  EXPECT_EQ(Shots(), 1);
  EXPECT_EQ(Hits(), 0);
  const PresentedFrame& beam = game.Frames()[game.seen[size_t(plan.frame)].presented + 1];
  EXPECT_EQ(Pixel(beam, 5, 100), kBeamColour);
  ASSERT_EQ(game.host->Tones().size(), 2u);  // the shot and the leaving tone
}

TEST(Shots, BeamRoutineScansOnlyItsColumnsOnThePage) {
  struct ScanCase {
    int16_t beam, x;
    bool hit;
  };
  // A target at 100 is hit from 101 to 130. At -1 its scan starts at column 0, so a beam there
  // counts, while beams at 0 and 5 must not be found by targets at 295 and 298 running over the
  // edge.
  const std::vector<ScanCase> cases = {
      {101, 100, true}, {130, 100, true}, {100, 100, false}, {131, 100, false},
      {319, 295, true}, {0, 295, false},  {5, 298, false},   {0, -1, true},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "beam " << c.beam << " target " << c.x);
    HeadlessHost host;
    bool result = false;
    host.Run([&] {
      ResetPlay();
      SetMode(20);
      // The scan reads pixels back, so the beam has to be drawn on the active page before the
      // call.
      SetActivePage(1);
      SetColor(kBeamColour);
      MoveTo(c.beam, 152);
      LineTo(c.beam, 0);
      result = BeamHitsTarget(kBeamColour, c.x, 30, kHitScanCount);
    });
    EXPECT_EQ(result, c.hit);
    EXPECT_EQ(Hits(), c.hit ? 1 : 0);
  }
  // The counters outlive the host, so they are cleared for whatever test runs next.
  ResetPlay();
}

// ---- Tones and pacing ----
TEST(Tones, MissHitAndLeavingSoundTheirSequences) {
  Game game;
  auto [hit, miss] = PlanHitThenMiss(game);
  game.input[miss.frame + 1].keys = {kEscape};
  game.Run();
  std::vector<uint32_t> want = {Divisor(6500)};
  // Thirteen tones, 5600 down to 800 in steps of 400, which take indices 1 to 13 between the two
  // shot tones.
  for (int f = 5600; f >= 800; f -= 400) want.push_back(Divisor(f));
  want.push_back(Divisor(6500));
  want.push_back(Divisor(220));
  std::vector<uint32_t> got;
  for (const auto& t : game.host->Tones()) got.push_back(t.divisor);
  EXPECT_EQ(got, want);
  for (size_t i = 0; i < game.host->Tones().size(); ++i) {
    const auto& t = game.host->Tones()[i];
    Cycles ticks = (i >= 1 && i <= 13) ? 1 : 3;
    // A tone can start partway through a tick, so one of n ticks lasts more than n - 1 and at most
    // n.
    EXPECT_GT(t.length, (ticks - 1) * kTick) << i;
    EXPECT_LE(t.length, ticks * kTick) << i;
  }
}

TEST(Pacing, IdleFramesWaitThreeTicksWorthShotsNoneHitsSevenMore) {
  auto targets = KeyboardTargets();
  // Searching from frame 4 leaves the opening frames without keys, for the idle intervals measured
  // below.
  ShotPlan hit = FindShot(targets, 4, kStartColumn, HitsFirst);
  ShotPlan miss = FindShot(targets, hit.frame + 2, hit.column, MissesBoth);
  Game game;
  Schedule(game, 4, kStartColumn, hit);
  Schedule(game, hit.frame + 2, hit.column, miss);
  game.input[miss.frame + 2].keys = {kEscape};
  game.Run();
  const auto& frames = game.Frames();
  // The time of the first copy frame k presents.
  auto copyTime = [&](int k) { return frames[game.seen[size_t(k)].presented].time; };
  // Idle frames: one copy each, 3 x SpeedCount delay units apart.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(copyTime(k + 1) - copyTime(k), kIdleDelay) << k;
  // After a miss the next frame follows the shot's last copy at once; after a hit, seven
  // ticks' worth later.
  size_t missLast = game.seen[size_t(miss.frame)].presented + 2;
  EXPECT_EQ(copyTime(miss.frame + 1) - frames[missLast].time, 0u);
  // The last of a hit's five copies; for a miss it is the last of three, at + 2.
  size_t hitLast = game.seen[size_t(hit.frame)].presented + 4;
  EXPECT_EQ(copyTime(hit.frame + 1) - frames[hitLast].time, kHitDelay);
  // A shot frame has no idle delay: it lasts its shot tone alone, at most 3 ticks.
  Cycles missFrame = copyTime(miss.frame + 1) - copyTime(miss.frame);
  EXPECT_GT(missFrame, 2 * kTick);
  EXPECT_LE(missFrame, 3 * kTick);
}

TEST(Pacing, KeysDuringTheFallingTonesAreDropped) {
  auto targets = KeyboardTargets();
  ShotPlan hit = FindShot(targets, 0, kStartColumn, HitsFirst);
  // A first run finds out when the tones sound. The second run has the same schedule up to the
  // added key, so those times hold there too.
  Game probe;
  Schedule(probe, 0, kStartColumn, hit);
  probe.input[hit.frame + 3].keys = {kEscape};
  probe.Run();
  const auto& tones = probe.host->Tones();
  // The shot tone and the thirteen falling ones; index 13 is read below.
  ASSERT_GE(tones.size(), 14u);
  Cycles duringFall = tones[5].start + 100;
  Cycles duringPause = tones[13].start + tones[13].length + kTick;  // the seven ticks' worth
  struct KeyCase {
    const char* name;
    Cycles at;
    int16_t moved;
  };
  // A key pressed in the pause is kept and moves the cannon 10 in the next frame; one pressed
  // during the tones is gone by then.
  for (KeyCase k :
       {KeyCase{"FallingTones", duringFall, 0}, KeyCase{"PauseAfterThem", duringPause, 10}}) {
    SCOPED_TRACE(k.name);
    Game game;
    Schedule(game, 0, kStartColumn, hit);
    game.input[hit.frame + 3].keys = {kEscape};
    game.script = [&](RecordingHost& h) { h.KeyAt(k.at, kRight.scan, kRight.chr); };
    game.Run();
    EXPECT_EQ(Hits(), 1);
    // Frame hit.frame + 1 is the first to read keys after the hit, so its move is the difference
    // between these two entries.
    EXPECT_EQ(game.seen[size_t(hit.frame) + 2].cannonX - game.seen[size_t(hit.frame) + 1].cannonX,
              k.moved);
  }
}

}  // namespace
}  // namespace gametest
