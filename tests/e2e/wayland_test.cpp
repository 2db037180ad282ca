// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The program under a real Wayland compositor, weston, each test with its own on a socket in a
// private runtime folder: through SDL's Wayland driver with no X server in its reach, and as an
// X client of weston's Xwayland. A committed demo plays to "Goodbye" with the headless replay's
// exit code and digest, and the compositor shows one of the headless replay's frames. weston's
// headless backend offers no seat, and SDL 2.26's Wayland driver cannot start without one (it
// crashes in its mouse set-up, before any of the program's code runs), so the Wayland test has
// weston's X11 backend draw into the fixture's Xvfb, where the test reads the picture; the
// Xwayland tests use the headless backend and read the game's own window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/e2e/x11_client.h"

namespace e2e {
namespace {

constexpr char kSocket[] = "blorp-wayland";

// ---- The fixture: RealWindow's Xvfb and folder, and a weston of the test's own ----
class Weston : public RealWindow {
 protected:
  void SetUp() override {
    for (const char* tool : {"weston", "Xwayland"}) {
      if (!OnPath(tool)) {
        if (InCi()) FAIL() << tool << " is missing (Debian packages weston, xwayland)";
        GTEST_SKIP() << tool << " is not installed (Debian packages weston, xwayland)";
      }
    }
    RealWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The runtime folder as a session has it: the user's own, 0700.
    runtime_ = dir_.path() / "run";
    ASSERT_TRUE(fs::create_directory(runtime_));
    ASSERT_EQ(chmod(runtime_.c_str(), 0700), 0);
    fs::copy_file(fs::path(BLORP_DEMOS_DIR) / "keys.demo", dir_.path() / "keys.demo");
    headless_ = ReplayHeadless(dir_.path(), "keys.demo");
    ASSERT_FALSE(headless_.frames.empty()) << headless_.report;
  }

  void TearDown() override {
    game_ = Child();
    if (xwayland_) x11client::Close(xwayland_);
    xwayland_ = nullptr;
    weston_ = Child();
    RealWindow::TearDown();
  }

