// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A replay in a real window that a demo holds in a wait an hour long: Escape, the window
// manager's close and SIGTERM each end it at once, as they end any replay.
#include <gtest/gtest.h>
#include <signal.h>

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
  // The replay started and its window shown, well into the hour's wait.
  std::string StartWaiting() {
    EXPECT_TRUE(WriteJumpedDemo(BLORP_DEMOS_DIR "/edges.demo", dir_.path() / "wait.demo", 5));
    StartGame({"SDL_AUDIODRIVER=dummy"}, {"--play", "wait.demo", "--window"});
    return GameWindow();
  }
  // It ends within a generous limit, as a replay left.
  void ExpectLeft(const char* how) {
    EXPECT_EQ(game_.Wait(10s), std::optional<int>(0)) << how << ": " << Errors();
    EXPECT_NE(Errors().find("replay left at frame"), std::string::npos) << how << ": " << Errors();
  }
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
