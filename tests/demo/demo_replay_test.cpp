// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Whole headless games recorded through the recording host and replayed through the replay
// host: the same frames, output and exit; a cut-off demo replays up to its last whole block;
// a replay that differs from its demo is caught.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "frontend/demo/demo_tap.h"
#include "frontend/demo/replay_report.h"
#include "tests/game/game_support.h"
#include "tests/support/posix_calls.h"

namespace {

using frontend::Demo;
using frontend::DemoRecorder;
using frontend::DemoStatus;
using frontend::ReplayOutcome;
using frontend::ReplayStats;
using gametest::kTick;
using platform::Cycles;
using platform::HeadlessHost;

// A clock like a real host's: each read comes a little later than the last, and each wait
// ends a little after its time.
class JitteryHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  // `late_` grows by 0 to 39 cycles at each read. Since SleepUntil starts it again from a small
  // value, the sum could fall below a time already given out, so `last_` keeps the clock from
  // running backwards: after 1100 was returned, a base time of 1050 with `late_` at 8 still gives
  // 1100.
  Cycles Now() override {
    late_ += random_() % 40;
    last_ = std::max(last_, HeadlessHost::Now() + late_);
    return last_;
  }
  void SleepUntil(Cycles until) override {
    HeadlessHost::SleepUntil(until);
    // Set anew and not added to, so lateness does not pile up over a long game: a wait ends 0 to
    // 19 cycles late before the next read adds its own.
    late_ = random_() % 20;
  }

 private:
  // The seed is fixed and the C++ standard lays down this generator's sequence, so each run of a
  // test meets the same jitter.
  std::minstd_rand random_{7};
  Cycles late_ = 0, last_ = 0;
};

// A host that delivers input during its waits as well as from Pump().
class EagerHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void SleepUntil(Cycles until) override {
    HeadlessHost::SleepUntil(until);
    // Runs once the wait is over and before the game gets control back, so the input arrives
    // inside the SleepUntil call.
    HeadlessHost::Pump();
  }
};

// The clock a game is recorded under. The replays are not told which it was, so the demo alone
// must bring its times back.
enum class Clock { kHeadless, kJittery, kEager };

std::unique_ptr<HeadlessHost> MakeHost(Clock clock, const HeadlessHost::Options& options) {
  switch (clock) {
    case Clock::kJittery:
      return std::make_unique<JitteryHost>(options);
    case Clock::kEager:
      return std::make_unique<EagerHost>(options);
    default:
      return std::make_unique<HeadlessHost>(options);
  }
}

// PowerOn, which each replay and recording starts with, resets the rest.
void ResetGame() { SetFrameHook(nullptr); }