  // weston with `backend` and `extra` options, until its socket is there.
  void StartWeston(const std::string& backend, const std::vector<std::string>& extra) {
    std::string weston = Capture("command -v weston");
    weston.erase(weston.find_last_not_of('\n') + 1);
    std::vector<std::string> argv = {weston, "--backend=" + backend,
                                     std::string("--socket=") + kSocket, "--idle-time=0",
                                     "--log=" + (dir_.path() / "weston.log").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    weston_ = Child(
        argv, ChildEnvironment({"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_.string()}),
        dir_.path(), fs::path(), -1, dir_.path() / "weston.err");
    ASSERT_TRUE(fixtures::WaitUntil(
        30s, "weston's socket", [&] { return fs::exists(runtime_ / kSocket) || weston_.Ended(); }));
    ASSERT_TRUE(fs::exists(runtime_ / kSocket)) << WestonSaid();
  }

  std::string WestonSaid() {
    return ReadFile(dir_.path() / "weston.log") + ReadFile(dir_.path() / "weston.err");
  }

  // The rest of the line of weston's log after `says`, once a whole line has it; or empty.
  std::string LoggedAfter(std::string_view says) {
    std::string log = ReadFile(dir_.path() / "weston.log");
    size_t at = log.find(says);
    if (at == std::string::npos) return {};
    size_t end = log.find_first_of("\r\n", at);
    if (end == std::string::npos) return {};
    return log.substr(at + says.size(), end - at - says.size());
  }

  // weston's Xwayland display (":N"), once its log names it.
  std::string XwaylandDisplay() {
    std::string display;
    fixtures::WaitUntil(30s, "weston to name its Xwayland display", [&] {
      display = LoggedAfter("xserver listening on display ");
      return !display.empty();
    });
    return display;
  }

  // The program with `env` beside its own folders (no DISPLAY unless `env` has one) and `args`.
  void Start(std::vector<std::string> env, const std::vector<std::string>& args) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"})
      env.push_back(std::string(name) + "=" + (dir_.path() / "home").string());
    env.push_back("XDG_DATA_DIRS=" + (dir_.path() / "nowhere").string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<std::string> argv = {BLORP_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    game_ = Child(argv, GameEnvironment(env), dir_.path(), dir_.path() / "stdout.txt", -1,
                  dir_.path() / "stderr.txt");
  }

  // The demo played in the window to its end as the headless replay ended: "Goodbye", the same
  // exit code and the same digest of frames and sounds.
  void ExpectThePlayEndedAsHeadless() {
    std::optional<int> code = game_.Wait(120s);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Errors();
    EXPECT_EQ(*code, headless_.code) << Errors();
    EXPECT_TRUE(Output().ends_with(kGoodbye)) << Output();
    ASSERT_FALSE(LineOf(headless_.report, "digest").empty()) << headless_.report;
    EXPECT_EQ(LineOf(Errors(), "digest"), LineOf(headless_.report, "digest")) << Errors();
  }

  fs::path runtime_;
  Replay headless_;
  Child weston_;
  void* xwayland_ = nullptr;  // the test's own connection to Xwayland
};

// Through SDL's Wayland driver (SDL_VIDEODRIVER=wayland, which SDL takes as the only one to
// try) with no DISPLAY: weston shows the window, and no X window of the game's is anywhere.
TEST_F(Weston, TheWaylandDriverShowsTheDemoAsHeadless) {
  StartWeston("x11-backend.so", {"--use-pixman", "--width=1200", "--height=900"});
  // weston's output window, as its log names it.
  std::string output;
  ASSERT_TRUE(fixtures::WaitUntil(30s, "weston to name its output window", [&] {
    output = LoggedAfter("output 1200x900, window id ");
    return !output.empty();
  })) << WestonSaid();
  Start({"WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_RUNTIME_DIR=" + runtime_.string(),
         "SDL_VIDEODRIVER=wayland"},
        {"--play", "keys.demo", "--digest"});
  bool shown =
      fixtures::WaitUntil(
          60s, "weston to show a frame of the headless replay",
          [&] { return game_.Ended() || ShowsOneOf(Grab(x_, output), headless_.frames); }) &&
      !game_.Ended();
  EXPECT_TRUE(shown) << "weston never showed a frame of the headless replay\n" << Errors();
  EXPECT_EQ(FindWindow(display_, "^BLORP$"), "") << "the game made an X window";
  ExpectThePlayEndedAsHeadless();
}

// As an X client of Xwayland, weston's headless backend behind it: the game's own window shows
// one of the headless replay's frames.
TEST_F(Weston, XwaylandShowsTheDemoAsHeadless) {
  StartWeston("headless-backend.so", {"--xwayland", "--width=1280", "--height=1024"});
  std::string display = XwaylandDisplay();
  ASSERT_FALSE(display.empty()) << WestonSaid();
  xwayland_ = x11client::Open(display);  // starts Xwayland, and keeps it while the test runs
  ASSERT_NE(xwayland_, nullptr) << WestonSaid();
  Start({"DISPLAY=" + display}, {"--play", "keys.demo", "--digest"});
  std::string id;
  bool shown = fixtures::WaitUntil(60s, "the window to show a frame of the headless replay",
                                   [&] {
                                     if (id.empty()) id = FindWindow(display, "^BLORP$");
                                     return game_.Ended() ||
                                            ShowsOneOf(Grab(xwayland_, id), headless_.frames);
                                   }) &&
               !game_.Ended();
  EXPECT_TRUE(shown) << "the window never showed a frame of the headless replay\n" << Errors();
  ExpectThePlayEndedAsHeadless();
}

// Recorded on Xwayland with xdotool's keys: two shots and the cannon moved, and the picture the
// window shows at the end is the last frame of the recorded demo's headless replay.
TEST_F(Weston, XwaylandTakesXdotoolKeysWhileRecording) {
  StartWeston("headless-backend.so", {"--xwayland", "--width=1280", "--height=1024"});
  std::string display = XwaylandDisplay();
  ASSERT_FALSE(display.empty()) << WestonSaid();
  xwayland_ = x11client::Open(display);
  ASSERT_NE(xwayland_, nullptr) << WestonSaid();
  Start({"DISPLAY=" + display}, {"--record", "played.demo", "--digest"});
  // In play once the window shows the first frame of play (the status bar below the targets).
  std::string id;
  ASSERT_TRUE(fixtures::WaitUntil(60s, "the window to show the game",
                                  [&] {
                                    if (id.empty()) id = FindWindow(display, "^BLORP$");
                                    return game_.Ended() || Shows(Grab(xwayland_, id), 0, 0,
                                                                  headless_.frames.front(), 36);
                                  }) &&
              !game_.Ended())
      << "the window never showed the game\n"
      << Errors();
  ASSERT_TRUE(fixtures::WaitUntil(60s, "the window to show the game in play", [&] {
    return InPlay(Grab(xwayland_, id));
  })) << Errors();
  // Each key once the last has shown (a shot counted, the cannon moved): the game takes one
  // key a frame, and none while a hit's tones sound.
  for (auto [key, rows] : {std::pair{"Up", kScoreRows},
                           {"Right", kCannonRows},
                           {"Up", kScoreRows},
                           {"Right", kCannonRows}})
    ASSERT_TRUE(KeyShows(
        key, rows, [&] { return Grab(xwayland_, id); },
        [&] { Capture("DISPLAY=" + display + " xdotool key " + key + " 2>/dev/null"); }))
        << Errors();
  // Below the targets nothing changes after the last move.
  Screen last = Grab(xwayland_, id);
  Capture("DISPLAY=" + display + " xdotool key Escape 2>/dev/null");
  std::optional<int> code = game_.Wait(60s);
  ASSERT_EQ(code, 0) << Errors();
  EXPECT_TRUE(Output().ends_with(kGoodbye)) << Output();
  EXPECT_EQ(LineOf(Errors(), "shots").rfind("shots 2 hits ", 0), 0u) << Errors();
  Replay replay = ReplayHeadless(dir_.path(), "played.demo");
  ASSERT_FALSE(replay.frames.empty()) << replay.report;
  EXPECT_EQ(LineOf(replay.report, "digest"), LineOf(Errors(), "digest")) << replay.report;
  // The cannon two steps right of where it started, as the headless replay has it.
  EXPECT_TRUE(Shows(last, 0, 0, replay.frames.back(), 36));
  EXPECT_FALSE(Shows(last, 0, 0, headless_.frames.front(), 36));
}

}  // namespace
}  // namespace e2e
