// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The program losing its X connection mid-game: xdotool windowkill makes the X server drop
// the client while the fire key is held, so the loss lands wherever the window thread happens
// to be (drawing, waiting for events, taking a frame). Every run must end, and as a closed
// window ends: "Goodbye ! " and exit code 0. A run that has not ended in its time limit hung.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/e2e/x11_client.h"
#include "tests/support/data_files.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRuns = 10;
constexpr auto kRunLimit = 15s;  // a run that outlives this never ends by itself

// Starts `argv` in `dir` with our environment plus `extra`, standard output into `out`, the
// other standard files on /dev/null.
pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
             const std::string& dir = ".", const std::string& out = "/dev/null") {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        entry.rfind("SDL_", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0)
      env.push_back(entry);
  }
  // SDL and the sound server leave their allocations at exit, in libraries already unloaded.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (std::string& e : env) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// How the process ended: its exit code, 128 + a signal, or -1 when it had not ended within
// `limit` (it is killed then).
int EndOf(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (fixtures::WaitUntil(limit, "the end", [&] { return waitpid(pid, &status, WNOHANG) == pid; }))
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

// An X server of its own for the whole test, on a display number it picks.
class Server {
 public:
  Server() {
    char name[] = "/tmp/blorp-xvfb-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    std::string number = std::string(name) + ".n";
    // -displayfd writes the number it took into the file opened on descriptor 3 by the shell.
    pid_ = Launch({"sh", "-c",
                   "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "
                   "-noreset 3>\"$0\"",
                   number},
                  {});
    unlink(name);
    fixtures::WaitUntil(20s, "Xvfb's display number", [&] {
      std::ifstream in(number);
      std::string line;
      if (std::getline(in, line) && !line.empty() && in.good()) display_ = ":" + line;
      return !display_.empty();
    });
    fs::remove(number);
  }
  ~Server() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    EndOf(pid_, 5s);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(LostDisplay, EveryRunEndsAsAClosedWindowDoes) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (Have(tool)) continue;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << tool << " is missing";
    GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xdotool)";
  }
  ASSERT_TRUE(fs::exists(BLORP_DATA)) << "build the blorp_dat target first";
  fixtures::TempDir dir;
  fs::copy_file(BLORP_DATA, dir.path() / "blorp.dat");
  Server server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  std::string xdo = "DISPLAY=" + server.display() + " timeout 10 xdotool ";
  void* x = x11client::Open(server.display());
  ASSERT_NE(x, nullptr);

  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::path out = dir.path() / ("stdout" + std::to_string(run) + ".txt");
    // The program looks for blorp.dat in the folder it is started from.
    pid_t game = Launch({BLORP_PROGRAM}, {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy"},
                        dir.path().string(), out.string());
    ASSERT_GT(game, 0);
    std::string id = Shell(xdo + "search --sync --onlyvisible --name '^BLORP$' 2>/dev/null");
    if (id.find('\n') != std::string::npos) id.erase(id.find('\n'));
    ASSERT_FALSE(id.empty()) << "no window titled BLORP";
    Shell(xdo + "windowfocus --sync " + id + " 2>/dev/null");
    EXPECT_TRUE(fixtures::WaitUntil(30s, "the window to show the game in play",
                                    [&] { return e2e::InPlay(e2e::Grab(x, id)); }));
    // Up held: shots, their tones and frames, while the connection goes at a different moment
    // in each run; the time held is what differs.
    Shell(xdo + "keydown Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 97 * run));
    Shell(xdo + "windowkill " + id + " 2>/dev/null");
    Shell(xdo + "keyup Up");
    int code = EndOf(game, kRunLimit);
    EXPECT_EQ(code, 0) << (code < 0 ? "the program hung" : "the program ended with this code");
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.ends_with("Goodbye ! \r\n")) << text;
  }
  x11client::Close(x);
}

}  // namespace
