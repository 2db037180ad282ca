// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The blorp program in a real window: each test starts its own X server (Xvfb, on a display
// number it picks itself) with openbox, runs the program in a temporary folder beside a copy
// of blorp.dat, drives it with xdotool and X client messages, and reads what it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/icon.h"
#include "game/game.h"
#include "platform/headless.h"
#include "tests/e2e/real_window.h"
#include "tests/e2e/x11_client.h"
#include "tests/support/data_files.h"
#include "tests/support/png_files.h"
#include "tests/support/scan_codes.h"

namespace e2e {
namespace {

struct Png {
  bool ok = false;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> rgb;  // the palette, 256 x 3
};

// A screenshot as the game writes it: 320 x 200, indexed, with all 256 colours.
Png ReadPng(const fs::path& path) {
  Png image;
  fixtures::PngImage read = fixtures::ReadPng(path.string());
  if (!read.ok || read.width != 320 || read.height != 200 || read.colourType != png::kPalette ||
      read.palette.size() != 256)
    return image;
  for (const png::Colour& c : read.palette)
    image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
  image.indices = std::move(read.indices);
  image.ok = true;
  return image;
}

// Played in the window and recorded: three moves, two shots and F12. The screenshot is one of
// the frames the recorded demo's headless replay gives, palette and all, and it shows the
// cannon moved and both shots counted; the replay gives the live digest of every frame.
TEST_F(RealWindow, KeysMoveAndFireAndScreenshotsShowTheHeadlessFrame) {
  StartGame({"SDL_AUDIODRIVER=dummy"},
            {"--screenshots", Shots(), "--record", "played.demo", "--digest"});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(id, "Right", kCannonRows)) << Errors();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Press(id, "Up", kScoreRows)) << Errors();
  Xdo("key F12");
  // The folder was made on the first shot, and standard error says where the shot went.
  const std::string saved = "saved " + Shots() + "/blorp0001.png\n";
  ASSERT_TRUE(fixtures::WaitUntil(20s, "the line saying F12's screenshot was saved", [&] {
    return Errors().find(saved) != std::string::npos;
  })) << Errors();
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM\n" << Errors();
  Png shot = ReadPng(Shots() + "/blorp0001.png");
  ASSERT_TRUE(shot.ok) << "F12 wrote no 320 x 200 indexed screenshot";
  EXPECT_FALSE(fs::exists(Shots() + "/blorp0002.png"));
  EXPECT_FALSE(fs::exists(dir_.path() / "blorp0001.png"));
  EXPECT_EQ(LineOf(Errors(), "shots").rfind("shots 2 hits ", 0), 0u) << Errors();

  ReplayedFiles replay = ReplayFiles(dir_.path(), "played.demo");
  ASSERT_EQ(replay.code, 0) << replay.report;
  ASSERT_FALSE(LineOf(replay.report, "digest").empty()) << replay.report;
  EXPECT_EQ(LineOf(replay.report, "digest"), LineOf(Errors(), "digest")) << replay.report;
  ASSERT_FALSE(replay.frames.empty()) << replay.report;
  // The frame the window showed at F12: the replayed frame with the screenshot's pixels and
  // colour table. Nothing but the targets changes after the last shot, so it is the last
  // frame's below them.
  // The first frame of play: the first with its status bar drawn (start-up's leave it black).
  auto inPlay = [](const Png& png) {
    for (int i = 187 * kWidth; i < kWidth * kHeight; ++i)
      for (int c = 0; c < 3; ++c)
        if (png.rgb[3 * png.indices[size_t(i)] + size_t(c)] != 0) return true;
    return false;
  };
  Png first;
  for (size_t i = 0; i < replay.frames.size() && !(first.ok && inPlay(first)); ++i)
    first = ReadPng(replay.frames[i]);
  const Png last = ReadPng(replay.frames.back());
  ASSERT_TRUE(first.ok && inPlay(first) && last.ok) << "no frame of play\n" << replay.report;
  bool found = false;
  for (size_t i = replay.frames.size(); i-- > 0 && !found;) {
    Png frame = ReadPng(replay.frames[i]);
    found = frame.ok && frame.indices == shot.indices && frame.rgb == shot.rgb;
  }
  EXPECT_TRUE(found) << "the screenshot is none of the " << replay.frames.size()
                     << " frames the replay gives";
  auto rowsOf = [](const Png& png, int from) {
    return std::vector<uint8_t>(png.indices.begin() + from * kWidth, png.indices.end());
  };
  EXPECT_TRUE(rowsOf(shot, 36) == rowsOf(last, 36)) << "the screenshot is not of the end";
  // The moves were seen: the cannon is elsewhere than in the first frame of play.
  int moved = 0;
  for (int y = 152; y < 187; ++y)
    for (int x = 0; x < kWidth; ++x)
      moved += first.indices[y * kWidth + x] != shot.indices[y * kWidth + x];
  EXPECT_GT(moved, 100);
  EXPECT_EQ(Output().substr(Output().size() - std::strlen(kGoodbye)), kGoodbye);
}

