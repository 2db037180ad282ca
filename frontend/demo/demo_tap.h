// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A host that watches: every call goes on to the next host, and what was presented and sounded
// is kept as the replay's digest, with every frame to a PNG file when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/demo/demo_host.h"
#include "platform/host.h"

namespace frontend {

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
  const DemoDigest& Digest() const;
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

}  // namespace frontend