// What a replay runs. It clears the frame hook and installs none, so keys that a hook pushed while
// recording can reach the replayed game only from the demo.
void Game() {
  ResetGame();
  BlorpMain();
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder holding the fixture data file, the current directory while it lives.
struct Folder {
  explicit Folder(const std::vector<fixtures::Entry>& entries = gametest::FixtureEntries()) {
    dir.Write("blorp.dat", fixtures::LibraryBytes(entries));
  }
  // The order of the two members matters: `in` needs the path of `dir`, and as members are
  // destroyed in reverse, `in` ends before the folder does.
  fixtures::TempDir dir;
  fixtures::InDirectory in{dir.path()};
};

// What a recorded game leaves behind to hold its replay against. `frames` and `frameTimes` run in
// parallel, one entry for each presented frame. `exitCode` stays -1 when the recorder could not be
// made.
struct Recording {
  std::vector<uint64_t> frames;  // the headless host's digests
  std::vector<Cycles> frameTimes;
  std::string output;
  int exitCode = -1;
  std::vector<uint8_t> bytes;  // the demo file
};

// Plays the game on `host` through a recorder into game.demo in the current folder.
Recording Record(HeadlessHost& host, uint16_t checkEvery = 32, FrameHook hook = nullptr) {
  // The demo writer refuses to replace a file, so one left here by an earlier recording has to go
  // first.
  std::filesystem::remove("game.demo");
  std::string error;
  frontend::RecordOptions options;
  options.checkEvery = checkEvery;
  std::unique_ptr<DemoRecorder> recorder =
      DemoRecorder::Create("game.demo", host, "blorp.dat", &error, options);
  EXPECT_TRUE(recorder) << error;
  Recording r;
  if (!recorder) return r;
  ResetGame();
  SetFrameHook(hook);
  // PowerOn gives the game the recorder as its host, and the recorder was made over `host`, whose
  // Run supplies the exit code. The frames and output read from `host` afterwards are therefore
  // what came through the recorder.
  r.exitCode = host.Run([&] {
    platform::PowerOn(recorder.get());
    BlorpMain();
  });
  // Taken out again at once, or it would go on pushing keys in whatever game runs next in this
  // process.
  SetFrameHook(nullptr);
  EXPECT_FALSE(recorder->WriteFailed());
  // The order matters: the recorder is asked about failed writes while it still exists, is then
  // destroyed, and only after that is the file read.
  recorder.reset();
  for (const platform::PresentedFrame& f : host.Frames()) {
    r.frames.push_back(f.digest);
    r.frameTimes.push_back(f.time);
  }
  r.output = host.Output();
  r.bytes = FileBytes("game.demo");
  return r;
}

// Reads a demo against the blorp.dat in the current directory, so a Folder must be alive. A
// refusal fails the test, but the function still returns the demo it got.
Demo Open(const std::vector<uint8_t>& bytes, bool force = false) {
  auto opened = frontend::ReadDemo(bytes, frontend::IdentifyDataFile("blorp.dat"), force);
  EXPECT_EQ(opened.status, DemoStatus::kOk) << opened.message;
  return opened.demo;
}

// ---- Whole games ----

void KeyboardGame(HeadlessHost& host) {
  using namespace gametest;
  // Keys go by frame number and not by time, so they keep their place in the game whichever clock
  // it is recorded under.
  for (auto [frame, key] : std::vector<std::pair<int, Key>>{{3, kRight},
                                                            {4, kRight},
                                                            {6, kUp},
                                                            {10, kLeft},
                                                            {14, kUp},
                                                            {15, kLetterA},
                                                            {22, kUp},
                                                            {30, kDown},
                                                            {33, kUp},
                                                            {45, kEscape}})
    host.KeyAtFrame(frame, key.scan, key.chr);
}

void JoystickGame(HeadlessHost& host) {
  using namespace gametest;
  // This script goes by time and not by frame. The stick moves, changes its buttons, is gone from
  // tick 55 to tick 60 and comes back, and the game is ended by QuitAt instead of a key.
  host.StickAt(0, true, HeadlessHost::AxisForCount(kCentreCount), 0, 0);
  host.KeyAt(kCalibrationKey1, kEnter.scan, kEnter.chr);
  host.KeyAt(kCalibrationKey2, kEnter.scan, kEnter.chr);
  host.KeyAt(kCalibrationKey3, kEnter.scan, kEnter.chr);
  host.StickAt(40 * kTick, true, HeadlessHost::AxisForCount(134), 0.5, 0);
  host.StickAt(46 * kTick, true, HeadlessHost::AxisForCount(kCentreCount), 0, 1);
  host.StickAt(49 * kTick, true, HeadlessHost::AxisForCount(20), 0, 2);
  host.StickAt(55 * kTick, false, 0, 0, 0);
  host.StickAt(60 * kTick, true, HeadlessHost::AxisForCount(kCentreCount), 0, 0);
  host.QuitAt(90 * kTick);
}

Recording RecordKeyboardGame(uint16_t checkEvery = 32) {
  HeadlessHost host;
  KeyboardGame(host);
  return Record(host, checkEvery);
}

// Keys pushed by the game's own frame hook, outside every host call.
void HookKeys(int frame) {
  if (frame == 2) platform::PushKeystroke(gametest::kRight.scan, gametest::kRight.chr);
  if (frame == 5) platform::PushKeystroke(gametest::kUp.scan, gametest::kUp.chr);
  if (frame == 12) platform::PushKeystroke(gametest::kEscape.scan, gametest::kEscape.chr);
}

// One game to record and how it must end. A null `script` or `hook` means there is none.
struct GameCase {
  const char* name;
  std::function<void(HeadlessHost&)> script;
  Clock clock = Clock::kHeadless;
  bool display = true;
  FrameHook hook = nullptr;
  Cycles timeLimit = 0;  // 0: the headless host's own
  int exitCode = 0;
};

// GoogleTest finds this through argument-dependent lookup; without it a failure would print the
// struct as raw bytes.
void PrintTo(const GameCase& c, std::ostream* out) { *out << c.name; }

class DemoGame : public testing::TestWithParam<GameCase> {};

TEST_P(DemoGame, ReplaysToTheSameFrames) {
  const GameCase& c = GetParam();
  Folder folder;
  HeadlessHost::Options options;
  options.display = c.display;
  options.keepPixels = false;
  if (c.timeLimit) options.timeLimit = c.timeLimit;
  std::unique_ptr<HeadlessHost> host = MakeHost(c.clock, options);
  if (c.script) c.script(*host);
  Recording rec = Record(*host, 32, c.hook);
  ASSERT_EQ(rec.exitCode, c.exitCode);
  Demo demo = Open(rec.bytes);
  ReplayStats stats = frontend::ReplayHeadless(demo, Game, true);
  if (c.timeLimit) {
    // The recording was cut off, its end never written: the replay stops where it stopped.
    EXPECT_FALSE(demo.complete);
    EXPECT_EQ(stats.outcome, ReplayOutcome::kDemoEnded) << stats.message;
    EXPECT_EQ(stats.message, "demo ends at frame " + std::to_string(rec.frames.size()));
  } else {
    EXPECT_TRUE(demo.complete);
    EXPECT_EQ(stats.outcome, ReplayOutcome::kFinished) << stats.message;
    EXPECT_EQ(stats.message, "replay finished at frame " + std::to_string(rec.frames.size()) +
                                 ", exit code " + std::to_string(c.exitCode));
    EXPECT_EQ(stats.exitCode, c.exitCode);
  }
  EXPECT_EQ(stats.frameDigests, rec.frames);
  EXPECT_EQ(stats.digest.frames, rec.frames.size());
  EXPECT_GE(frontend::MostFrames(demo), rec.frames.size());
  EXPECT_EQ(stats.output, rec.output);
  std::string lastLine = rec.output.substr(0, rec.output.size() - 2);
  lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
  if (!c.timeLimit) {
    EXPECT_EQ(stats.scoreLine, lastLine);
  }
  // The report opens with what ended the replay and closes with the digest of what it showed.
  char digest[32];
  std::snprintf(digest, sizeof digest, "digest %016llx\n",
                static_cast<unsigned long long>(stats.digest.value));
  std::string report = frontend::ReplayReport(stats, {3, 1}, true, true);
  EXPECT_EQ(report.rfind(stats.message + "\n", 0), 0u) << report;
  EXPECT_NE(report.find(std::to_string(stats.digest.frames) + " frames, "), std::string::npos)
      << report;
  EXPECT_NE(report.find(digest + std::string("shots 3 hits 1\n")), std::string::npos) << report;

  // Replaying twice gives the same digest.
  EXPECT_EQ(frontend::ReplayHeadless(demo, Game).digest.value, stats.digest.value);
}

// Cases spell out the later fields only where they differ from the defaults: without a display the
// game must exit with 1, and the one nobody plays runs into a limit of 20 seconds of host time.
// The lambda supplies the test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Games, DemoGame,
    testing::Values(GameCase{"Keyboard", KeyboardGame},
                    GameCase{"JoystickAndWindowClose", JoystickGame},
                    GameCase{"RealClock", KeyboardGame, Clock::kJittery},
                    GameCase{"RealClockJoystick", JoystickGame, Clock::kJittery},
                    GameCase{"InputDuringWaits", KeyboardGame, Clock::kEager},
                    GameCase{"InputDuringWaitsJoystick", JoystickGame, Clock::kEager},
                    GameCase{"NoDisplay", nullptr, Clock::kHeadless, false, nullptr, 0, 1},
                    GameCase{"KeysOutsideHostCalls", nullptr, Clock::kHeadless, true, HookKeys},
                    GameCase{"CutOffByTheTimeLimit", nullptr, Clock::kHeadless, true, nullptr,
                             20 * platform::kTimerHz, HeadlessHost::kTimedOut}),
    [](const testing::TestParamInfo<GameCase>& param) { return param.param.name; });

