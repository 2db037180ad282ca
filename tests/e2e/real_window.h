// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the tests of the program in a real window share: its child processes, and the fixture
// that gives each test its own X server (Xvfb, on a display number it picks itself) with
// openbox and a folder beside a copy of blorp.dat, runs the program there and drives it with
// xdotool. BLORP_PROGRAM and BLORP_DATA name the program and the data file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  std::string screen_ = "1280x1024x24";  // Xvfb's screen: width x height x depth
  std::string display_;
  void* x_ = nullptr;  // the test's own X connection
  Child server_, wm_, game_;
};

}  // namespace e2e
