// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demos from the command line: --record plays in the window and writes the demo, --play replays
// one in the window or headless (--headless, --timedemo), with frames to PNG and a digest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/config/options.h"
#include "frontend/demo/demo_host.h"
#include "platform/host.h"
#include "sdl/sdl_host.h"

namespace sdlhost {

// ---- The program's demo modes ----
// Runs what the demo options ask for; the exit code, or none when no demo option was given and
// the game runs as usual. With --record it does not return: the game ends the process.
// Where the report goes: standard output when the game's own lines are not printed (a
// headless replay), else standard error, so standard output is always one text.
// `config` is the window host's, as the settings and the command line made it; `dataPath` the
// data file the search found (the game opens it, and a demo is recorded on and checked against
// it), or blorp.dat itself when the search found none.
std::optional<int> RunDemoMode(const frontend::Options& options, const HostConfig& config,
                               const std::string& dataPath);

// ---- What a game came to ----
struct Score {
  int shots = 0;  // the status bar's counts when the game ended
  int hits = 0;
};
Score GameScore();  // the game's own counters, now
// "digest 0123456789abcdef\nshots 12 hits 3\n": what --digest prints, live and replayed alike.
std::string DigestText(uint64_t digest, const Score& score);

// ---- A host that watches ----
// Forwards every call to `next` and keeps the digest of what was presented and sounded, as the
// replay computes it; can also write every frame into a folder. With no `next` it is a host
// of its own, on a clock that moves only when waited on, so a replay over it runs flat out.
class DemoTap final : public platform::Host {
 public:
  explicit DemoTap(platform::Host* next);
  ~DemoTap() override;
  // Frames go to FOLDER/frame00001.png on, each line of FOLDER/frames.txt naming one and its
  // time in seconds of game time; the folder is made when missing, and no file in it is ever
  // written over. The reason it cannot, or empty.
  std::string WriteFramesTo(const std::string& folder);
  const std::string& FrameError() const;  // why a frame could not be written; empty if none
  const frontend::DemoDigest& Digest() const;
  // Called with the exit code just before Exit goes on to `next`.
  void OnExit(std::function<void(int code)> callback);

  bool DisplayAvailable() override;
  bool SetDisplay(bool open) override;
  void Present(const uint8_t* pixels, const uint8_t* dac) override;
  platform::Cycles Now() override;
  void SleepUntil(platform::Cycles until) override;
  void AwaitKeystroke(platform::Cycles until) override;
  void Pump() override;
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;
  void WriteOutput(const char* bytes, size_t count) override;
  [[noreturn]] void Exit(int code) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sdlhost
