// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The Windows program, blorp.exe, under wine in the fixture's Xvfb with openbox, its sound to a
// private PulseAudio (WASAPI through winepulse): a game recorded with xdotool's keys shows what
// the native headless replay of its demo shows, sounds, saves an F12 screenshot, and ends with
// "Goodbye" and exit code 0 when its window is closed. The program is BLORP_WINDOWS_EXE, else
// build-windows/release/blorp.exe (scripts/build-windows makes it); without one the test is
// skipped, unless BLORP_WINDOWS_EXE names it, as the Windows stage of ./run-tests does. Every
// run of wine has a time limit, in a wine prefix under the build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sound_runs.h"

namespace e2e {
namespace {

// A cold prefix (made on the first run, some tens of seconds) and a cold wineserver, which can
// hang once, are warmed up within this; each game run under wine ends within its own.
constexpr int kWarmUpSeconds = 300, kGameSeconds = 300;

// The program asked for by name (the Windows stage), or the release build's.
std::string WindowsProgram(bool& named) {
  const char* exe = std::getenv("BLORP_WINDOWS_EXE");
  named = exe && *exe;
  return named ? std::string(exe) : std::string(BLORP_WINDOWS_DEFAULT);
}

// wine64 itself: Debian's wine front asks for wine32 on every run without it.
std::string Wine() {
  if (access("/usr/lib/wine/wine64", X_OK) == 0) return "/usr/lib/wine/wine64";
  std::string found = Capture("command -v wine64 2>/dev/null");
  return found.substr(0, found.find('\n'));
}

class WineWindow : public RealWindow {
 protected:
  static fs::path Prefix() { return fs::path(BLORP_BUILD_DIR) / "wine-e2e"; }

  // The wine environment: the test's prefix, no messages of wine's own, no Mono or Gecko
  // installer asked for.
  static std::vector<std::string> WineEnvironment() {
    return {"WINEPREFIX=" + Prefix().string(), "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml="};
  }
  // The same as words of a shell command (`env WORDS ...`).
  static std::string WineEnvironmentWords() {
    std::string words;
    for (const std::string& e : WineEnvironment()) words += "'" + e + "' ";
    return words;
  }

  // The prefix made and wineserver started, once for the program, within its own limit.
  static void SetUpTestSuite() {
    bool named = false;
    if (Wine().empty() || !fs::exists(WindowsProgram(named))) return;
    fs::create_directories(Prefix());
    warmedUp_ = Capture("env -u DISPLAY -u WAYLAND_DISPLAY " + WineEnvironmentWords() +
                        "timeout -k 10 " + std::to_string(kWarmUpSeconds) + " '" + Wine() +
                        "' wineboot --init >/dev/null 2>&1; echo $?") == "0\n";
  }

  // wineserver ended for the prefix, so that nothing of the test's outlives it.
  static void TearDownTestSuite() {
    Capture("env " + WineEnvironmentWords() + "timeout 60 wineserver -k >/dev/null 2>&1");
  }

