// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The blorp program in a real window: each test starts its own X server (Xvfb, on a display
// number it picks itself) with openbox, runs the program in a temporary folder beside a copy
// of blorp.dat, drives it with xdotool and X client messages, and reads what it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/icon.h"
#include "game/game.h"
#include "platform/headless.h"
#include "tests/e2e/x11_client.h"
#include "tests/support/audio_tap.h"
#include "tests/support/data_files.h"
#include "tests/support/png_files.h"
#include "tests/support/scan_codes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kGoodbye[] = "Goodbye ! \r\n";

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// The environment of a child: ours without any display or SDL driver choice, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=",
                             "SDL_DISKAUDIOFILE="})
      dropped = dropped || entry.rfind(name, 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The program's environment: a sanitizer build does not check the program's leaks at exit,
// where SDL, D-Bus and the GL driver leave theirs (in libraries already unloaded, so no
// suppression can name them); the host's own code is leak-checked by the sdl tests.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = ChildEnvironment(extra);
  std::string asan = "ASAN_OPTIONS=detect_leaks=0";
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = e + ":detect_leaks=0";
      e.clear();
    }
  std::erase(env, std::string());
  env.push_back(asan);
  return env;
}

// A child process of the test, ended by its id when the test is done.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const fs::path& dir, const fs::path& output, int keepFd = -1,
        const fs::path& errors = fs::path()) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
      int out =
          open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_RDWR);
      int err = errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(out, 1);
      dup2(err, 2);
      for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(Child&& other) noexcept {
    Stop();
    pid_ = other.pid_;
    other.pid_ = -1;
    return *this;
  }
  pid_t pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }
  // Whether it has ended, its status left for Wait() to collect.
  bool Ended() const {
    siginfo_t info{};
    return pid_ <= 0 || (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                         info.si_pid == pid_);
  }

  // The exit code once it has ended within `limit`; none when it had to be killed.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      }
      if (std::chrono::steady_clock::now() > until) {
        Stop();
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  void Signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command to its end; its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

struct Png {
  bool ok = false;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> rgb;  // the palette, 256 x 3
};

// A screenshot as the game writes it: 320 x 200, indexed, with all 256 colours.
Png ReadPng(const fs::path& path) {
  Png image;
  fixtures::PngImage read = fixtures::ReadPng(path.string());
  if (!read.ok || read.width != 320 || read.height != 200 || read.colourType != pngio::kPalette ||
      read.palette.size() != 256)
    return image;
  for (const pngio::Colour& c : read.palette)
    image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
  image.indices = std::move(read.indices);
  image.ok = true;
  return image;
}

// ---- The fixture: a folder with blorp.dat, an X server and a window manager ----
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
      if (!OnPath(tool)) {
        if (InCi()) FAIL() << tool << " is missing (Debian packages xvfb, openbox, xdotool)";
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, openbox, xdotool)";
      }
    }
    ASSERT_TRUE(fs::exists(BLORP_DATA)) << "build the blorp_dat target first";
    fs::copy_file(BLORP_DATA, dir_.path() / "blorp.dat");
    StartServer();
  }

  void TearDown() override {
    game_ = Child();
    x11client::Close(x_);
    x_ = nullptr;
    wm_ = Child();
    server_ = Child();
  }

  void StartServer() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string xvfb = Capture("command -v Xvfb");
    xvfb.erase(xvfb.find_last_not_of("\n") + 1);
    server_ = Child({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"},
                    ChildEnvironment({}), fs::path(), fs::path(), fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    display_ = std::string(":").append(number, 0, number.find('\n'));
    x_ = x11client::Open(display_);
    ASSERT_NE(x_, nullptr);
    std::string openbox = Capture("command -v openbox");
    openbox.erase(openbox.find_last_not_of("\n") + 1);
    wm_ = Child({openbox}, ChildEnvironment({"DISPLAY=" + display_}), dir_.path(),
                dir_.path() / "wm.out", -1, dir_.path() / "wm.err");
    ASSERT_TRUE(x11client::WaitForWindowManager(x_, 20000)) << "openbox did not start managing";
  }

  // The program with `args`, its settings, data and pictures folders the test's own.
  void StartGame(const std::vector<std::string>& extraEnv = {"SDL_AUDIODRIVER=dummy"},
                 const std::vector<std::string>& args = {},
                 const std::string& program = BLORP_PROGRAM) {
    std::vector<std::string> env = {"DISPLAY=" + display_};
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"})
      env.push_back(std::string(name) + "=" + (dir_.path() / "home").string());
    env.push_back("XDG_DATA_DIRS=" + (dir_.path() / "nowhere").string());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    game_ = Child(argv, GameEnvironment(env), dir_.path(), dir_.path() / "stdout.txt", -1,
                  dir_.path() / "stderr.txt");
  }

  // The game's window id once it is mapped, after its first frames.
  std::string GameWindow() {
    std::string id;
    // Up to 30 s: a loaded machine may take long to start the game; a game that never opens
    // its window still fails.
    for (int i = 0; i < 300 && id.empty(); ++i) {
      id = Capture("DISPLAY=" + display_ +
                   " xdotool search --onlyvisible --name '^BLORP$' 2>/dev/null");
      id.erase(id.find_last_not_of("\n") + 1);
      if (id.find('\n') != std::string::npos) id.erase(id.find('\n'));
      if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    if (!id.empty()) {
      Xdo("windowactivate --sync " + id);
      std::this_thread::sleep_for(1500ms);  // start-up, the sprites, the first frames
    } else {
      // What the game said and what the display holds, for the failure the caller reports.
      std::fprintf(stderr, "the game's standard output:\n%s\nits standard error:\n%s\n",
                   Output().c_str(), Errors().c_str());
      std::string named = Capture("DISPLAY=" + display_ + " xdotool search --name '^BLORP$'");
      std::istringstream ids(named);
      for (std::string window; std::getline(ids, window);) {
        unsigned long w = std::stoul(window), parent = x11client::Parent(x_, w);
        std::fprintf(stderr, "window %s titled BLORP: %s, its parent %lu %s\n", window.c_str(),
                     x11client::MapState(x_, w).c_str(), parent,
                     parent ? x11client::MapState(x_, parent).c_str() : "");
      }
      std::fprintf(stderr, "the game %s, the window manager %s; the window manager said:\n%s\n",
                   game_.Ended() ? "has ended" : "runs", wm_.Ended() ? "has ended" : "runs",
                   (ReadFile(dir_.path() / "wm.out") + ReadFile(dir_.path() / "wm.err")).c_str());
    }
    return id;
  }

  void Xdo(const std::string& args) {
    Capture("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }
  // One key, then time for the game to take it: it reads one key a frame and drops the rest.
  void Key(const std::string& key, std::chrono::milliseconds after) {
    Xdo("key " + key);
    std::this_thread::sleep_for(after);
  }

  // The window manager's close: WM_DELETE_WINDOW to the game's window.
  void CloseWindow(const std::string& id) { x11client::SendDelete(x_, std::stoul(id)); }

  std::string Output() { return ReadFile(dir_.path() / "stdout.txt"); }
  std::string Errors() { return ReadFile(dir_.path() / "stderr.txt"); }
  std::string Shots() { return (dir_.path() / "shots").string(); }

  // The size of the window `id` as X has it.
  std::pair<int, int> WindowSize(const std::string& id) {
    int width = 0, height = 0;
    if (!x11client::Size(x_, std::stoul(id), width, height)) return {0, 0};
    return {width, height};
  }

  fixtures::TempDir dir_;
  std::string display_;
  void* x_ = nullptr;  // the test's own X connection
  Child server_, wm_, game_;
};

// The frames the headless host shows for the same keys, in the same folder.
std::vector<platform::PresentedFrame> HeadlessFrames(
    const fs::path& dir, const std::vector<std::pair<int, uint8_t>>& keys, int quitFrame) {
  fixtures::InDirectory in(dir);
  platform::HeadlessHost host;
  for (auto [frame, scan] : keys) host.KeyAtFrame(frame, scan, 0);
  host.QuitAtFrame(quitFrame);
  GameReset();
  host.Run([] { BlorpMain(); });
  return host.Frames();
}

TEST_F(RealWindow, KeysMoveAndFireAndScreenshotsShowTheHeadlessFrame) {
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--screenshots", Shots()});
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  for (int i = 0; i < 3; ++i) Key("Right", 500ms);
  // A shot that hits runs its falling tones and delay for about 1.3 s and drops keys meanwhile.
  Key("Up", 2500ms);
  Key("Up", 2500ms);
  Key("F12", 1000ms);
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(0));

  // The folder was made on the first shot, and standard error says where the shot went.
  Png shot;
  for (int i = 0; i < 50 && !shot.ok; ++i) shot = ReadPng(Shots() + "/blorp0001.png");
  ASSERT_TRUE(shot.ok) << "F12 wrote no 320 x 200 indexed screenshot";
  EXPECT_FALSE(fs::exists(Shots() + "/blorp0002.png"));
  EXPECT_FALSE(fs::exists(dir_.path() / "blorp0001.png"));
  EXPECT_NE(Errors().find("saved " + Shots() + "/blorp0001.png\n"), std::string::npos) << Errors();

  // Headless: the same three moves and two shots, each a few frames apart, then idle frames.
  const uint8_t right = fixtures::kRight.scan, up = fixtures::kUp.scan;
  auto frames =
      HeadlessFrames(dir_.path(), {{5, right}, {8, right}, {11, right}, {14, up}, {40, up}}, 80);
  ASSERT_GT(frames.size(), 60u);
  const platform::PresentedFrame& last = frames.back();
  // The rows below the targets (cannon, empty play area) and the status bar with the shot
  // count match exactly; the targets and the hit count depend on the random places.
  int differing = 0;
  for (int y = 36; y < 200; ++y)
    for (int x = 0; x < (y >= 187 ? 260 : 320); ++x)
      differing += shot.indices[y * 320 + x] != last.pixels[y * 320 + x];
  EXPECT_EQ(differing, 0) << "pixels differ from the headless frame below the targets";
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(shot.rgb[i], std::lround(last.dac[i] * 255.0 / 63)) << "palette entry " << i / 3;
  // The moves were seen: the headless frame before them has the cannon elsewhere.
  int moved = 0;
  for (int y = 152; y < 187; ++y)
    for (int x = 0; x < 320; ++x)
      moved += frames[2].pixels[y * 320 + x] != last.pixels[y * 320 + x];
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
  auto check = [&](const Expect& e, const char* what) {
    int width = 0, height = 0;
    std::vector<uint32_t> screen;
    ASSERT_TRUE(x11client::Grab(x_, std::stoul(id), width, height, screen)) << what;
    ASSERT_EQ(width, e.width) << what;
    ASSERT_EQ(height, e.height) << what;
    Xdo("key F12");
    // Each check reads and removes its shot, so the next one is blorp0001.png again.
    fs::path file = dir_.path() / "blorp0001.png";
    Png shot;
    for (int i = 0; i < 100 && !shot.ok; ++i) {
      std::this_thread::sleep_for(20ms);
      shot = ReadPng(file);
    }
    fs::remove(file);
    ASSERT_TRUE(shot.ok) << what;
    // Rows below the targets are the same in every idle frame.
    int wrong = 0;
    for (int sy = 36; sy < 200; ++sy)
      for (int sx = 0; sx < 320; ++sx) {
        int wx = e.x + (2 * sx + 1) * e.w / 640, wy = e.y + (2 * sy + 1) * e.h / 400;
        const uint8_t* rgb = &shot.rgb[3 * shot.indices[sy * 320 + sx]];
        uint32_t expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        wrong += screen[size_t(wy) * size_t(width) + size_t(wx)] != expected;
      }
    EXPECT_EQ(wrong, 0) << what;
    // Outside the picture: black.
    int lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (x < e.x || x >= e.x + e.w || y < e.y || y >= e.y + e.h)
          lit += screen[size_t(y) * size_t(width) + size_t(x)] != 0;
    EXPECT_EQ(lit, 0) << what;
  };
  for (int i = 0; i < 3; ++i) Key("Right", 300ms);
  check({960, 720, 0, 0, 960, 720}, "window");
  Xdo("key alt+Return");
  std::this_thread::sleep_for(1500ms);
  check({1280, 1024, 0, 12, 1280, 1000}, "fullscreen");
  EXPECT_TRUE(game_.Running());
}

TEST_F(RealWindow, ClosingTheWindowSaysGoodbye) {
  StartGame();
  std::string id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  auto start = std::chrono::steady_clock::now();
  CloseWindow(id);
  ASSERT_EQ(game_.Wait(5s), std::optional<int>(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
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
  ASSERT_EQ(game_.Wait(5s), std::optional<int>(0));
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

// ---- The command line, the settings file, the data file and screenshots ----

TEST_F(RealWindow, HelpPrintsAndExitsWithoutStartingTheGame) {
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--help"});
  ASSERT_EQ(game_.Wait(5s), std::optional<int>(0));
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
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(WindowSize(id), std::make_pair(1280, 1024));
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(0));
  std::string settings = ReadFile(dir_.path() / "home" / "blorp" / "blorp.conf");
  EXPECT_NE(settings.find("fullscreen = yes"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("window."), std::string::npos) << settings;

  // The next start comes up fullscreen, from the file.
  StartGame();
  id = GameWindow();
  ASSERT_FALSE(id.empty()) << "no window titled BLORP";
  EXPECT_EQ(WindowSize(id), std::make_pair(1280, 1024));
}

// Started where there is no data file, the game finds it through --data (in any case) and plays.
TEST_F(RealWindow, DataOptionFindsTheFileElsewhereAndTheGamePlays) {
  fs::create_directory(dir_.path() / "data");
  fs::rename(dir_.path() / "blorp.dat", dir_.path() / "data" / "BLORP.DAT");
  StartGame({"SDL_AUDIODRIVER=dummy"}, {"--data", (dir_.path() / "data").string()});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  Key("Up", 2500ms);
  Key("Escape", 0ms);
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(0));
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
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(1));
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
  Key("F12", 1000ms);
  EXPECT_TRUE(game_.Running());
  std::string err = Errors();
  EXPECT_NE(err.find("screenshot not saved: "), std::string::npos) << err;
  EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
  Key("Escape", 0ms);
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(0));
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
  Xdo("windowsize " + id + " 20000 20000");
  std::this_thread::sleep_for(1500ms);
  auto [width, height] = WindowSize(id);
  EXPECT_LE(width, 7680);
  EXPECT_LE(height, 5760);
  EXPECT_TRUE(game_.Running());
}

TEST_F(RealWindow, SigtermSaysGoodbye) {
  // Also without any audio device: the game runs silent.
  StartGame({"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  auto start = std::chrono::steady_clock::now();
  game_.Signal(SIGTERM);
  ASSERT_EQ(game_.Wait(5s), std::optional<int>(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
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
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) != pid; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// ---- Sound through SDL's disk audio driver ----

struct SoundRun {
  size_t start, length;  // samples
};

// Runs of sound between stretches of exact silence.
std::vector<SoundRun> SoundRuns(const std::vector<float>& s) {
  std::vector<SoundRun> runs;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == 0) ++i;
    if (i == s.size()) break;
    size_t start = i, quiet = 0, end = i;
    while (i < s.size() && quiet < 480) {  // 10 ms of silence ends a run
      if (s[i] != 0)
        quiet = 0, end = i;
      else
        ++quiet;
      ++i;
    }
    runs.push_back(SoundRun{start, end + 1 - start});
  }
  return runs;
}

int Crossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  float previous = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    if (s[i] == 0) continue;
    if (previous != 0 && (previous < 0) != (s[i] < 0)) ++n;
    previous = s[i];
  }
  return n;
}

TEST_F(RealWindow, TonesSoundAtTheirPitchAndLength) {
  // The device closes in the silence between the two tones and opens again for the second.
  fixtures::AudioTap tap((dir_.path() / "audio.fifo").string());
  ASSERT_TRUE(tap.Ok());
  StartGame({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + tap.Path()});
  ASSERT_FALSE(GameWindow().empty()) << "no window titled BLORP";
  Key("Up", 2500ms);   // the shot: 6500 Hz for 3 ticks (and the falling tones after a hit)
  Key("Escape", 0ms);  // the leaving tone: 220 Hz for 3 ticks
  ASSERT_EQ(game_.Wait(10s), std::optional<int>(0));
  std::vector<float> s = tap.Samples();
  // Lengths are counted in samples, the sound's own clock, not in the disk driver's wall
  // time: its buffers come a little late each (4 to 9 % slow), and once the host's sound
  // clock stands 20 ms behind the machine's while a tone sounds, it pulls it on by at most
  // 6 %: a tone's samples may come out that much short of its time, and no more.
  constexpr double kRate = 48000, kTick = 65536 / 1193182.0, kPulled = 0.06;
  ASSERT_GT(s.size(), size_t(0.2 * kRate)) << "the disk driver recorded less than 0.2 s";

  std::vector<SoundRun> runs = SoundRuns(s);
  ASSERT_GE(runs.size(), 2u) << "expected the shot and the leaving tone";
  // The shot's tone: the stretch of its first run at 6484.7 Hz (divisor 184), measured in
  // windows of 2.5 ms (32 crossings; the first falling tone, 5600 Hz, gives 28).
  const SoundRun& shot = runs.front();
  size_t window = 120, at = shot.start;
  while (at + window <= shot.start + shot.length) {
    int c = Crossings(s, at, at + window);
    if (at > shot.start && (c < 30 || c > 35)) break;
    at += window;
  }
  double shotSeconds = double(at - shot.start) / kRate;
  double shotHertz = Crossings(s, shot.start, at) / 2.0 / shotSeconds;
  EXPECT_NEAR(shotHertz, 1193182.0 / 184, 1193182.0 / 184 * 0.02);
  // A tone of 3 ticks lasts between 2 and 3 ticks.
  EXPECT_GE(shotSeconds, 2 * kTick * (1 - kPulled));
  EXPECT_LE(shotSeconds, 3 * kTick * 1.05 + 0.0025);

  const SoundRun& leaving = runs.back();
  double leavingSeconds = double(leaving.length) / kRate;
  double leavingHertz =
      Crossings(s, leaving.start, leaving.start + leaving.length) / 2.0 / leavingSeconds;
  EXPECT_NEAR(leavingHertz, 1193182.0 / 5424, 6);
  EXPECT_GE(leavingSeconds, 2 * kTick * (1 - kPulled));
  EXPECT_LE(leavingSeconds, 3 * kTick * 1.05 + 0.003);
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(kGoodbye)), kGoodbye);
}

// ---- No display at all ----

TEST(NoDisplay, GivesTheMessageAndExitCode1) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fs::exists(BLORP_DATA)) << "build the blorp_dat target first";
  fs::copy_file(BLORP_DATA, dir.path() / "blorp.dat");
  Child game({BLORP_PROGRAM}, GameEnvironment({"SDL_AUDIODRIVER=dummy"}), dir.path(),
             dir.path() / "stdout.txt");
  EXPECT_EQ(game.Wait(10s), std::optional<int>(1));
  EXPECT_EQ(ReadFile(dir.path() / "stdout.txt"),
            " Fatal error on video initialization ! \r\n  Requires VGA 320x200x256. \r\n");
}

}  // namespace
