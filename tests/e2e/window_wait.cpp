// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Waits, for a script that plays the game in a real window, for what the window tests wait
// for: tests/demos/record-demos plays the e2e test's walk with it, each key once the last has
// shown.
//
//   blorp_window_wait manager                  a window manager manages windows on the display
//   blorp_window_wait in-play WINDOW           the game in WINDOW is in play
//   blorp_window_wait key WINDOW KEY ROWS      KEY, sent with xdotool, shows in the cannon's or
//                                              the status bar's rows (ROWS: cannon or score)
//
// On the display $DISPLAY names; WINDOW is an X window id. Exit status 0 once it holds; 1,
// with what it waited for, after the limit; 2 for arguments it does not take.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/e2e/x11_client.h"

namespace {

using namespace std::chrono_literals;

// `xdotool key KEY`, the key one argument whatever it holds.
void SendKey(const std::string& key) {
  std::string tool = "xdotool", command = "key";
  char* argv[] = {tool.data(), command.data(), const_cast<char*>(key.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

bool IsWindowId(const std::string& id) {
  return !id.empty() && id.size() < 12 && id.find_first_not_of("0123456789") == std::string::npos;
}

int Usage() {
  std::fprintf(stderr,
               "usage: blorp_window_wait manager\n"
               "       blorp_window_wait in-play WINDOW\n"
               "       blorp_window_wait key WINDOW KEY cannon|score\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string what = args.empty() ? "" : args[0];
  bool valid = (what == "manager" && args.size() == 1) ||
               (what == "in-play" && args.size() == 2 && IsWindowId(args[1])) ||
               (what == "key" && args.size() == 4 && IsWindowId(args[1]) && !args[2].empty() &&
                (args[3] == "cannon" || args[3] == "score"));
  if (!valid) return Usage();
  const char* display = std::getenv("DISPLAY");
  void* x = display && *display ? x11client::Open(display) : nullptr;
  if (!x) {
    std::fprintf(stderr, "blorp_window_wait: cannot open the display %s\n",
                 display && *display ? display : "(DISPLAY is not set)");
    return 1;
  }
  ::testing::AssertionResult held = ::testing::AssertionSuccess();
  if (what == "manager") {
    if (!x11client::WaitForWindowManager(x, 20000))
      held = ::testing::AssertionFailure() << "waited 20 s for a window manager";
  } else {
    auto grab = [&] { return e2e::Grab(x, args[1]); };
    held = what == "in-play"
               ? fixtures::WaitUntil(20s, "the game in play", [&] { return e2e::InPlay(grab()); })
               : e2e::KeyShows(args[2], args[3] == "cannon" ? e2e::kCannonRows : e2e::kScoreRows,
                               grab, [&] { SendKey(args[2]); });
  }
  x11client::Close(x);
  if (!held) {
    std::fprintf(stderr, "blorp_window_wait: %s\n", held.message());
    return 1;
  }
  return 0;
}
