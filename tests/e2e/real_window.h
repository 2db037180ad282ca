// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the tests of the program in a real window share: its child processes, a demo replayed
// headless, frame by frame, what a window shows, and the fixture that gives each test its own X
// server (Xvfb, on a display number it picks itself) with openbox and a folder beside a copy of
// blorp.dat, runs the program there and drives it with xdotool, each key once the last has
// shown. BLORP_PROGRAM and BLORP_DATA name the program and the data file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_client.h"
#include "tests/support/data_files.h"
#include "tests/support/png_files.h"
#include "tests/support/wait.h"

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr char kGoodbye[] = "Goodbye ! \r\n";

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

inline bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// The environment of a child: ours without any display or SDL driver choice, plus `extra`.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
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
inline std::vector<std::string> GameEnvironment(const std::vector<std::string>& extra) {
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
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    if (!fixtures::WaitUntil(limit, "the end",
                             [&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) {
      Stop();
      return std::nullopt;
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  void Signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!fixtures::WaitUntil(2s, "the end",
                             [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command to its end; its standard output.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

// ---- A demo replayed headless ----
inline constexpr int kWidth = 320, kHeight = 200;
inline constexpr int kWindowWidth = 960, kWindowHeight = 720;  // the window as it opens, by default

using Picture = std::vector<uint32_t>;  // 0xRRGGBB, row by row

// A frame as a picture: each pixel's palette colour.
inline Picture PictureOf(const fixtures::PngImage& png) {
  Picture picture;
  for (uint8_t index : png.indices) {
    const png::Colour& c = png.palette.at(index);
    picture.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
  }
  return picture;
}

// What `blorp --play DEMO --headless --digest --frames-out frames` in `dir` gives: its report
// (standard output and error), its exit code, and the files of its frames, in order.
struct ReplayedFiles {
  std::string report;
  int code = -1;
  std::vector<fs::path> frames;
  std::vector<double> times;  // each frame's, seconds of game time
};

inline ReplayedFiles ReplayFiles(const fs::path& dir, const std::string& demo) {
  ReplayedFiles replay;
  fs::path frames = dir / "frames";
  fs::remove_all(frames);
  std::string command = "cd '" + dir.string() + "' && '" + BLORP_PROGRAM + "' --play '" + demo +
                        "' --headless --digest --frames-out frames 2>&1; echo \"code $?\"";
  replay.report = Capture(command);
  size_t code = replay.report.rfind("code ");
  if (code != std::string::npos) replay.code = std::stoi(replay.report.substr(code + 5));
  std::ifstream list(frames / "frames.txt");
  for (std::string line; std::getline(list, line);) {
    size_t space = line.find(' ');
    replay.frames.push_back(frames / line.substr(0, space));
    replay.times.push_back(space == std::string::npos ? 0 : std::stod(line.substr(space + 1)));
  }
  return replay;
}

// The same with every frame read as a picture; no frames when one cannot be read.
struct Replay {
  std::vector<Picture> frames;  // in order, 320 x 200
  std::string report;
  int code = -1;
};

inline Replay ReplayHeadless(const fs::path& dir, const std::string& demo) {
  ReplayedFiles files = ReplayFiles(dir, demo);
  Replay replay{{}, files.report, files.code};
  for (const fs::path& file : files.frames) {
    fixtures::PngImage png = fixtures::ReadPng(file.string());
    if (!png.ok || png.width != kWidth || png.height != kHeight) return Replay{};
    replay.frames.push_back(PictureOf(png));
  }
  return replay;
}

// The first line of `text` starting with `word` and a space, or empty.
inline std::string LineOf(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0) return line;
  return {};
}

// ---- What a window shows ----
// A grab of `width` x `height` pixels.
struct Screen {
  int width = 0, height = 0;
  Picture pixels;
};

// The window `id` on `connection`, grabbed; empty when it cannot be read.
inline Screen Grab(void* connection, const std::string& id) {
  Screen screen;
  if (id.empty() ||
      !x11client::Grab(connection, std::stoul(id), screen.width, screen.height, screen.pixels))
    return Screen{};
  return screen;
}

// Whether `screen` shows `frame` 4:3 in a 960 x 720 window whose top left is (x0, y0), rows
// from `firstRow` on: the pixel at the centre of each source pixel has that pixel's colour.
inline bool Shows(const Screen& screen, int x0, int y0, const Picture& frame, int firstRow = 0) {
  if (x0 < 0 || y0 < 0 || x0 + kWindowWidth > screen.width || y0 + kWindowHeight > screen.height)
    return false;
  for (int sy = firstRow; sy < kHeight; ++sy) {
    int wy = y0 + (2 * sy + 1) * kWindowHeight / (2 * kHeight);
    for (int sx = 0; sx < kWidth; ++sx) {
      int wx = x0 + (2 * sx + 1) * kWindowWidth / (2 * kWidth);
      if (screen.pixels[size_t(wy) * size_t(screen.width) + size_t(wx)] != frame[sy * kWidth + sx])
        return false;
    }
  }
  return true;
}

// Whether the picture anywhere in `screen` is one of `frames`.
inline bool ShowsOneOf(const Screen& screen, const std::vector<Picture>& frames) {
  for (int y = 0; y + kWindowHeight <= screen.height; ++y)
    for (int x = 0; x + kWindowWidth <= screen.width; ++x)
      for (const Picture& frame : frames)
        if (Shows(screen, x, y, frame)) return true;
  return false;
}

// The id of the window named `name` (a regular expression) on `display`, or empty.
inline std::string FindWindow(const std::string& display, const std::string& name) {
  std::string id =
      Capture("DISPLAY=" + display + " xdotool search --name '" + name + "' 2>/dev/null");
  return id.substr(0, id.find('\n'));
}

// Rows of the game's picture that show a key was read: the cannon's, which Left and Right
// move, and the status bar's, whose shot count Up changes once the shot (and a hit's tones,
// which drop keys) is over. The targets above row 36 move every frame.
struct Rows {
  int from, to;  // source rows [from, to)
};
inline constexpr Rows kCannonRows{36, 187}, kScoreRows{187, 200};

// Those rows of a window the picture fills (a window as it opens, 4:3); empty for no grab.
inline Picture RowsOf(const Screen& screen, Rows rows) {
  if (screen.pixels.empty()) return {};
  size_t from = size_t(rows.from * screen.height / kHeight) * size_t(screen.width);
  size_t to = size_t(rows.to * screen.height / kHeight) * size_t(screen.width);
  return Picture(screen.pixels.begin() + long(from), screen.pixels.begin() + long(to));
}

// Whether the game is in play in a window the picture fills: the status bar is drawn, as it is
// from the first frame of play on (the frames of start-up before it leave it black).
inline bool InPlay(const Screen& screen) {
  Picture bar = RowsOf(screen, kScoreRows);
  return std::any_of(bar.begin(), bar.end(), [](uint32_t c) { return c != 0; });
}

// Sends a key with `send`, then waits until `rows` of what `grab` gives have changed for good:
// the game takes one key a frame and drops the rest, so the next key goes once this one has
// shown.
template <typename GrabWindow, typename Send>
::testing::AssertionResult KeyShows(const std::string& key, Rows rows, GrabWindow grab, Send send) {
  Picture before;
  if (::testing::AssertionResult grabbed =
          fixtures::WaitUntil(20s, "a grab of the window before " + key,
                              [&] { return !(before = RowsOf(grab(), rows)).empty(); });
      !grabbed)
    return grabbed;
  send();
  // Changed, and the same in the next grab: a frame is put a changed area at a time, and a
  // grab between two areas holds half of it.
  Picture last;
  return fixtures::WaitUntil(20s, "the window to show " + key, [&] {
    Picture now = RowsOf(grab(), rows);
    bool shown = !now.empty() && now != before && now == last;
    last = std::move(now);
    return shown;
  });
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
    server_ = Child({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen_,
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

  // The game's window id once it is mapped and shows the game in play.
  std::string GameWindow() {
    std::string id;
    // Up to 30 s: a loaded machine may take long to start the game; a game that never opens
    // its window still fails.
    ::testing::AssertionResult mapped = fixtures::WaitUntil(
        30s, "a window titled BLORP",
        [&] {
          id = Capture("DISPLAY=" + display_ +
                       " xdotool search --onlyvisible --name '^BLORP$' 2>/dev/null");
          id.erase(id.find_last_not_of("\n") + 1);
          if (id.find('\n') != std::string::npos) id.erase(id.find('\n'));
          return !id.empty();
        },
        100ms);
    if (mapped) {
      Xdo("windowactivate --sync " + id);
      EXPECT_TRUE(fixtures::WaitUntil(30s, "the window to show the game in play",
                                      [&] { return InPlay(Grab(x_, id)); }));
    } else {
      std::fprintf(stderr, "%s\n", mapped.message());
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
  // One key to the game's window `id` (as it opens, the picture filling it), once the last has
  // shown; then waits until `rows` show it was read.
  ::testing::AssertionResult Press(const std::string& id, const std::string& key, Rows rows) {
    return KeyShows(
        key, rows, [&] { return Grab(x_, id); }, [&] { Xdo("key " + key); });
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

  // Waits for the window `id` to have the size `size`.
  ::testing::AssertionResult WindowSizeBecomes(const std::string& id, std::pair<int, int> size) {
    return fixtures::WaitUntil(
        20s, "a " + std::to_string(size.first) + " x " + std::to_string(size.second) + " window",
        [&] { return WindowSize(id) == size; });
  }

  fixtures::TempDir dir_;
  std::string screen_ = "1280x1024x24";  // Xvfb's screen: width x height x depth
  std::string display_;
  void* x_ = nullptr;  // the test's own X connection
  Child server_, wm_, game_;
};

}  // namespace e2e