// ---- A demo cut short, and replays that differ from their demo ----

TEST(DemoReplay, ACutShortDemoReplaysUpToItsLastWholeBlock) {
  Folder folder;
  HeadlessHost host;
  // A game of some 300 frames with a check every 16 gives many blocks, so cuts at one and two
  // thirds still leave whole ones. The last cut takes 12 bytes: the 9 of the trailer and 3 of the
  // final block.
  host.KeyAtFrame(300, gametest::kEscape.scan, gametest::kEscape.chr);
  Recording rec = Record(host, 16);
  for (size_t keep : {rec.bytes.size() / 3, rec.bytes.size() * 2 / 3, rec.bytes.size() - 12}) {
    Demo demo = Open({rec.bytes.begin(), rec.bytes.begin() + long(keep)});
    EXPECT_FALSE(demo.complete);
    ReplayStats stats = frontend::ReplayHeadless(demo, Game, true);
    EXPECT_EQ(stats.outcome, ReplayOutcome::kDemoEnded) << stats.message;
    // Each block ends at a check, so every frame of the whole blocks is replayed.
    EXPECT_GE(stats.digest.frames, demo.blocks * 16u) << keep;
    EXPECT_LT(stats.digest.frames, rec.frames.size()) << keep;
    // Must hold before std::equal runs, which reads as many entries from the recording as the
    // replay has and does not look for the recording's end.
    ASSERT_LE(stats.frameDigests.size(), rec.frames.size());
    EXPECT_TRUE(
        std::equal(stats.frameDigests.begin(), stats.frameDigests.end(), rec.frames.begin()))
        << keep;
    EXPECT_EQ(stats.message, "demo ends at frame " + std::to_string(stats.digest.frames));
  }
}

