// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The real program under process faults: stopped by SIGINT, SIGTERM or SIGHUP at start-up
// and in play, with no audio device, with standard output closed or a pipe that breaks after one
// byte. The window is SDL's offscreen driver, asked for by name, so no X server is needed.
// Each run ends as promised: the leaving tone, "Goodbye ! " (where standard output is still
// there to read it) and exit code 0; never a signal death, never a sanitizer report.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/data_files.h"
#include "tests/support/sanitizers.h"

extern char** environ;

namespace {

enum class Output { kPipe, kClosed, kBreaksAfterOneByte };

struct ProcessRun {
  const char* what;
  const char* audio;  // SDL_AUDIODRIVER
  Output output;
  int signal;           // sent after `after` seconds; 0: none
  double after;         // seconds after the version line
  bool display = true;  // SDL_VIDEODRIVER=offscreen; false: no driver named and no DISPLAY
  std::vector<std::string> args = {};    // after the program's name
  std::vector<std::string> env = {};     // besides the usual
  const rlimit* addressSpace = nullptr;  // the program's RLIMIT_AS; null: the test's own
};

struct Ended {
  bool signalled = false;
  int status = -1;  // exit code, or the signal
  std::string out, err;
  bool timedOut = false;
};

std::string Drain(int fd) {
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(fd, b, sizeof b)) > 0) s.append(b, size_t(n));
  return s;
}

