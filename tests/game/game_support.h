// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Whole games under the headless host for the game's tests: a fixture art sheet and fonts in
// a library, a run helper, per-frame input scripted on the headless host, target prediction
// from the seed, and models of the block font's ink.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "game/calibration.h"
#include "game/game.h"
#include "game/play.h"
#include "game/score.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "library/library.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "tests/support/data_files.h"
#include "tests/support/scan_codes.h"

namespace gametest {

using platform::Cycles;
using platform::HeadlessHost;
using platform::PresentedFrame;

// ---- Keys (scan code, character code) ----
using Key = fixtures::Keystroke;
using fixtures::kDown, fixtures::kEnter, fixtures::kEscape, fixtures::kLeft, fixtures::kRight,
    fixtures::kUp;
using fixtures::kLetterA, fixtures::kLetterH, fixtures::kLetterK, fixtures::kLetterM,
    fixtures::kLetterP;

inline constexpr Cycles kTick = platform::kCyclesPerTick;
inline constexpr int kCentreCount = 70;  // JoyX of a centred stick

// ---- The fixture art sheet ----
// Every sprite rectangle has its own colours, with some transparent (0) pixels, and nothing
// on the sheet uses the beam's colour 4, so only the beam can score.
inline uint8_t ArtPixel(int x, int y) {
  if (y >= 187) return (x % 9 == 0) ? 0 : uint8_t(80 + (x + y) % 7);  // status bar
  if (x >= 12 && x <= 45 && y >= 3 && y <= 37)                        // cannon
    return ((x + y) % 5 == 0) ? 0 : uint8_t(40 + (x * 3 + y) % 11);
  if (x >= 124 && x <= 154 && y >= 57 && y <= 82) return uint8_t(100 + (x + 2 * y) % 13);  // hit
  if (x >= 126 && x <= 156 && y >= 7 && y <= 32)                                           // target
    return ((x * y) % 7 == 0) ? 0 : uint8_t(60 + (x + y) % 9);
  return uint8_t(150 + (x ^ y) % 50);  // unused art
}

// The sheet's colours, 8 bits each; the library keeps their top 6 bits.
inline uint8_t ArtLevel(int entry, int component) {
  return uint8_t((entry * 37 + component * 91) & 0xFC);
}

// A 320 x 200 PCX, version 5, one 8-bit plane, run-length encoded, with its palette block.
inline std::vector<uint8_t> ArtSheetPcx() {
  fixtures::Pcx pcx;
  pcx.xmax = 319;
  pcx.ymax = 199;
  pcx.bytesPerLine = 320;
  for (int y = 0; y < 200; ++y) {
    std::vector<uint8_t> line(320);
    for (int x = 0; x < 320; ++x) line[size_t(x)] = ArtPixel(x, y);
    std::vector<uint8_t> encoded = fixtures::PcxEncode(line);
    pcx.encoded.insert(pcx.encoded.end(), encoded.begin(), encoded.end());
  }
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) pcx.rgb[size_t(3 * i + c)] = ArtLevel(i, c);
  return fixtures::PcxBytes(pcx);
}

// ---- Libraries ----
inline fixtures::Entry FontEntry(const std::string& name) {
  return {name, 0, fixtures::BlockFont()};
}
inline fixtures::Entry ArtEntry() { return {"QVZ7B.PCX", 1, ArtSheetPcx()}; }
inline std::vector<fixtures::Entry> FixtureEntries() {
  return {FontEntry("MODERN28.FGF"), ArtEntry(), FontEntry("STERLG13.FGF")};
}

// ---- Per-frame input, by play frame, and what each frame started from ----
struct FrameInput {
  std::vector<Key> keys;          // typed, in order, just before the controls read
  std::optional<int> stickCount;  // JoyX count to set (connected) ...
  bool disconnect = false;        // ... or the stick stops answering
  unsigned buttons = 0;
  std::optional<int16_t> setShots;  // the counter before the frame
};

// What the hook saw at the start of each frame: the state the previous frame left.
struct FrameSeen {
  size_t presented;  // frames presented before this frame's copy
  Cycles time;
  int16_t cannonX, cannonY;
  int16_t shots, hits;
  Target target1, target2;  // of the previous frame
};

struct HookContext {
  HeadlessHost* host = nullptr;
  std::map<int, FrameInput> input;
  std::vector<FrameSeen> seen;
  std::function<void(int)> extra;  // a test's own look at the machine
};
inline HookContext hook;

