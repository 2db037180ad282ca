// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demo hosts: a recorder that forwards every call to a real host and writes what the machine
// was answered, and a replay that answers from a demo, paced over a window or flat out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "platform/host.h"

namespace frontend {

// ---- What a game showed and sounded ----
// One FNV-1a 64 chain over every presented frame (its own digest, as the headless host
// computes it: pixels then colour table) and every speaker change (its divisor).
struct DemoDigest {
  uint64_t value = platform::kFnv1a64Basis;
  uint64_t frames = 0;  // presents
  uint64_t speakerChanges = 0;
  uint64_t lastFrame = 0;  // the last frame's own digest
  void Frame(const uint8_t* pixels, const uint8_t* dac);
  void Speaker(uint32_t divisor);
};

// ---- Recording ----
const char* ProgramVersion();  // "blorp" and the version this program was built as

struct RecordOptions {
  std::string program = ProgramVersion();  // goes in the header
  uint16_t checkEvery = 32;                // presents between state checks
  // Called once, at the first write that fails, with "PATH: reason"; the game goes on.
  std::function<void(const std::string& reason)> onWriteFailed;
};

// A host that forwards every call to `inner` and records the answers and every input
// delivered (through the machine's input journal, which it holds while it lives). Attach it
// as soon as it is made. At Exit it ends the demo, then forwards the exit.
class DemoRecorder final : public platform::Host {
 public:
  ~DemoRecorder() override;
  // Null with `error` set when `dataPath` cannot be read or `path` made (an existing file
  // is never replaced).
  static std::unique_ptr<DemoRecorder> Create(const std::string& path, platform::Host& inner,
                                              const std::string& dataPath, std::string* error,
                                              const RecordOptions& options = {});
  bool WriteFailed() const;     // the file stopped taking bytes (disk full, say)
  uint64_t FramesKept() const;  // the frames the demo written so far replays to

  bool DisplayAvailable() override;
  bool SetDisplay(bool open) override;
  void Present(const uint8_t* pixels, const uint8_t* dac) override;
  platform::Cycles Now() override;
  void SleepUntil(platform::Cycles until) override;
  void AwaitKeystroke(platform::Cycles until) override;  // recorded as a SleepUntil
  void Pump() override;
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;
  void WriteOutput(const char* bytes, size_t count) override;
  [[noreturn]] void Exit(int code) override;

 private:
  struct State;
  explicit DemoRecorder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// What standard error is told as a recording of `frames` frames ends, and the exit code: the
// game's `code` when the demo is whole; 1 when writing failed, with the frames it holds.
struct RecordingEnd {
  std::string text;  // one line
  int code = 0;
};
RecordingEnd EndOfRecording(const std::string& path, const DemoRecorder& recorder, uint64_t frames,
                            int code);

// ---- Replaying ----
enum class ReplayOutcome {
  kFinished,   // the game ended where the demo did
  kOutOfStep,  // the game asked what the demo did not hold
  kDemoEnded,  // the demo ran out first (it was cut short)
  kLeft,       // the player left
};

struct ReplayStats {
  ReplayOutcome outcome = ReplayOutcome::kFinished;
  std::string message;  // one line: what ended the replay
  int exitCode = 0;     // the game's, when it ended
  DemoDigest digest;
  std::vector<uint64_t> frameDigests;  // each frame's own digest, when asked for
  double gameSeconds = 0;              // machine time from the first clock read to the last
  double wallSeconds = 0;
  double speedUp = 0;     // game seconds per wall second
  std::string output;     // what the game wrote to standard output
  std::string scoreLine;  // its last line, without the line end
};

struct ReplayOptions {
  // Present, Speaker, WriteOutput and SetDisplay go on to it, and the replay keeps the
  // recorded pace on its clock; null: flat out, output kept in the stats.
  platform::Host* inner = nullptr;
  bool keepFrameDigests = false;
};

// A host that answers from `demo`, which must outlive it. The player's input from the inner
// host is held back; a quit request or Escape from it, or Leave(), ends the replay. A demo
// opened by force on another data file has its state checks skipped: the frames differ.
class DemoReplay final : public platform::Host {
 public:
  DemoReplay(const Demo& demo, const ReplayOptions& options);
  ~DemoReplay() override;
  // Ends the replay at the machine's next call; safe from another thread or a signal handler.
  void Leave();
  // Attaches this host, runs `program` (the game, with its own resets) until it ends, goes
  // out of step, the demo runs out or the player leaves; then leaves the machine on no host.
  ReplayStats Run(const std::function<void()>& program);

  bool DisplayAvailable() override;
  bool SetDisplay(bool open) override;
  void Present(const uint8_t* pixels, const uint8_t* dac) override;
  platform::Cycles Now() override;
  void SleepUntil(platform::Cycles until) override;
  void Pump() override;
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;
  void WriteOutput(const char* bytes, size_t count) override;
  [[noreturn]] void Exit(int code) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Replays `demo` as fast as it goes, with nothing shown or sounded (for --timedemo).
ReplayStats ReplayHeadless(const Demo& demo, const std::function<void()>& program,
                           bool keepFrameDigests = false);

}  // namespace frontend