Ended Start(const ProcessRun& run, const std::filesystem::path& folder) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool dropped = false;
    for (const char* name : {"SDL_", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=",
                             "XDG_RUNTIME_DIR=", "PULSE_", "PIPEWIRE_", "BLORP_DATA="})
      dropped = dropped || v.rfind(name, 0) == 0;
    if (dropped) continue;
    if (v.rfind(asan, 0) == 0) {
      asan = v + ":";
      continue;
    }
    env.push_back(v);
  }
  // In a sanitizer build the leak check at exit would speak of SDL's drivers, which the
  // program does not own (they are loaded and dropped inside SDL); the program's own memory
  // is checked by the headless tests. Every other sanitizer report stays on.
  env.push_back(asan + "detect_leaks=0");
  // The settings file is the test's own, never the user's.
  env.push_back("XDG_CONFIG_HOME=" + folder.string());
  // No sound server but one the test names: the runtime folder is the test's own.
  env.push_back("XDG_RUNTIME_DIR=" + folder.string());
  if (run.display) env.push_back("SDL_VIDEODRIVER=offscreen");
  if (run.audio != nullptr) env.push_back(std::string("SDL_AUDIODRIVER=") + run.audio);
  env.insert(env.end(), run.env.begin(), run.env.end());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (run.output == Output::kClosed)
    posix_spawn_file_actions_addclose(&actions, 1);
  else
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::vector<std::string> args = {BLORP_PATH};
  args.insert(args.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The limit is the test's own only while the program is started, which inherits it.
  rlimit own{};
  getrlimit(RLIMIT_AS, &own);
  if (run.addressSpace) setrlimit(RLIMIT_AS, run.addressSpace);
  int spawned = posix_spawn(&pid, BLORP_PATH, &actions, nullptr, argv.data(), envp.data());
  if (run.addressSpace) setrlimit(RLIMIT_AS, &own);
  std::filesystem::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Ended e;
  EXPECT_EQ(spawned, 0);
  if (spawned != 0) return e;

  if (run.output == Output::kClosed) {
    close(out[0]);
    out[0] = -1;
  }
  if (run.output == Output::kBreaksAfterOneByte) {
    char first;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 20000) > 0 && read(out[0], &first, 1) == 1) e.out = std::string(1, first);
    close(out[0]);  // every later write finds the pipe broken
    out[0] = -1;
  }
  // The signal goes `after` seconds past the version line (the program has its handlers by
  // then); with no standard output to watch, `after` seconds past the start. The time only
  // varies where the signal lands: every run's end is checked the same wherever it lands, so a
  // slow start that takes the signal in start-up in place of play fails nothing.
  auto start = std::chrono::steady_clock::now();
  auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool watching = out[0] >= 0, started = !watching, sent = run.signal == 0;
  int status = 0;
  for (;;) {
    if (watching) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char b[4096];
        ssize_t n = read(out[0], b, sizeof b);
        if (n > 0)
          e.out.append(b, size_t(n));
        else
          watching = false;
        if (!started && e.out.find("\r\n") != std::string::npos) {
          started = true;
          start = std::chrono::steady_clock::now();
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (started && !sent && since() >= run.after) {
      kill(pid, run.signal);
      sent = true;
    }
    if (since() > 60) {
      e.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  if (out[0] >= 0) {
    e.out += Drain(out[0]);
    close(out[0]);
  }
  e.err = Drain(err[0]);
  close(err[0]);
  e.signalled = WIFSIGNALED(status);
  e.status = e.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return e;
}

TEST(ProcessFaults, EndsAsPromised) {
  ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
  const ProcessRun runs[] = {
      {"SIGINT in play", "dummy", Output::kPipe, SIGINT, 2.0},
      {"SIGTERM in play", "dummy", Output::kPipe, SIGTERM, 2.0},
      {"SIGINT at start-up", "dummy", Output::kPipe, SIGINT, 0},
      {"SIGTERM at start-up", "dummy", Output::kPipe, SIGTERM, 0},
      {"SIGHUP in play", "dummy", Output::kPipe, SIGHUP, 2.0},
      {"SIGHUP at start-up", "dummy", Output::kPipe, SIGHUP, 0},
      {"no audio device", "no-such-driver", Output::kPipe, SIGTERM, 2.0},
      {"standard output closed", "dummy", Output::kClosed, SIGTERM, 2.0},
      {"a pipe that breaks after one byte", "dummy", Output::kBreaksAfterOneByte, SIGINT, 2.0},
      {"no display, standard output closed", "dummy", Output::kClosed, 0, 0, false},
  };
  for (const ProcessRun& run : runs) {
    SCOPED_TRACE(run.what);
    fixtures::TempDir folder;
    std::filesystem::copy_file(BLORP_DAT_PATH, folder.path() / "blorp.dat");
    Ended e = Start(run, folder.path());
    EXPECT_FALSE(e.timedOut) << "still running a minute later";
    EXPECT_FALSE(e.signalled) << "died of signal " << e.status << "\n" << e.err;
    EXPECT_EQ(e.err.find("Sanitizer"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("runtime error"), std::string::npos) << e.err;
    if (!run.display) {
      EXPECT_EQ(e.status, 1) << "a start-up failure";
      continue;
    }
    EXPECT_EQ(e.status, 0) << e.err;
    if (run.output == Output::kPipe) {
      EXPECT_EQ(e.out.rfind("BLORP Version 1.04 \r\n", 0), 0u) << e.out;
      ASSERT_GE(e.out.size(), 12u) << e.out;
      EXPECT_EQ(e.out.substr(e.out.size() - 12), "Goodbye ! \r\n") << e.out;
    }
    if (run.output == Output::kBreaksAfterOneByte) {
      EXPECT_EQ(e.out, "B");
    }
  }
}

// The one line of standard error, whole; empty when there is not exactly one.
std::string OneLine(const std::string& err) {
  return !err.empty() && err.find('\n') == err.size() - 1 ? err : std::string();
}

// Each start that cannot go on says why in one line of the port's on standard error; the
// game's own lines, if any, stay on standard output.
TEST(ProcessFaults, AFailedStartSaysWhyInOneLine) {
  ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
  // A display number no X server answers on.
  int free = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(free))) ++free;
  const std::string dos =
      " Fatal error on video initialization ! \r\n  Requires VGA 320x200x256. \r\n";
  struct Case {
    ProcessRun run;
    std::string out;     // all of standard output
    const char* starts;  // the line's start
    const char* ends;    // and its end
  };
  const Case cases[] = {
      {{"no DISPLAY", nullptr, Output::kPipe, 0, 0, false},
       dos,
       "blorp: no display: ",
       "; is DISPLAY or WAYLAND_DISPLAY set?\n"},
      {{"DISPLAY of no server",
        nullptr,
        Output::kPipe,
        0,
        0,
        false,
        {},
        {"DISPLAY=:" + std::to_string(free)}},
       dos,
       "blorp: no display: ",
       "; is DISPLAY or WAYLAND_DISPLAY set?\n"},
      {{"no such audio driver", "no-such-driver", Output::kPipe, SIGTERM, 2.0},
       "",
       "blorp: no sound: ",
       "; the game plays silent\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.what);
    fixtures::TempDir folder;
    std::filesystem::copy_file(BLORP_DAT_PATH, folder.path() / "blorp.dat");
    Ended e = Start(c.run, folder.path());
    EXPECT_FALSE(e.timedOut);
    EXPECT_EQ(e.status, c.run.display ? 0 : 1);
    if (!c.out.empty()) {
      EXPECT_EQ(e.out, c.out);
    }
    std::string line = OneLine(e.err);
    EXPECT_EQ(line.rfind(c.starts, 0), 0u) << e.err;
    EXPECT_TRUE(line.ends_with(c.ends)) << e.err;
    EXPECT_GT(line.size(), std::string(c.starts).size() + std::string(c.ends).size()) << e.err;
  }
}

// Every refusal of the command line or of a file it names: one line naming it, exit code 2,
// nothing on standard output.
TEST(ProcessFaults, WhatTheCommandLineNamesIsRefusedWithExitCode2) {
  ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
  fixtures::TempDir folder;
  const std::string f = folder.path().string();
  std::filesystem::copy_file(BLORP_DAT_PATH, folder.path() / "blorp.dat");
  std::filesystem::create_directories(folder.path() / "empty");
  std::filesystem::create_directories(folder.path() / "frames");
  std::ofstream(folder.path() / "frames" / "frame00001.png") << "x";
  std::ofstream(folder.path() / "frames" / "frames.txt") << "frame00001.png 0.000000\n";
  std::filesystem::create_directories(folder.path() / "pictures");
  std::ofstream(folder.path() / "pictures" / "frame00001.png") << "x";
  std::ofstream(folder.path() / "taken.demo") << "x";
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.demo");
  ASSERT_EQ(mkfifo((folder.path() / "fifo.demo").c_str(), 0600), 0);
  std::filesystem::create_directories(folder.path() / "folder.demo");
  const std::string demo = std::string(BLORP_DEMOS_DIR) + "/idle.demo";
  // Huge files, made sparse: one that is no demo, and a demo's header with more after it
  // than a demo can hold.
  const std::string zeros = f + "/zeros.demo", huge = f + "/huge.demo";
  std::filesystem::copy_file(demo, huge);
  for (const std::string& path : {zeros, huge}) {
    std::ofstream(path, std::ios::app).flush();
    ASSERT_EQ(truncate(path.c_str(), off_t(3ull << 30)), 0);
  }
  struct Case {
    ProcessRun run;
    std::string says;  // in the line
  };
  auto run = [](const char* what, std::vector<std::string> args,
                std::vector<std::string> env = {}) {
    return ProcessRun{what, "dummy", Output::kPipe, 0, 0, true, std::move(args), std::move(env)};
  };
  const Case cases[] = {
      {run("--data missing", {"--data", f + "/gone.dat"}),
       "--data " + f + "/gone.dat: no such file or folder"},
      {run("--data /dev/zero", {"--data", "/dev/zero"}), "--data /dev/zero: not a regular file"},
      {run("--data a folder without it", {"--data", f + "/empty"}),
       "--data " + f + "/empty: a folder with no blorp.dat in it"},
      {run("$BLORP_DATA missing", {}, {"BLORP_DATA=" + f + "/gone"}),
       "$BLORP_DATA " + f + "/gone: no such file or folder"},
      {run("--record onto a file", {"--record", f + "/taken.demo"}), f + "/taken.demo"},
      {run("--frames-out into frames",
           {"--play", demo, "--headless", "--frames-out", f + "/frames"}),
       f + "/frames"},
      {run("--frames-out into frames without their list",
           {"--play", demo, "--headless", "--frames-out", f + "/pictures"}),
       f + "/pictures holds frames already"},
      {run("--record onto a dangling link", {"--record", f + "/dangling.demo"}),
       f + "/dangling.demo: is a symbolic link"},
      {run("--record onto a FIFO", {"--record", f + "/fifo.demo"}),
       f + "/fifo.demo: is not a regular file"},
      {run("--record onto a folder", {"--record", f + "/folder.demo"}),
       f + "/folder.demo: is a folder"},
      {run("--play of a huge file", {"--play", zeros, "--headless"}), zeros + ": not a blorp demo"},
      {run("--play of a huge demo", {"--play", huge, "--headless"}),
       huge + ": too big to be a demo (3221225472 bytes; a demo holds at most 67108864)"},
      {run("a bad option", {"--bogus"}), "unrecognized option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.what);
    Ended e = Start(c.run, folder.path());
    EXPECT_FALSE(e.timedOut);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_EQ(e.out, "");
    std::string first = e.err.substr(0, e.err.find('\n') + 1);
    EXPECT_EQ(first.rfind("blorp: ", 0), 0u) << e.err;
    EXPECT_NE(first.find(c.says), std::string::npos) << e.err;
    // A bad option adds the hint; any other refusal is its one line.
    if (c.run.args.empty() || c.run.args[0] != "--bogus") {
      EXPECT_EQ(e.err, first);
    }
  }
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "taken.demo"), 1u) << "written over";
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "dangling.demo"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere")) << "made through the link";
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "folder.demo"));
}