// The window shows the shown page 4:3, sharp and centred: each source pixel's centre in the
// window has that pixel's colour; in desktop fullscreen (Alt+Enter) the picture is 4 x 5 output
// pixels a source pixel, between black bars. The cannon moves first, so that the window shows
// frames drawn only where they changed.
TEST_F(RealWindow, WindowShowsThePictureFourToThreeAndAltEnterFillsTheScreen) {
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--screenshots", dir_.path().string()});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  struct Expect {
    int width, height;  // the window
    int x, y, w, h;     // the picture in it
  };
  auto check = [&](const Expect& e, const std::string& what) {
    Xdo("key F12");
    // Each check reads and removes its shot, so the next one is blorp0001.png again.
    fs::path file = dir_.path() / "blorp0001.png";
    Png shot;
    ASSERT_TRUE(fixtures::WaitUntil(20s, "F12's screenshot in the " + what, [&] {
      shot = ReadPng(file);
      return shot.ok;
    }));
    fs::remove(file);
    // Rows below the targets are the same in every idle frame; the window shows them once it
    // has its size and has been drawn at it.
    Screen screen;
    int wrong = -1, lit = -1;
    auto shows = [&] {
      screen = Grab(x_, id);
      if (screen.width != e.width || screen.height != e.height) return false;
      wrong = 0;
      for (int sy = 36; sy < 200; ++sy)
        for (int sx = 0; sx < 320; ++sx) {
          int wx = e.x + (2 * sx + 1) * e.w / 640, wy = e.y + (2 * sy + 1) * e.h / 400;
          const uint8_t* rgb = &shot.rgb[3 * shot.indices[sy * 320 + sx]];
          uint32_t expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
          wrong += screen.pixels[size_t(wy) * size_t(e.width) + size_t(wx)] != expected;
        }
      // Outside the picture: black.
      lit = 0;
      for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
          if (x < e.x || x >= e.x + e.w || y < e.y || y >= e.y + e.h)
            lit += screen.pixels[size_t(y) * size_t(e.width) + size_t(x)] != 0;
      return wrong == 0 && lit == 0;
    };
    EXPECT_TRUE(fixtures::WaitUntil(20s, "the " + what + " to show the screenshot 4:3", shows))
        << "the last grab: " << screen.width << " x " << screen.height << ", " << wrong
        << " pixels not the screenshot's, " << lit << " lit outside the picture";
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(id, "Right", kCannonRows)) << Errors();
  check({960, 720, 0, 0, 960, 720}, "window");
  Xdo("key alt+Return");
  check({1280, 1024, 0, 12, 1280, 1000}, "fullscreen");
  EXPECT_TRUE(game_.Running());
}