TEST(DemoReplay, ADemoOnAnotherDataFileGoesOutOfStep) {
  std::vector<uint8_t> bytes;
  {
    Folder folder;
    bytes = RecordKeyboardGame(8).bytes;
  }
  // The same art with other colours: the same calls, other pictures.
  std::vector<fixtures::Entry> entries = gametest::FixtureEntries();
  for (size_t i = entries[1].data.size() - 768; i < entries[1].data.size(); ++i)
    entries[1].data[i] ^= 0x40;
  Folder other(entries);
  auto refused = frontend::ReadDemo(bytes, frontend::IdentifyDataFile("blorp.dat"), false);
  EXPECT_EQ(refused.status, DemoStatus::kOtherData);
  // Opened without checking the data file, not by force: the first state check finds it.
  auto unchecked = frontend::ReadDemo(bytes, std::nullopt, false);
  ASSERT_EQ(unchecked.status, DemoStatus::kOk) << unchecked.message;
  EXPECT_FALSE(unchecked.demo.otherData);
  ReplayStats stats = frontend::ReplayHeadless(unchecked.demo, Game);
  EXPECT_EQ(stats.outcome, ReplayOutcome::kOutOfStep);
  EXPECT_EQ(stats.message, "demo out of step at frame 8");
}

TEST(DemoReplay, ForcedOnAnotherDataFileTheRecordedInputGoesToItsEnd) {
  Recording rec;
  {
    Folder folder;
    rec = RecordKeyboardGame(8);
  }
  std::vector<fixtures::Entry> entries = gametest::FixtureEntries();
  for (size_t i = entries[1].data.size() - 768; i < entries[1].data.size(); ++i)
    entries[1].data[i] ^= 0x40;
  Folder other(entries);
  auto forced = frontend::ReadDemo(rec.bytes, frontend::IdentifyDataFile("blorp.dat"), true);
  ASSERT_EQ(forced.status, DemoStatus::kOk) << forced.message;
  EXPECT_NE(forced.message.find("state checks skipped"), std::string::npos) << forced.message;
  ReplayStats stats = frontend::ReplayHeadless(forced.demo, Game, true);
  EXPECT_EQ(stats.outcome, ReplayOutcome::kFinished) << stats.message;
  EXPECT_EQ(stats.exitCode, rec.exitCode);
  EXPECT_EQ(stats.output, rec.output);
  ASSERT_EQ(stats.frameDigests.size(), rec.frames.size());
  // Other colours, other pictures: the checks would have failed.
  EXPECT_NE(stats.frameDigests, rec.frames);
}