// A replay that ends before its first frame (a demo cut after its header) leaves nothing in
// the frames folder, so the next run into it goes ahead; and its frames are named from
// frame00001.png.
TEST(ProcessFaults, AReplayWithNoFrameLeavesNoFrameListBehind) {
  ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
  fixtures::TempDir folder;
  std::filesystem::copy_file(BLORP_DAT_PATH, folder.path() / "blorp.dat");
  const std::string demo = std::string(BLORP_DEMOS_DIR) + "/idle.demo";
  std::ifstream in(demo, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 11u);
  const std::string headerOnly = (folder.path() / "header.demo").string();
  std::ofstream(headerOnly, std::ios::binary) << bytes.substr(0, 37 + uint8_t(bytes[10]));
  const std::string frames = (folder.path() / "frames").string();
  auto replay = [&](const char* what, const std::string& path) {
    return ProcessRun{what,
                      "dummy",
                      Output::kPipe,
                      0,
                      0,
                      true,
                      {"--play", path, "--headless", "--frames-out", frames}};
  };
  ProcessRun empty = replay("no frame", headerOnly);
  Ended ended = Start(empty, folder.path());
  EXPECT_FALSE(ended.timedOut);
  EXPECT_NE(ended.out.find("demo ends at frame 0"), std::string::npos) << ended.out << ended.err;
  EXPECT_TRUE(std::filesystem::is_empty(frames)) << "left behind by a replay with no frame";
  ProcessRun whole = replay("whole", demo);
  Ended done = Start(whole, folder.path());
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "frames" / "frame00001.png"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "frames" / "frames.txt"));
}

