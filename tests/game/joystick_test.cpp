// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Joystick games: the calibration screens, steering, firing, the way out, and quit requests.
#include "tests/game/game_support.h"

namespace gametest {
namespace {

uint32_t Divisor(int hz) { return uint32_t(std::lround(1193182.0 / hz)); }

// The default colours the calibration runs with: 6-bit levels.
void ExpectDefaultColour(const PresentedFrame& f, int index, uint8_t r, uint8_t g, uint8_t b) {
  EXPECT_EQ(f.dac[size_t(3 * index)], r);
  EXPECT_EQ(f.dac[size_t(3 * index + 1)], g);
  EXPECT_EQ(f.dac[size_t(3 * index + 2)], b);
}

// The screen as it stands complete: grey, then each line's shadow and its text.
std::vector<uint8_t> ExpectedScreen(const CalibrationScreen& screen) {
  std::vector<uint8_t> page(64000, uint8_t(kCalibrationPageColour));
  for (int i = 0; i < screen.lineCount; ++i) {
    const CalibrationLine& l = screen.lines[i];
    BlockText(page, l.text, l.x + kShadowOffset, l.y + kShadowOffset, kCalibrationShadowColour);
    BlockText(page, l.text, l.x, l.y, kCalibrationTextColour);
  }
  return page;
}

// The index of the first presented frame showing exactly `page`, or -1.
int FindFrame(const Game& game, const std::vector<uint8_t>& page) {
  for (size_t i = 0; i < game.Frames().size(); ++i)
    if (std::equal(page.begin(), page.end(), game.Frames()[i].pixels.begin())) return int(i);
  return -1;
}

// ---- Calibration ----
TEST(Calibration, ThreeScreensWithShadowsThenBlack) {
  Game game;
  game.script = [](RecordingHost& h) { JoystickScript(h); };
  game.input[0].keys = {kEscape};
  EXPECT_EQ(game.Run(), 0);
  EXPECT_EQ(JoystickStatus(), 0);
  int last = -1;
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    int at = FindFrame(game, ExpectedScreen(kCalibrationScreens[s]));
    ASSERT_GE(at, 0);
    EXPECT_GT(at, last);
    last = at;
    const PresentedFrame& f = game.Frames()[size_t(at)];
    ExpectDefaultColour(f, 7, 42, 42, 42);
    ExpectDefaultColour(f, 9, 21, 21, 63);
    ExpectDefaultColour(f, 0, 0, 0, 0);
    // Each screen stays until its key, which comes after it is complete.
    Cycles key = s == 0 ? kCalibrationKey1 : s == 1 ? kCalibrationKey2 : kCalibrationKey3;
    EXPECT_LT(f.time, key);
  }
  // The dissolve ends all black, before the first frame of play.
  size_t first = game.seen[0].presented;
  bool black = false;
  for (size_t i = size_t(last) + 1; i < first; ++i) {
    bool all = std::all_of(game.Frames()[i].pixels.begin(), game.Frames()[i].pixels.end(),
                           [](uint8_t p) { return p == 0; });
    if (all) black = true;
    // Between the third screen and black, every pixel is either as it was or black.
    if (!black) {
      for (size_t p = 0; p < 64000; ++p) {
        uint8_t v = game.Frames()[i].pixels[p];
        ASSERT_TRUE(v == 0 || v == game.Frames()[size_t(last)].pixels[p]);
      }
    }
  }
  EXPECT_TRUE(black);
  EXPECT_GE(game.seen[0].time, kCalibrationKey3);
}

TEST(Calibration, KeysTypedBeforeAScreenIsCompleteDoNotAdvanceIt) {
  Game game;
  game.options.timeLimit = 60 * kTick;
  game.script = [](RecordingHost& h) {
    h.StickAt(0, true, HeadlessHost::AxisForCount(kCentreCount), 0, 0);
    // Typed during the start-up, before the first screen is drawn.
    h.KeyAt(0, kEnter.scan, kEnter.chr);
    h.KeyAt(kTick, kEnter.scan, kEnter.chr);
    h.KeyAt(kCalibrationKey1, kEnter.scan, kEnter.chr);
    h.KeyAt(kCalibrationKey2, kEnter.scan, kEnter.chr);
  };
  game.Run();
  // Two keys after the screens were up take it to the third screen, which waits on.
  EXPECT_TRUE(game.host->TimedOut());
  EXPECT_TRUE(game.seen.empty());
  EXPECT_TRUE(std::equal(game.Frames().back().pixels.begin(), game.Frames().back().pixels.end(),
                         ExpectedScreen(kCalibrationScreens[2]).begin()));
}

TEST(Calibration, EveryKeyAdvancesAndButtonsDoNot) {
  Game game;
  game.script = [](RecordingHost& h) {
    h.StickAt(0, true, HeadlessHost::AxisForCount(kCentreCount), 0, 3);  // both buttons held
    h.KeyAt(kCalibrationKey1, kEscape.scan, kEscape.chr);
    h.KeyAt(kCalibrationKey2, kUp.scan, kUp.chr);
    h.StickAt(kCalibrationKey2 + kTick, true, HeadlessHost::AxisForCount(kCentreCount), 0, 0);
    h.KeyAt(kCalibrationKey3, kLetterA.scan, kLetterA.chr);
  };
  game.input[2].keys = {kEscape};
  EXPECT_EQ(game.Run(), 0);
  // Escape on the first screen did not end the program: the game was played.
  EXPECT_EQ(game.seen.size(), 3u);
  EXPECT_GE(game.seen[0].time, kCalibrationKey3);
  EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
}

TEST(Calibration, CentreIsTheReadingJustAfterTheFirstKey) {
  struct CentreCase {
    const char* name;
    bool disconnectFirst;
    int16_t want;
  };
  for (CentreCase c : {CentreCase{"Reading", false, 90}, CentreCase{"Unreadable", true, -1}}) {
    SCOPED_TRACE(c.name);
    Game game;
    game.script = [c](RecordingHost& h) {
      h.StickAt(0, true, HeadlessHost::AxisForCount(40), 0, 0);
      // Off centre while the first screen waits: that becomes the centre.
      if (c.disconnectFirst)
        h.StickAt(kCalibrationKey1 - kTick, false, 0, 0, 0);
      else
        h.StickAt(kCalibrationKey1 - kTick, true, HeadlessHost::AxisForCount(90), 0, 0);
      h.KeyAt(kCalibrationKey1, kEnter.scan, kEnter.chr);
      h.StickAt(kCalibrationKey1 + kTick, true, HeadlessHost::AxisForCount(10), 0, 0);
      h.KeyAt(kCalibrationKey2, kEnter.scan, kEnter.chr);
      h.StickAt(kCalibrationKey2 + kTick, true, HeadlessHost::AxisForCount(130), 0, 0);
      h.KeyAt(kCalibrationKey3, kEnter.scan, kEnter.chr);
    };
    game.input[0].keys = {kEscape};
    game.Run();
    EXPECT_EQ(JoystickCentreX(), c.want);
  }
}

// ---- Steering and firing ----
struct SteerCase {
  int offset;     // from the centre reading
  int16_t moved;  // pixels a frame
};

TEST(Joystick, DeadZoneAndTwoStepsEachSide) {
  const std::vector<SteerCase> cases = {{0, 0},  {8, 0},  {9, 3},   {35, 3},   {36, 9},
                                        {60, 9}, {-8, 0}, {-9, -3}, {-35, -3}, {-36, -9}};
  for (SteerCase c : cases) {
    SCOPED_TRACE(c.offset);
    Game game;
    game.script = [](RecordingHost& h) { JoystickScript(h); };
    for (int f = 0; f < 3; ++f) game.input[f].stickCount = kCentreCount + c.offset;
    game.input[3].stickCount = kCentreCount;
    game.input[3].keys = {kEscape};
    game.Run();
    ASSERT_EQ(JoystickCentreX(), kCentreCount);
    for (int f = 0; f < 3; ++f)
      EXPECT_EQ(game.seen[size_t(f) + 1].cannonX, 138 + (f + 1) * c.moved);
  }
}

TEST(Joystick, UnreadableStickSteersFarLeftAndKeysStillAct) {
  Game game;
  game.script = [](RecordingHost& h) { JoystickScript(h); };
  game.input[0].disconnect = true;
  game.input[2].keys = {kRight};
  game.input[3].keys = {kEscape};
  game.Run();
  EXPECT_EQ(game.seen[1].cannonX, 138 - 9);
  EXPECT_EQ(game.seen[2].cannonX, 138 - 18);
  EXPECT_EQ(game.seen[3].cannonX, 138 - 27 + 10);
}

TEST(Joystick, HeldButtonFiresEveryFrame) {
  for (unsigned button : {1u, 2u}) {
    SCOPED_TRACE(button);
    Game game;
    game.script = [](RecordingHost& h) { JoystickScript(h); };
    game.input[0].stickCount = kCentreCount;
    game.input[0].buttons = button;
    game.input[5].stickCount = kCentreCount;
    game.input[5].keys = {kEscape};
    game.Run();
    for (int f = 1; f <= 5; ++f) EXPECT_EQ(game.seen[size_t(f)].shots, f);
  }
}

// ---- The ways out ----
struct WayOut {
  const char* name;
  bool joystick;
  std::function<void(Game&)> arrange;
};

TEST(WayOut, EscapeAndBothButtonsRestoreTheDisplayThenSayGoodbye) {
  const std::vector<WayOut> ways = {
      {"Escape", false, [](Game& g) { g.input[3].keys = {kEscape}; }},
      {"EscapeWithJoystick", true, [](Game& g) { g.input[3].keys = {kEscape}; }},
      {"BothButtons", true,
       [](Game& g) {
         g.input[3].stickCount = kCentreCount;
         g.input[3].buttons = 3;
       }},
  };
  for (const WayOut& w : ways) {
    SCOPED_TRACE(w.name);
    Game game;
    if (w.joystick) game.script = [](RecordingHost& h) { JoystickScript(h); };
    w.arrange(game);
    EXPECT_EQ(game.Run(), 0);
    EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
    // Nothing is written while the game's display is up: the goodbye comes after it closed.
    for (const auto& write : game.host->writes) EXPECT_FALSE(write.displayOpen) << write.text;
    EXPECT_FALSE(game.host->DisplayOpen());
    EXPECT_EQ(game.outstandingBlocks, 0);
    ASSERT_FALSE(game.host->Tones().empty());
    EXPECT_EQ(game.host->Tones().back().divisor, Divisor(220));
    EXPECT_GT(game.host->Tones().back().length, 2 * kTick);
    EXPECT_EQ(Shots(), 0);  // both buttons end the game without a shot
  }
}

// A quit request ends the program the way Escape does, wherever it comes.
struct QuitCase {
  const char* name;
  std::function<void(RecordingHost&)> script;
  bool joystick;
};

TEST(WayOut, QuitRequestsInCalibrationPlayAndTheFallingTones) {
  // The falling tones of a hit: find one with a probe game fired at every frame by a button.
  Game probe;
  probe.script = [](RecordingHost& h) { JoystickScript(h); };
  probe.input[0].stickCount = kCentreCount;
  probe.input[0].buttons = 1;
  probe.input[200].keys = {kEscape};
  probe.Run();
  Cycles falling = 0;
  for (const auto& t : probe.host->Tones())
    if (t.divisor == Divisor(5600)) {
      falling = t.start + 3 * kTick + kTick / 2;  // during the fourth falling tone
      break;
    }
  ASSERT_GT(falling, 0u) << "no hit in 200 shots";
  const std::vector<QuitCase> cases = {
      {"SecondCalibrationScreen", [](RecordingHost& h) { h.QuitAt(kCalibrationKey1 + 3 * kTick); },
       true},
      {"Play", [](RecordingHost& h) { h.QuitAtFrame(5); }, false},
      {"FallingTones", [falling](RecordingHost& h) { h.QuitAt(falling); }, true},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    game.script = [&c](RecordingHost& h) {
      if (c.joystick) JoystickScript(h);
      c.script(h);
    };
    if (std::string(c.name) == "FallingTones") game.input = probe.input;
    game.input[300].keys = {kEscape};
    EXPECT_EQ(game.Run(), 0);
    EXPECT_EQ(game.host->Output(), StartLines() + Lines({kGoodbyeLine}));
    for (const auto& w : game.host->writes) EXPECT_FALSE(w.displayOpen) << w.text;
    EXPECT_EQ(game.outstandingBlocks, 0);
    const auto& tones = game.host->Tones();
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.back().divisor, Divisor(220));
    EXPECT_GT(tones.back().length, 2 * kTick);
    if (std::string(c.name) == "SecondCalibrationScreen") {
      EXPECT_TRUE(game.seen.empty());
      EXPECT_EQ(tones.size(), 1u);
    }
    if (std::string(c.name) == "FallingTones") {
      // The fall was cut short after its fourth tone.
      ASSERT_GE(tones.size(), 2u);
      EXPECT_EQ(tones[tones.size() - 2].divisor, Divisor(4400));
    }
  }
}

}  // namespace
}  // namespace gametest