TEST_F(RealWindow, ClosingTheWindowSaysGoodbye) {
  StartGame();
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  CloseWindow(id);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after the window was closed";
  std::string out = Output();
  EXPECT_EQ(out.rfind("BLORP Version 1.04 \r\n", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

TEST_F(RealWindow, DestroyingTheWindowSaysGoodbye) {
  // xdotool windowclose destroys the window under the program instead of asking it to close.
  StartGame();
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  Xdo("windowclose " + id);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after the window was destroyed";
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

// ---- The command line, the settings file, the data file and screenshots ----

TEST_F(RealWindow, HelpPrintsAndExitsWithoutStartingTheGame) {
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--help"});
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung printing the help";
  EXPECT_EQ(Output().rfind("Usage: blorp", 0), 0u) << Output();
  EXPECT_EQ(Output().find("BLORP Version"), std::string::npos) << "the game started";
  EXPECT_EQ(Errors(), "");
}

// The window is the size asked for; what the player changes while playing (fullscreen here)
// is kept for the next start, what the command line asked for is not.
TEST_F(RealWindow, ScaleGivesTheWindowItsSizeAndOnlyThePlayersChangesAreKept) {
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--scale", "2", "--window"});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  EXPECT_EQ(WindowSize(id), std::make_pair(640, 480));
  Xdo("key alt+Return");
  EXPECT_TRUE(WindowSizeBecomes(id, {1280, 1024}));
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM";
  std::string settings = ReadFile(dir_.path() / "home" / "blorp" / "blorp.conf");
  EXPECT_NE(settings.find("fullscreen = yes"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("window."), std::string::npos) << settings;

  // The next start comes up fullscreen, from the file.
  StartGame();
  id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  EXPECT_EQ(WindowSize(id), std::make_pair(1280, 1024));
}

// A replay in the window keeps what the player changed in it, as a game does: fullscreen here,
// made during a replay the player then ends with SIGTERM.
TEST_F(RealWindow, AReplayInTheWindowKeepsThePlayersChanges) {
  // The longest committed demo: most of a minute of play, time enough to change the window.
  fs::copy_file(BLORP_DEMOS_DIR "/edges.demo", dir_.path() / "edges.demo");
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--play", "edges.demo", "--window"});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  Xdo("key alt+Return");
  ASSERT_TRUE(WindowSizeBecomes(id, {1280, 1024})) << "Alt+Enter did not fill the screen";
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM\n" << Errors();
  EXPECT_NE(Errors().find("replay left at frame"), std::string::npos) << Errors();
  std::string settings = ReadFile(dir_.path() / "home" / "blorp" / "blorp.conf");
  EXPECT_NE(settings.find("fullscreen = yes"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("window."), std::string::npos) << settings;
}

// Started where there is no data file, the game finds it through --data (in any case) and plays.
TEST_F(RealWindow, DataOptionFindsTheFileElsewhereAndTheGamePlays) {
  fs::create_directory(dir_.path() / "data");
  fs::rename(dir_.path() / "blorp.dat", dir_.path() / "data" / "BLORP.DAT");
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--data", (dir_.path() / "data").string()});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  ASSERT_TRUE(Press(id, "Up", kScoreRows)) << Errors();
  Xdo("key Escape");
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after Escape";
  std::string out = Output();
  EXPECT_EQ(out.rfind("BLORP Version 1.04 \r\n", 0), 0u) << out;
  EXPECT_EQ(out.find("blorp.dat file"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
  EXPECT_EQ(Errors().find("no blorp.dat"), std::string::npos) << Errors();
}

// Found nowhere: standard error names every place looked at, and the game's own message for
// a missing file still comes on standard output.
TEST_F(RealWindow, NoDataFileAnywhereNamesEachPlaceLookedAt) {
  fs::remove(dir_.path() / "blorp.dat");
  // A copy of the program away from the build tree, which holds a blorp.dat of its own.
  fs::create_directory(dir_.path() / "bin");
  fs::copy_file(BLORP_PROGRAM, dir_.path() / "bin" / "blorp");
  StartGame({"SDL_AUDIODRIVER=dummy"}, {}, (dir_.path() / "bin" / "blorp").string());
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(1)) << "hung at start-up";
  EXPECT_NE(Output().find(" Error ope*ning blorp.dat file "), std::string::npos) << Output();
  std::string err = Errors();
  EXPECT_EQ(err.rfind("blorp: no blorp.dat found; looked in:\n  the current folder", 0), 0u) << err;
  for (const fs::path& place :
       {dir_.path() / "home" / "blorp", dir_.path() / "nowhere" / "blorp", dir_.path() / "bin"})
    EXPECT_NE(err.find("  " + place.string() + "\n"), std::string::npos) << place << "\n" << err;
}

TEST_F(RealWindow, AScreenshotThatCannotBeSavedSaysWhyAndTheGameGoesOn) {
  std::ofstream(dir_.path() / "file") << "x";
  std::string blocked = (dir_.path() / "file" / "shots").string();
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--screenshots", blocked});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  Xdo("key F12");
  EXPECT_TRUE(fixtures::WaitUntil(20s, "the line saying the screenshot was not saved", [&] {
    return Errors().find('\n', Errors().find("screenshot not saved: ")) != std::string::npos;
  })) << Errors();
  EXPECT_TRUE(game_.Running());
  std::string err = Errors();
  EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
  Xdo("key Escape");
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after Escape";
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

// The game's icon on the window; and a window resized far beyond any screen stays within its
// largest size, so that SDL's window surface that follows it stays bounded.
TEST_F(RealWindow, TheWindowHasTheIconAndABoundedSize) {
  StartGame();
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  std::vector<uint32_t> icon = x11client::Icon(x_, std::stoul(id), IconSize());
  ASSERT_EQ(icon.size(), size_t(IconSize()) * size_t(IconSize())) << "no icon of that size";
  std::vector<uint32_t> want;
  for (size_t i = 0; i < icon.size(); ++i) {
    const uint8_t* rgba = IconRgba() + 4 * i;
    want.push_back(uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 |
                   rgba[2]);
  }
  EXPECT_EQ(icon, want);
  int maxWidth = 0, maxHeight = 0;
  ASSERT_TRUE(x11client::MaximumSize(x_, std::stoul(id), maxWidth, maxHeight));
  EXPECT_EQ(std::make_pair(maxWidth, maxHeight), std::make_pair(7680, 5760));
  std::pair<int, int> before = WindowSize(id);
  Xdo("windowsize " + id + " 20000 20000");
  ASSERT_TRUE(fixtures::WaitUntil(20s, "the window to take a new size",
                                  [&] { return WindowSize(id) != before; }));
  auto [width, height] = WindowSize(id);
  EXPECT_LE(width, 7680);
  EXPECT_LE(height, 5760);
  EXPECT_TRUE(game_.Running());
}

TEST_F(RealWindow, SigtermSaysGoodbye) {
  // Also without any audio device: the game runs silent.
  StartGame({"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM";
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
  // The window went with the program.
  EXPECT_EQ(Capture("DISPLAY=" + display_ + " xdotool search --name '^BLORP$' 2>/dev/null"), "");
}

TEST_F(RealWindow, ClosedStandardOutputDoesNotStopTheGame) {
  // Standard output is a pipe nobody reads any more: writes fail, the game goes on.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  std::string env = "DISPLAY=" + display_;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    dup2(fds[1], 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    std::vector<std::string> e = GameEnvironment({env, "SDL_AUDIODRIVER=dummy"});
    std::vector<char*> envp;
    for (std::string& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(BLORP_PROGRAM), nullptr};
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(fds[1]);
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  kill(pid, SIGTERM);
  int status = 0;
  EXPECT_TRUE(fixtures::WaitUntil(20s, "the end after SIGTERM", [&] {
    return waitpid(pid, &status, WNOHANG) == pid;
  })) << "hung";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// The window's class is the desktop entry's StartupWMClass and its desktop id, so that a dock
// puts the window with its launcher.
TEST_F(RealWindow, TheWindowsClassIsTheDesktopEntrys) {
  std::string entry = ReadFile(BLORP_DESKTOP_ENTRY);
  std::string key = "\nStartupWMClass=";
  size_t at = entry.find(key);
  ASSERT_NE(at, std::string::npos) << "no StartupWMClass in " << BLORP_DESKTOP_ENTRY;
  std::string wmClass = entry.substr(at + key.size(), entry.find('\n', at + 1) - at - key.size());
  EXPECT_EQ(wmClass + ".desktop", fs::path(BLORP_DESKTOP_ENTRY).filename().string());
  StartGame();
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  EXPECT_EQ(x11client::WindowClass(x_, std::stoul(id)), wmClass + " " + wmClass);
}

// ---- Small screens ----

struct ScreenCase {
  const char* name;
  const char* screen;             // Xvfb's
  std::vector<std::string> args;  // the command line
  const char* settings;           // blorp.conf before the start
  std::pair<int, int> size;       // the window made
  const char* said;               // on standard error; empty: nothing about the window
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Fits the window to the screen: the size, the line saying so, the title bar on the screen,
// and a remembered size that did not fit kept for a larger screen.
class SmallScreen : public RealWindow, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  SmallScreen() { screen_ = GetParam().screen; }
};

TEST_P(SmallScreen, TheWindowFitsTheScreenWithItsTitleBarOnIt) {
  const ScreenCase& c = GetParam();
  fs::create_directories(dir_.path() / "home" / "blorp");
  fs::path conf = dir_.path() / "home" / "blorp" / "blorp.conf";
  { std::ofstream(conf) << c.settings; }
  StartGame({"SDL_AUDIODRIVER=dummy"}, c.args);
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  EXPECT_EQ(WindowSize(id), c.size);
  int x = -1, y = -1;
  ASSERT_TRUE(x11client::FramePosition(x_, std::stoul(id), x, y));
  EXPECT_GE(x, 0) << "the frame's left is off the screen";
  EXPECT_GE(y, 0) << "the title bar is off the screen";
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM";
  std::string line = std::string(c.said) + (*c.said ? "\n" : "");
  if (*c.said)
    EXPECT_NE(Errors().find(line), std::string::npos) << Errors();
  else
    EXPECT_EQ(Errors().find("does not fit"), std::string::npos) << Errors();
  // The player did not change the window: the file is as it was.
  EXPECT_EQ(ReadFile(conf), c.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SmallScreen,
    ::testing::Values(ScreenCase{"Scale16",
                                 "1280x1024x24",
                                 {"--scale", "16"},
                                 "",
                                 {1280, 960},
                                 "blorp: a 5120 x 3840 window does not fit the screen: 1280 x 960"},
                      ScreenCase{"DefaultOn800x600",
                                 "800x600x24",
                                 {},
                                 "",
                                 {640, 480},
                                 "blorp: a 960 x 720 window does not fit the screen: 640 x 480"},
                      ScreenCase{"RememberedOn800x600",
                                 "800x600x24",
                                 {},
                                 "window.width = 1200\nwindow.height = 900\n",
                                 {640, 480},
                                 "blorp: a 1200 x 900 window does not fit the screen: 640 x 480"},
                      ScreenCase{
                          "Scale3Fits", "1280x1024x24", {"--scale", "3"}, "", {960, 720}, ""}),
    [](const ::testing::TestParamInfo<ScreenCase>& p) { return std::string(p.param.name); });

// ---- Start-up failures, said in the port's words ----

// With no sound server and no card, one line of the port's says so, in place of the sound
// drivers' own noise, and the game plays silent.
TEST_F(RealWindow, NoSoundServerIsOneLineAndTheGamePlaysSilent) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev/snd", error))
    if (entry.path().filename().string().starts_with("pcmC"))
      GTEST_SKIP() << "this machine has a sound card for SDL to play to";
  fs::create_directory(dir_.path() / "runtime");
  StartGame({"XDG_RUNTIME_DIR=" + (dir_.path() / "runtime").string(),
             "PULSE_SERVER=unix:" + (dir_.path() / "runtime" / "no-server").string()});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(0)) << "hung after SIGTERM";
  std::string err = Errors();
  EXPECT_EQ(err.rfind("blorp: no sound: ", 0), 0u) << err;
  EXPECT_TRUE(err.ends_with("; the game plays silent\n")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A display of 8 bits a pixel has nothing SDL can draw the picture with: the game's own
// message, and the port's line saying why.
class EightBitDisplay : public RealWindow {
 protected:
  EightBitDisplay() { screen_ = "800x600x8"; }
};

TEST_F(EightBitDisplay, IsAStartUpFailureThatSaysWhy) {
  StartGame();
  ASSERT_EQ(game_.Wait(20s), std::optional<int>(1));
  EXPECT_EQ(Output(),
            " Fatal error on video initialization ! \r\n  Requires VGA 320x200x256. \r\n");
  std::string err = Errors();
  EXPECT_EQ(err.rfind("blorp: no usable display: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// ---- No display at all ----

TEST(NoDisplay, GivesTheMessageAndExitCode1) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fs::exists(BLORP_DATA)) << "build the blorp_dat target first";
  fs::copy_file(BLORP_DATA, dir.path() / "blorp.dat");
  Child game({BLORP_PROGRAM}, GameEnvironment({"SDL_AUDIODRIVER=dummy"}), dir.path(),
             dir.path() / "stdout.txt");
  EXPECT_EQ(game.Wait(20s), std::optional<int>(1)) << "hung at start-up";
  EXPECT_EQ(ReadFile(dir.path() / "stdout.txt"),
            " Fatal error on video initialization ! \r\n  Requires VGA 320x200x256. \r\n");
}

}  // namespace
}  // namespace e2e