TEST(DemoReplay, AnotherProgramGoesOutOfStepAtItsFirstCall) {
  Folder folder;
  Demo demo = Open(RecordKeyboardGame().bytes);
  // Stall in place of the game makes a host call the demo does not have there, which is noticed at
  // once, with no frame shown and no check reached.
  ReplayStats stats = frontend::ReplayHeadless(demo, [] { Stall(5); });
  EXPECT_EQ(stats.outcome, ReplayOutcome::kOutOfStep);
  EXPECT_EQ(stats.message, "demo out of step at frame 0");
}

// Paced over another host, as in a window: the same frames at the recorded times; the
// player's input is held back, and a quit from the window ends the replay.
TEST(DemoReplay, PacedOverAHostAtTheRecordedTimes) {
  Folder folder;
  Recording rec = RecordKeyboardGame();
  Demo demo = Open(rec.bytes);
  // The pass with the quit has to come last, since it shortens the recording's own lists for its
  // comparison.
  for (bool quit : {false, true}) {
    HeadlessHost window;
    // If this key or the stick got through to the game, its frames would no longer match the
    // recording.
    window.KeyAt(5 * kTick, gametest::kUp.scan, gametest::kUp.chr);
    window.StickAt(6 * kTick, true, 1, 0, 3);
    if (quit) window.QuitAtFrame(20);
    frontend::ReplayOptions options;
    options.inner = &window;
    frontend::DemoReplay replay(demo, options);
    ReplayStats stats = replay.Run(Game);
    std::vector<uint64_t> shown;
    std::vector<Cycles> times;
    for (const platform::PresentedFrame& f : window.Frames())
      shown.push_back(f.digest), times.push_back(f.time);
    if (quit) {
      EXPECT_EQ(stats.outcome, ReplayOutcome::kLeft);
      EXPECT_EQ(stats.message, "replay left at frame " + std::to_string(shown.size()));
      ASSERT_LT(shown.size(), rec.frames.size());
      // The quit comes at frame 20, and a few more frames may be shown before the replay ends, so
      // only the first 20 are compared. Had fewer been shown, resize would fill up with zeros and
      // the comparison would fail.
      shown.resize(20), times.resize(20);
      rec.frames.resize(20), rec.frameTimes.resize(20);
    } else {
      EXPECT_EQ(stats.outcome, ReplayOutcome::kFinished) << stats.message;
      EXPECT_EQ(window.Output(), rec.output);
    }
    EXPECT_EQ(shown, rec.frames);
    EXPECT_EQ(times, rec.frameTimes);
  }
  // Leave before Run must be remembered: the replay ends as left and not as finished. This one has
  // no inner host.
  frontend::DemoReplay left(demo, {});
  left.Leave();
  EXPECT_EQ(left.Run(Game).outcome, ReplayOutcome::kLeft);
}

// A window host whose process stood still once: after frame `at` its clock is `stall`
// further on, as after a SIGSTOP.
class StallingHost : public HeadlessHost {
 public:
  StallingHost(size_t at, Cycles stall) : at_(at), stall_(stall) {}
  void Present(const uint8_t* pixels, const uint8_t* dac) override {
    HeadlessHost::Present(pixels, dac);
    if (Frames().size() == at_) offset_ = stall_;
  }
  Cycles Now() override { return HeadlessHost::Now() + offset_; }
  void SleepUntil(Cycles until) override {
    HeadlessHost::SleepUntil(until - std::min(until, offset_));
  }
  // Each frame's time on this host's own clock.
  Cycles FrameTime(size_t index) const {
    return Frames()[index].time + (index + 1 > at_ ? offset_ : 0);
  }

 private:
  size_t at_;
  Cycles stall_, offset_ = 0;
};