inline void FrameHookFunction(int frame) {
  hook.seen.push_back({hook.host->Frames().size(), hook.host->Now(), GetX(), GetY(), Shots(),
                       Hits(), Target1(), Target2()});
  auto it = hook.input.find(frame);
  if (it != hook.input.end()) {
    // The host counts presented frames, and a shot presents more than one, so a play frame's
    // input is handed to the host's script here, due at once: the controls' first read of
    // the keyboard pumps it in.
    const FrameInput& in = it->second;
    int now = int(hook.host->Frames().size());
    for (const Key& k : in.keys) hook.host->KeyAtFrame(now, k.scan, k.chr);
    if (in.disconnect)
      hook.host->StickAtFrame(now, false, 0, 0, 0);
    else if (in.stickCount)
      hook.host->StickAtFrame(now, true, HeadlessHost::AxisForCount(*in.stickCount), 0, in.buttons);
    if (in.setShots) SetShots(*in.setShots);
  }
  if (hook.extra) hook.extra(frame);
}

// A host that also notes whether the display was open when each piece of output came.
class RecordingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void WriteOutput(const char* bytes, size_t count) override {
    writes.push_back({std::string(bytes, count), DisplayOpen()});
    HeadlessHost::WriteOutput(bytes, count);
  }
  struct Write {
    std::string text;
    bool displayOpen;
  };
  std::vector<Write> writes;
};

// ---- One game ----
struct Game {
  HeadlessHost::Options options;
  std::vector<fixtures::Entry> entries = FixtureEntries();
  bool writeLibrary = true;
  std::vector<uint8_t> libraryBytes;           // used instead of `entries` when not empty
  std::map<int, FrameInput> input;             // by play frame
  std::function<void(RecordingHost&)> script;  // host-level script: keys, sticks, quits by time
  std::function<void()> before;                // runs inside the machine before BlorpMain
  std::function<void(int)> extra;

  std::unique_ptr<RecordingHost> host;
  std::vector<FrameSeen> seen;
  int exitCode = -1;
  int outstandingBlocks = -1;

  Game() { options.keepPixels = true; }

  int Run() {
    fixtures::TempDir dir;
    if (writeLibrary)
      dir.Write("blorp.dat", libraryBytes.empty() ? fixtures::LibraryBytes(entries) : libraryBytes);
    fixtures::InDirectory in(dir.path());
    host = std::make_unique<RecordingHost>(options);
    if (script) script(*host);
    hook = HookContext{};
    hook.host = host.get();
    hook.input = input;
    hook.extra = extra;
    SetFrameHook(FrameHookFunction);
    exitCode = host->Run([this] {
      if (before) before();
      BlorpMain();
    });
    SetFrameHook(nullptr);
    seen = hook.seen;
    hook = HookContext{};
    outstandingBlocks = platform::OutstandingBlocks();
    return exitCode;
  }

  const std::vector<PresentedFrame>& Frames() const { return host->Frames(); }
  // The frame presented by play frame k's copy (step 6 of the frame).
  const PresentedFrame& PlayFrame(int k) const { return Frames().at(seen.at(size_t(k)).presented); }
};

inline uint8_t Pixel(const PresentedFrame& f, int x, int y) {
  return f.pixels[size_t(y) * 320 + size_t(x)];
}

inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}
inline std::string StartLines() { return Lines({kVersionLine, kCopyrightLine}); }

// ---- Targets, predicted from the seed: frame k draws x1, y1, x2, y2 in that order ----
inline std::vector<std::pair<Target, Target>> PredictTargets(uint32_t seed, int frames) {
  SeedRandom(seed);
  std::vector<std::pair<Target, Target>> out;
  for (int k = 0; k < frames; ++k) {
    Target t1, t2;
    t1.x = int16_t(20 + Random(280));
    t1.y = int16_t(26 + Random(10));
    t2.x = int16_t(20 + Random(280));
    t2.y = int16_t(26 + Random(10));
    out.push_back({t1, t2});
  }
  return out;
}

// The seed a keyboard-only game with this time of day uses (its start-up takes no input).
inline uint32_t KeyboardGameSeed(uint32_t timeOfDay) {
  Game probe;
  probe.options.timeOfDay = timeOfDay;
  probe.input[0].keys = {kEscape};
  probe.Run();
  return RandomSeed();
}

inline constexpr int16_t kStartColumn = kCannonStartX + kBeamOffsetX;  // 155

