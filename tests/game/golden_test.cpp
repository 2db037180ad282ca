// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Golden frames: chosen presented frames of scripted games with a fixed time of day, checked
// against the digests committed in tests/game/golden/ (one <name>.digest each, with the
// expected frame beside it as <name>.png). A failing check writes the frame it got as
// <name>.actual.png beside the expected one.
//
// After a deliberate change to what the game shows, regenerate them with
//   BLORP_REGENERATE_GOLDEN=1 ctest -R '^game\.Golden' --test-dir <build folder>
// and commit the changed .digest and .png files.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/picture/screenshot.h"
#include "tests/game/game_support.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = BLORP_GOLDEN_DIR;
const fs::path kRealLibrary = BLORP_DAT_PATH;

bool Regenerating() {
  const char* v = std::getenv("BLORP_REGENERATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

// Writes the frame as an 8-bit indexed PNG with the frame's colour table as its palette.
bool WritePng(const fs::path& path, const PresentedFrame& frame) {
  bool written = frontend::WriteIndexedPng(path.string(), frame.pixels.data(), frame.dac.data());
  if (!written) ADD_FAILURE() << "cannot write " << path;
  return written;
}

std::string Hex(uint64_t v) {
  std::ostringstream out;
  out << std::hex << v;
  return out.str();
}

// Compares the frame with the committed digest, or writes both anew when regenerating.
void CheckGolden(const std::string& name, const PresentedFrame& frame) {
  SCOPED_TRACE(name);
  fs::path digestFile = kGoldenDir / (name + ".digest");
  fs::path expectedPng = kGoldenDir / (name + ".png");
  fs::path actualPng = kGoldenDir / (name + ".actual.png");
  if (Regenerating()) {
    std::ofstream(digestFile) << Hex(frame.digest) << "\n";
    ASSERT_TRUE(WritePng(expectedPng, frame));
    fs::remove(actualPng);
    return;
  }
  std::ifstream in(digestFile);
  std::string expected;
  in >> expected;
  if (expected == Hex(frame.digest)) {
    fs::remove(actualPng);
    return;
  }
  WritePng(actualPng, frame);
  ADD_FAILURE() << "frame digest " << Hex(frame.digest) << ", expected "
                << (expected.empty() ? "(none)" : expected) << " from " << digestFile
                << "; the frame got is in " << actualPng;
}

// The library a golden game runs on: the fixture, or the real data file read whole; empty when
// it cannot be read.
std::vector<uint8_t> RealLibrary() {
  std::ifstream in(kRealLibrary, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Source {
  std::string prefix;
  std::vector<uint8_t> library;
};

// The fixture and the real data file, which the build makes: a missing one fails the test
// (its real_ frames are checked on every build), and the fixture's frames are still checked.
std::vector<Source> Sources() {
  std::vector<Source> out = {{"fixture_", fixtures::LibraryBytes(FixtureEntries())}};
  std::vector<uint8_t> real = RealLibrary();
  if (real.empty())
    ADD_FAILURE() << kRealLibrary.string()
                  << " is missing or empty, so its real_ frames cannot be checked; build it "
                     "with `cmake --build BUILD --target blorp_dat`";
  else
    out.push_back({"real_", std::move(real)});
  return out;
}

constexpr uint32_t kGoldenTimeOfDay = 0x0C0000;

// A keyboard game: the cannon moved, a hit, a miss; the first frame, the hit marker with its
// black column, and the score after both shots.
TEST(Golden, KeyboardGameFrames) {
  for (const Source& source : Sources()) {
    Game probe;
    probe.libraryBytes = source.library;
    probe.options.timeOfDay = kGoldenTimeOfDay;
    probe.input[0].keys = {kEscape};
    probe.Run();
    auto targets = PredictTargets(RandomSeed(), 400);
    ShotPlan hit = FindShot(targets, 3, kStartColumn, [](Target a, Target b, int c) {
      return Covers(a, c) && !Covers(b, c);
    });
    ShotPlan miss = FindShot(targets, hit.frame + 1, hit.column, MissesBoth);
    Game game;
    game.libraryBytes = source.library;
    game.options.timeOfDay = kGoldenTimeOfDay;
    Schedule(game, 3, kStartColumn, hit);
    Schedule(game, hit.frame + 1, hit.column, miss);
    game.input[miss.frame + 2].keys = {kEscape};
    ASSERT_EQ(game.Run(), 0);
    CheckGolden(source.prefix + "first_frame", game.PlayFrame(0));
    CheckGolden(source.prefix + "hit_marker",
                game.Frames()[game.seen[size_t(hit.frame)].presented + 2]);
    CheckGolden(source.prefix + "score_line", game.PlayFrame(miss.frame + 1));
  }
}

// A joystick game: the second calibration screen as it waits for its key.
TEST(Golden, CalibrationScreen) {
  for (const Source& source : Sources()) {
    Game game;
    game.libraryBytes = source.library;
    game.options.timeOfDay = kGoldenTimeOfDay;
    game.script = [](RecordingHost& h) { JoystickScript(h); };
    game.input[0].keys = {kEscape};
    ASSERT_EQ(game.Run(), 0);
    const PresentedFrame* screen = nullptr;
    for (const PresentedFrame& f : game.Frames())
      if (f.time >= kCalibrationKey1 && f.time < kCalibrationKey2) screen = &f;
    ASSERT_NE(screen, nullptr);
    CheckGolden(source.prefix + "calibration_2", *screen);
  }
}

}  // namespace
}  // namespace gametest