// After a stall the replay goes on at the recorded pace from where it was let go: the frames
// after it are as far apart as they were recorded, not shown at once to catch up.
TEST(DemoReplay, AfterAStallThePaceGoesOnAsRecorded) {
  Folder folder;
  Recording rec = RecordKeyboardGame();
  Demo demo = Open(rec.bytes);
  const size_t at = 10;
  ASSERT_GT(rec.frames.size(), at + 10);
  StallingHost window(at, 5 * platform::kTimerHz);
  frontend::ReplayOptions options;
  options.inner = &window;
  frontend::DemoReplay replay(demo, options);
  ReplayStats stats = replay.Run(Game);
  EXPECT_EQ(stats.outcome, ReplayOutcome::kFinished) << stats.message;
  ASSERT_EQ(window.Frames().size(), rec.frames.size());
  for (size_t i = 1; i < rec.frames.size(); ++i) {
    Cycles shown = window.FrameTime(i) - window.FrameTime(i - 1);
    Cycles recorded = rec.frameTimes[i] - rec.frameTimes[i - 1];
    if (i == at)
      EXPECT_GE(shown, recorded + 5 * platform::kTimerHz) << "the stall itself";
    else
      EXPECT_EQ(shown, recorded) << "frame " << i;
  }
}

// ---- A file that stops taking bytes ----

// Holds the process to files of at most `bytes` while it lives; a write past it fails (EFBIG)
// as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, old_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

