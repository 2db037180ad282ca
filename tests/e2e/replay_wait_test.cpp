// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A replay in a real window that a demo holds in a wait an hour long: once the window shows the
// last frame before the wait, Escape, the window manager's close and SIGTERM each end it, as
// they end any replay, at that frame.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "platform/machine.h"
#include "tests/e2e/real_window.h"

namespace e2e {
namespace {

using Kind = frontend::DemoRecord::Kind;

// `from` again as `to`, its clock an hour further on from the `at`-th clock read after the
// window opened: the replay then waits an hour there, its window shown. Blocks end at the same
// checks, so the demo stays whole.
bool WriteJumpedDemo(const fs::path& from, const fs::path& to, int at) {
  std::ifstream in(from, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  frontend::DemoOpenResult opened = frontend::ReadDemo(bytes, std::nullopt, false);
  if (opened.status != frontend::DemoStatus::kOk) return false;
  frontend::DemoWriter writer;
  std::string error;
  if (!writer.Open(to.string(), opened.demo.header, &error)) return false;
  frontend::DemoCursor cursor(opened.demo);
  int reads = 0;
  bool shown = false;
  for (frontend::DemoRecord r; cursor.Next(r);) {
    shown = shown || (r.kind == Kind::kSetDisplay && r.open && r.flag);
    bool clock = r.kind == Kind::kNowAfterRead || r.kind == Kind::kNowAfterWait;
    if (shown && clock && ++reads == at) r.count += 3600 * platform::kTimerHz;
    writer.Add(r);
    if (r.kind == Kind::kCheck) writer.EndBlock();
  }
  writer.Finish();
  return !writer.Failed();
}

class ReplayWait : public RealWindow {
 protected:
  // The replay started and in the hour's wait: its window shows the frame before the wait, as
  // the headless replay of the same demo has it (it runs through the wait flat out).
  std::string StartWaiting() {
    // The 300th clock read: a few frames into play.
    EXPECT_TRUE(WriteJumpedDemo(BLORP_DEMOS_DIR "/edges.demo", dir_.path() / "wait.demo", 300));
    ReplayedFiles headless = ReplayFiles(dir_.path(), "wait.demo");
    auto after = std::find_if(headless.times.begin(), headless.times.end(),
                              [](double t) { return t >= 3600; });
    EXPECT_TRUE(after != headless.times.end() && after != headless.times.begin())
        << "no frame before and after the wait\n"
        << headless.report;
    if (after == headless.times.end() || after == headless.times.begin()) return {};
    waitFrame_ = int(after - headless.times.begin());  // frames shown before the wait
    fixtures::PngImage last = fixtures::ReadPng(headless.frames[size_t(waitFrame_ - 1)].string());
    EXPECT_TRUE(last.ok) << headless.frames[size_t(waitFrame_ - 1)];
    fs::remove_all(dir_.path() / "frames");
    StartGame({"SDL_AUDIODRIVER=dummy"}, {"--play", "wait.demo", "--window"});
    std::string id = GameWindow();
    if (id.empty() || !last.ok) return id;
    Picture before = PictureOf(last);
    EXPECT_TRUE(fixtures::WaitUntil(60s, "the window to show the frame before the wait",
                                    [&] { return Shows(Grab(x_, id), 0, 0, before); }));
    return id;
  }
  // It ends within a generous limit, as a replay left, at the frame it waited after.
  void ExpectLeft(const char* how) {
    EXPECT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after " << how << ": " << Errors();
    std::string said = Errors(), left = "replay left at frame " + std::to_string(waitFrame_);
    size_t at = said.find(left);
    EXPECT_TRUE(at != std::string::npos && !std::isdigit(uint8_t(said[at + left.size()])))
        << how << ": " << said;
  }
  int waitFrame_ = -1;
};

TEST_F(ReplayWait, EscapeEndsAReplayInAnHoursWait) {
  std::string id = StartWaiting();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  Xdo("key Escape");
  ExpectLeft("Escape");
}

TEST_F(ReplayWait, ClosingTheWindowEndsAReplayInAnHoursWait) {
  std::string id = StartWaiting();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  CloseWindow(id);
  ExpectLeft("closing the window");
}

TEST_F(ReplayWait, SigtermEndsAReplayInAnHoursWait) {
  std::string id = StartWaiting();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  game_.Signal(SIGTERM);
  ExpectLeft("SIGTERM");
}

}  // namespace
}  // namespace e2e