inline bool Covers(Target t, int column) { return column >= t.x + 1 && column <= t.x + 30; }
// What a planned shot wants of the frame's two targets and the beam column.
inline bool HitsFirst(Target a, Target, int column) { return Covers(a, column); }
inline bool MissesBoth(Target a, Target b, int column) {
  return !Covers(a, column) && !Covers(b, column);
}

// A shot planned from the predicted targets: the beam column reachable by Right and Left
// keys (155 + 10 k), the frame it is fired in.
struct ShotPlan {
  int frame = -1;
  int16_t column = 0;
  Target t1{}, t2{};
};

using Want = std::function<bool(Target, Target, int)>;

inline ShotPlan FindShot(const std::vector<std::pair<Target, Target>>& targets, int fromFrame,
                         int fromColumn, const Want& want, int minColumn = 5, int maxColumn = 325) {
  for (int f = fromFrame; f < int(targets.size()); ++f)
    for (int c = minColumn; c <= maxColumn; c += 10) {
      int steps = std::abs(c - fromColumn) / 10;
      if (fromFrame + steps >= f) continue;
      if (want(targets[size_t(f)].first, targets[size_t(f)].second, c))
        return {f, int16_t(c), targets[size_t(f)].first, targets[size_t(f)].second};
    }
  ADD_FAILURE() << "no frame for the shot";
  return {};
}

// Moves the cannon from `fromColumn` from frame `fromFrame` on and fires at the plan's frame.
inline void Schedule(Game& game, int fromFrame, int fromColumn, const ShotPlan& plan) {
  int steps = (plan.column - fromColumn) / 10;
  for (int i = 0; i < std::abs(steps); ++i)
    game.input[fromFrame + i].keys = {steps > 0 ? kRight : kLeft};
  game.input[plan.frame].keys = {kUp};
}

inline std::vector<std::pair<Target, Target>> KeyboardTargets(int frames = 600) {
  static const uint32_t seed = KeyboardGameSeed(HeadlessHost::Options{}.timeOfDay);
  return PredictTargets(seed, frames);
}

// ---- The block font's ink: a 6 x 8 block a character (the g reaches 2 rows lower) ----
inline constexpr int kBlockAdvance = 7, kBlockInk = 6, kBlockDescent = 2, kBlockHeight = 10;

// Puts the ink of `text` drawn centred both ways at (x, y) into a 320 x 200 page image;
// off-page ink is left out.
inline void BlockText(std::vector<uint8_t>& page, const std::string& text, int x, int y,
                      uint8_t colour) {
  int width = int(text.size()) * kBlockAdvance;
  int start = x - (width - 1) / 2;
  int baseline = y + (kBlockHeight - kBlockDescent - 1) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    int left = start + int(i) * kBlockAdvance;
    int bottom = text[i] == 'g' ? baseline + kBlockDescent : baseline;
    for (int row = baseline - 7; row <= bottom; ++row)
      for (int col = left; col < left + kBlockInk; ++col)
        if (col >= 0 && col < 320 && row >= 0 && row < 200)
          page[size_t(row) * 320 + size_t(col)] = colour;
  }
}

// The status bar rows as the score line leaves them: the bar, then each count twice.
inline std::vector<uint8_t> ExpectedScoreRows(const std::vector<uint8_t>& before, int shots,
                                              int hits) {
  std::vector<uint8_t> page = before;
  for (int y = 187; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (ArtPixel(x, y) != 0) page[size_t(y) * 320 + size_t(x)] = ArtPixel(x, y);
  for (auto [value, x] : {std::pair{shots, 14}, std::pair{hits, 301}}) {
    BlockText(page, std::to_string(value), x, 193, kScoreEdgeColour);
    BlockText(page, std::to_string(value), x + 1, 194, kScoreColour);
  }
  return page;
}

// ---- Joystick games: the stick centred from the start, the three calibration keys timed ----
inline constexpr Cycles kCalibrationKey1 = 10 * kTick, kCalibrationKey2 = 20 * kTick,
                        kCalibrationKey3 = 30 * kTick;
inline void JoystickScript(RecordingHost& host, int centre = kCentreCount) {
  host.StickAt(0, true, HeadlessHost::AxisForCount(centre), 0, 0);
  host.KeyAt(kCalibrationKey1, kEnter.scan, kEnter.chr);
  host.KeyAt(kCalibrationKey2, kEnter.scan, kEnter.chr);
  host.KeyAt(kCalibrationKey3, kEnter.scan, kEnter.chr);
}

}  // namespace gametest