// The first failed write is told at once, the game plays on, and the end says what the demo
// kept, with exit code 1 unless it is whole.
TEST(DemoRecord, AFileThatStopsTakingBytesIsToldAtOnceAndAtTheEnd) {
  Folder folder;
  frontend::DemoHeader header;
  header.program = frontend::ProgramVersion();
  const size_t headerSize = frontend::EncodeHeader(header).size();
  const size_t whole = RecordKeyboardGame().bytes.size();
  struct Case {
    const char* what;
    rlim_t limit;
    bool opens;
    const char* says;  // in the end's line
  } const cases[] = {
      {"no room for the header", 0, false, ""},
      {"room for the header only", rlim_t(headerSize), true, "the demo holds none of the "},
      {"room for all but the end", rlim_t(whole - 12), true, "writing stopped early"},
      {"room enough", RLIM_INFINITY, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("game.demo");
    HeadlessHost host;
    KeyboardGame(host);
    std::vector<std::string> told;
    frontend::RecordOptions options;
    options.onWriteFailed = [&](const std::string& reason) { told.push_back(reason); };
    std::string error;
    std::unique_ptr<DemoRecorder> recorder;
    int exitCode = -1;
    {
      FileSizeLimit limit(c.limit);
      recorder = DemoRecorder::Create("game.demo", host, "blorp.dat", &error, options);
      if (recorder) {
        ResetGame();
        exitCode = host.Run([&] {
          platform::PowerOn(recorder.get());
          BlorpMain();
        });
      }
    }
    if (!c.opens) {
      EXPECT_FALSE(recorder);
      EXPECT_EQ(error, "cannot write game.demo: File too large");
      EXPECT_FALSE(std::filesystem::exists("game.demo")) << "an empty file was left";
      continue;
    }
    ASSERT_TRUE(recorder) << error;
    // The game played to its end all the same.
    EXPECT_EQ(exitCode, 0);
    const uint64_t frames = host.Frames().size();
    frontend::RecordingEnd end = frontend::EndOfRecording("game.demo", *recorder, frames, exitCode);
    EXPECT_EQ(end.text.find('\n'), end.text.size() - 1) << end.text;
    Demo demo = Open(FileBytes("game.demo"));
    ReplayStats stats = frontend::ReplayHeadless(demo, Game);
    if (c.limit == RLIM_INFINITY) {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(end.text, "demo game.demo: " + std::to_string(frames) + " frames\n");
      EXPECT_EQ(end.code, 0);
      EXPECT_EQ(recorder->FramesKept(), frames);
      EXPECT_EQ(stats.digest.frames, frames);
      continue;
    }
    EXPECT_EQ(told, std::vector<std::string>{"game.demo: File too large"}) << "told once";
    EXPECT_EQ(end.code, 1);
    EXPECT_NE(end.text.find(c.says), std::string::npos) << end.text;
    EXPECT_NE(end.text.find(" of the " + std::to_string(frames) + " frames"), std::string::npos)
        << end.text;
    EXPECT_LT(recorder->FramesKept(), frames);
    // What it says it kept, the demo replays.
    EXPECT_GE(stats.digest.frames, recorder->FramesKept());
    EXPECT_LT(stats.digest.frames, frames);
    if (recorder->FramesKept() > 0) {
      EXPECT_NE(end.text.find("holds " + std::to_string(recorder->FramesKept()) + " of"),
                std::string::npos)
          << end.text;
    }
  }
}

// ---- Frames to files ----

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Frame names are as wide as the demo needs, so they sort in frame order; a folder holding
// frames of any width, or their list, is refused; a replay that shows no frame leaves nothing.
TEST(DemoFrames, NamesSortInFrameOrderAndAFailedStartLeavesNothing) {
  struct Width {
    uint64_t frames;
    std::string first;
  } const widths[] = {{1, "frame00001.png"},
                      {99999, "frame00001.png"},
                      {100000, "frame000001.png"},
                      {UINT64_MAX, "frame00000000000000000001.png"}};
  for (const Width& w : widths)
    EXPECT_EQ(frontend::FrameName(1, frontend::FrameNameWidth(w.frames)), w.first) << w.frames;
  EXPECT_EQ(frontend::FrameName(100000, frontend::FrameNameWidth(100000)), "frame100000.png");

  Folder folder;
  Recording rec = RecordKeyboardGame();
  Demo demo = Open(rec.bytes);
  ASSERT_EQ(frontend::FrameNameWidth(frontend::MostFrames(demo)), 5);
  for (uint64_t most : {frontend::MostFrames(demo), uint64_t(123456)}) {
    SCOPED_TRACE(most);
    std::filesystem::remove_all("frames");
    frontend::DemoTap tap(nullptr);
    ASSERT_EQ(tap.WriteFramesTo("frames", most), "");
    frontend::ReplayOptions options;
    options.inner = &tap;
    frontend::DemoReplay replay(demo, options);
    ReplayStats stats = replay.Run(Game);
    EXPECT_EQ(stats.outcome, ReplayOutcome::kFinished) << stats.message;
    EXPECT_EQ(tap.FrameError(), "");
    std::vector<std::string> names = FileNames("frames");
    ASSERT_EQ(names.size(), rec.frames.size() + 1);
    EXPECT_EQ(names.back(), "frames.txt");
    const int width = frontend::FrameNameWidth(most);
    for (size_t i = 0; i + 1 < names.size(); ++i)
      EXPECT_EQ(names[i], frontend::FrameName(i + 1, width)) << "sorted out of frame order";
    EXPECT_NE(frontend::FramesFolderRefusal("frames").find("holds frames already"),
              std::string::npos);
  }
  // A run that ends before its first frame leaves no list to block the next.
  std::filesystem::remove_all("frames");
  {
    frontend::DemoTap tap(nullptr);
    ASSERT_EQ(tap.WriteFramesTo("frames", 10), "");
  }
  EXPECT_TRUE(FileNames("frames").empty());
  EXPECT_EQ(frontend::FramesFolderRefusal("frames"), "");
  fixtures::TempDir other;
  std::ofstream(other.path() / "frames.txt") << "";
  EXPECT_EQ(
      frontend::FramesFolderRefusal(other.path().string()),
      (other.path() / "frames.txt").string() + " is there already: frames go to a new folder");
}

// ---- Size ----

TEST(DemoSize, AMinuteOfIdlePlayTakesAFewKilobytes) {
  for (bool jittery : {false, true}) {
    Folder folder;
    HeadlessHost::Options options;
    options.keepPixels = false;
    std::unique_ptr<HeadlessHost> host =
        MakeHost(jittery ? Clock::kJittery : Clock::kHeadless, options);
    // Cycles count at kTimerHz to the second, so this is 60 seconds of the host's clock, and
    // Escape is the only input.
    const Cycles minute = 60 * platform::kTimerHz;
    host->KeyAt(minute, gametest::kEscape.scan, gametest::kEscape.chr);
    Recording rec = Record(*host);
    ASSERT_EQ(rec.exitCode, 0);
    std::printf("%s clock: %zu frames, %zu bytes\n", jittery ? "jittery" : "headless",
                rec.frames.size(), rec.bytes.size());
    // The jittery clock is the harder case, as its times follow no even pattern, yet both must
    // stay under the same 4096 bytes.
    EXPECT_LT(rec.bytes.size(), 4096u) << (jittery ? "jittery" : "headless");
  }
}

}  // namespace