// Held to less memory than a demo it reads takes, the program says so in one line and exits
// with code 1, never an abort; the limits swept go from too little to run at all to plenty.
TEST(ProcessFaults, OutOfMemoryIsOneLineAndExitCode1) {
  if (fixtures::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space";
  ASSERT_TRUE(std::filesystem::exists(BLORP_DAT_PATH)) << "built by the target blorp_dat";
  fixtures::TempDir folder;
  std::filesystem::copy_file(BLORP_DAT_PATH, folder.path() / "blorp.dat");
  // A demo's header, then 60 MB (sparse): under the limit, so it is read whole, and damaged.
  const std::string big = (folder.path() / "big.demo").string();
  std::filesystem::copy_file(std::string(BLORP_DEMOS_DIR) + "/idle.demo", big);
  ASSERT_EQ(truncate(big.c_str(), off_t(60) << 20), 0);
  ProcessRun run{"a big demo", "dummy", Output::kPipe, 0, 0, true, {"--play", big, "--headless"}};
  int outOfMemory = 0, refused = 0;
  for (rlim_t megabytes = 16; megabytes <= 1024; megabytes *= 2) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    rlimit old{}, limit{};
    getrlimit(RLIMIT_AS, &old);
    limit = {megabytes << 20, old.rlim_max};
    run.addressSpace = &limit;
    Ended e = Start(run, folder.path());
    EXPECT_FALSE(e.timedOut);
    EXPECT_FALSE(e.signalled) << "signal " << e.status << ": " << e.err;
    if (e.status == 127) continue;  // too little to load the program's libraries
    if (e.status == 1) {
      EXPECT_EQ(e.err, "blorp: out of memory; stopped\n");
      ++outOfMemory;
    } else {
      EXPECT_EQ(e.status, 2) << e.err;
      EXPECT_EQ(e.err, "blorp: " + big + ": demo damaged (bytes after its end mark)\n");
      ++refused;
    }
  }
  EXPECT_GT(outOfMemory, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
