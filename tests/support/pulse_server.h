// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A private PulseAudio server for a test: a per-user daemon in a folder of its own, with only a
// null sink ("test", 48 kHz) and the native protocol on its own socket; and parec recording
// what the sink mixes, from its monitor. The server's tools come from Debian's pulseaudio and
// pulseaudio-utils.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/data_files.h"
#include "tests/support/wait.h"

extern char** environ;

namespace fixtures {

class PulseServer {
 public:
  // True when both tools are on the PATH.
  static bool Installed() { return OnPath("pulseaudio") && OnPath("parec"); }

  // Starts the server and waits for it to answer.
  PulseServer() {
    const std::string top = dir_.path().string();
    mkdir((top + "/run").c_str(), 0700);
    mkdir((top + "/home").c_str(), 0700);
    address_ = "unix:" + top + "/native";
    // D-Bus is pointed nowhere, so it neither finds the machine's session bus nor starts one.
    env_ = {"HOME=" + top + "/home",
            "XDG_RUNTIME_DIR=" + top + "/run",
            "PULSE_RUNTIME_PATH=" + top + "/run/pulse",
            "PULSE_STATE_PATH=" + top + "/state",
            "PULSE_SERVER=" + address_,
            "PULSE_COOKIE=" + top + "/cookie",
            "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    server_ =
        Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
               "--load=module-null-sink sink_name=test rate=48000",
               "--load=module-native-protocol-unix socket=" + top + "/native auth-anonymous=1"},
              "/dev/null");
    ok_ = bool(WaitUntil(
        20s, "the sound server to answer",
        [&] {
          return Run({"pactl", "info"});
        },
        50ms));
  }
  ~PulseServer() {
    Thaw();  // a stopped server would keep its SIGTERM until it went on
    StopRecording();
    Stop(server_);
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Ok() const { return ok_; }
  void Kill() {  // the server gone, as if it crashed
    StopRecording();
    if (server_ > 0) kill(server_, SIGKILL);
    Stop(server_);
  }
  // The server stopped where it stands (SIGSTOP), answering nothing, and going on again; while
  // it is stopped, Streams() and the recording wait for it, so a test asks neither.
  void Freeze() {
    if (server_ > 0 && !frozen_) frozen_ = kill(server_, SIGSTOP) == 0;
  }
  void Thaw() {
    if (frozen_) kill(server_, SIGCONT);
    frozen_ = false;
  }
  const std::string& Address() const { return address_; }  // for PULSE_SERVER
  // The client's side of it for this process: PULSE_SERVER, and a cookie kept in its folder.
  void UseHere() const {
    setenv("PULSE_SERVER", address_.c_str(), 1);
    setenv("PULSE_COOKIE", (dir_.path() / "cookie").c_str(), 1);
  }

  // Streams playing on the server now; -1 when it cannot say.
  int Streams() const { return Count("sink-inputs"); }

  // ---- The sink's monitor: 48 kHz float mono, every sample the sink mixed ----
  bool StartRecording() {
    recording_ = (dir_.path() / "monitor.raw").string();
    auto started = std::chrono::steady_clock::now();
    recorder_ = Spawn({"parec", "--device=test.monitor", "--format=float32le", "--rate=48000",
                       "--channels=1", "--raw", "--latency-msec=5"},
                      recording_);
    // Recording once the server has the recording's stream.
    if (recorder_ <= 0 || !WaitUntil(
                              20s, "the recording's stream on the sound server",
                              [&] { return Count("source-outputs") > 0; }, 50ms))
      return false;
    // Woken by the recording, the null sink first mixes two seconds ahead at once, and a
    // stream opened before those have passed waits for them: ready once the recording, a
    // tenth of a second or more of it, is no further on than the time it has been running.
    return bool(WaitUntil(
        30s, "the sink to mix no further ahead than the clock",
        [&] {
          double ran =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          size_t samples = RecordedSamples();
          return samples >= 48000 / 10 && double(samples) <= (ran + 0.1) * 48000;
        },
        50ms));
  }
  // Once the last sound has been mixed: what was recorded.
  std::vector<float> StopRecording() {
    std::vector<float> s;
    if (recorder_ <= 0) return s;
    // Through the monitor: the recording goes on 200 ms past what the sink has mixed so far.
    size_t mixed = RecordedSamples();
    WaitUntil(20s, "the recording to go on 200 ms",
              [&] { return RecordedSamples() >= mixed + 48000 / 5; });
    Stop(recorder_);
    FILE* f = std::fopen(recording_.c_str(), "rb");
    if (!f) return s;
    float buffer[4096];
    for (size_t n; (n = std::fread(buffer, sizeof(float), 4096, f)) > 0;)
      s.insert(s.end(), buffer, buffer + n);
    std::fclose(f);
    return s;
  }

 private:
  static bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(at, end - at);
      if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
      at = end + 1;
    }
    return false;
  }

  // Samples recorded so far.
  size_t RecordedSamples() const {
    struct stat st {};
    return stat(recording_.c_str(), &st) == 0 ? size_t(st.st_size) / sizeof(float) : 0;
  }

  // How many of `what` (pactl's list names) the server has; -1 when it cannot say.
  int Count(const std::string& what) const {
    std::string listing = (dir_.path() / "listing").string();
    if (!Run({"pactl", "list", "short", what}, listing)) return -1;
    int lines = 0;
    FILE* f = std::fopen(listing.c_str(), "r");
    if (!f) return -1;
    for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
    std::fclose(f);
    return lines;
  }

  // Starts `argv` with the server's environment, its output into `output`; its pid or -1.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& output) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      bool ours = entry.rfind("DISPLAY=", 0) == 0;
      for (const std::string& mine : env_)
        ours = ours || entry.rfind(mine.substr(0, mine.find('=') + 1), 0) == 0;
      if (!ours) env.push_back(entry);
    }
    env.insert(env.end(), env_.begin(), env_.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Runs `argv` to its end; true when it succeeded.
  bool Run(const std::vector<std::string>& argv, const std::string& output = "/dev/null") const {
    pid_t pid = Spawn(argv, output);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  TempDir dir_;
  std::string address_;
  std::vector<std::string> env_;
  pid_t server_ = -1;
  pid_t recorder_ = -1;
  std::string recording_;
  bool ok_ = false;
  bool frozen_ = false;
};

}  // namespace fixtures