  void SetUp() override {
    bool named = false;
    exe_ = WindowsProgram(named);
    std::string missing;
    if (!fs::exists(exe_))
      missing = exe_ + " is not built (scripts/build-windows builds it)";
    else if (Wine().empty())
      missing = "wine is not installed (Debian packages wine64, wine)";
    else if (!fixtures::PulseServer::Installed())
      missing = "PulseAudio is not installed (Debian packages pulseaudio, pulseaudio-utils)";
    if (!missing.empty()) {
      if (named) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    ASSERT_TRUE(warmedUp_) << "wine did not make its prefix in " << kWarmUpSeconds << " s";
    RealWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy_file(fs::path(BLORP_DEMOS_DIR) / "keys.demo", dir_.path() / "keys.demo");
    headless_ = ReplayHeadless(dir_.path(), "keys.demo");
    ASSERT_FALSE(headless_.frames.empty()) << headless_.report;
  }

  // blorp.exe with `args` under wine, its sound to `pulse`, its settings the test's.
  void StartWindows(const fixtures::PulseServer& pulse, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        "/usr/bin/timeout", "-k",          "10", std::to_string(kGameSeconds), Wine(), exe_,
        "--config",         "settings.ini"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = WineEnvironment();
    env.push_back("DISPLAY=" + display_);
    env.push_back("PULSE_SERVER=" + pulse.Address());
    game_ = Child(argv, GameEnvironment(env), dir_.path(), dir_.path() / "stdout.txt", -1,
                  dir_.path() / "stderr.txt");
  }

  // The game's window, once wine has made it (120 s at most: wine starts slowly).
  std::string WaitForWindow() {
    std::string id;
    fixtures::WaitUntil(120s, "wine to show the game's window", [&] {
      id = FindWindow(display_, "^BLORP$");
      return !id.empty() || game_.Ended();
    });
    return id;
  }

  static inline bool warmedUp_ = false;
  std::string exe_;
  Replay headless_;
};

TEST_F(WineWindow, RecordedGameShowsAsTheHeadlessReplaySoundsSavesAShotAndCloses) {
  fixtures::PulseServer pulse;
  ASSERT_TRUE(pulse.Ok()) << "the private PulseAudio did not start";
  ASSERT_TRUE(pulse.StartRecording()) << "parec did not start recording the null sink";
  StartWindows(pulse, {"--record", "played.demo", "--digest", "--screenshots", "shots"});
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty()) << "wine never showed the game's window\n" << Errors();
  Xdo("windowactivate --sync " + id);
  // In play once the window shows a frame of play below the targets (under wine the first may
  // stand too briefly to be seen) and its status bar is drawn.
  ASSERT_TRUE(fixtures::WaitUntil(60s, "the window to show the game in play",
                                  [&] {
                                    if (game_.Ended()) return true;
                                    Screen now = Grab(x_, id);
                                    if (!InPlay(now)) return false;
                                    for (const Picture& frame : headless_.frames)
                                      if (Shows(now, 0, 0, frame, kCannonRows.from)) return true;
                                    return false;
                                  }) &&
              !game_.Ended())
      << Errors();
  // Each key once the last has shown (a shot counted, the cannon moved): the game takes one
  // key a frame, and none while a hit's tones sound.
  for (auto [key, rows] : {std::pair{"Up", kScoreRows},
                           {"Right", kCannonRows},
                           {"Up", kScoreRows},
                           {"Right", kCannonRows}})
    ASSERT_TRUE(KeyShows(
        key, rows, [&] { return Grab(x_, id); }, [&] { Xdo(std::string("key ") + key); }))
        << Errors();
  // Below the targets nothing changes after the last move.
  Screen last = Grab(x_, id);

  Xdo("key F12");
  fs::path shot = dir_.path() / "shots" / "blorp0001.png";
  EXPECT_TRUE(fixtures::WaitUntil(30s, "F12's screenshot",
                                  [&] { return fs::exists(shot) && fs::file_size(shot) > 0; }))
      << "F12 saved no " << shot << "\n"
      << Errors();

  CloseWindow(id);
  std::optional<int> code = game_.Wait(120s);
  ASSERT_EQ(code, 0) << "the game did not end with 0 once its window was closed\n" << Errors();
  EXPECT_TRUE(Output().ends_with(kGoodbye)) << Output();
  EXPECT_EQ(LineOf(Errors(), "shots").rfind("shots 2 hits ", 0), 0u) << Errors();

  // Two shots were fired: their tones reached the server.
  std::vector<float> heard = pulse.StopRecording();
  EXPECT_FALSE(fixtures::SoundRuns(heard).empty())
      << "nothing was heard in " << heard.size() << " samples";

  // The demo recorded under wine, replayed by the native program headless: the same digest,
  // and the picture the window showed last is its last frame.
  Replay replay = ReplayHeadless(dir_.path(), "played.demo");
  ASSERT_FALSE(replay.frames.empty()) << replay.report;
  EXPECT_EQ(LineOf(replay.report, "digest"), LineOf(Errors(), "digest")) << replay.report;
  EXPECT_TRUE(Shows(last, 0, 0, replay.frames.back(), kCannonRows.from));
  EXPECT_FALSE(Shows(last, 0, 0, headless_.frames.front(), kCannonRows.from));
}

}  // namespace
}  // namespace e2e
