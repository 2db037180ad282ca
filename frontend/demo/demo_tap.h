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

// ---- Frames to files ----
inline constexpr const char* kFrameList = "frames.txt";
// "frame00001.png": `frame` with `width` digits.
std::string FrameName(uint64_t frame, int width);
// The digits that number `frames` frames: at least five, so most demos have frame00001.png.
int FrameNameWidth(uint64_t frames);
// Makes `folder` when missing; why frames cannot go into it (it holds frames, or their list,
// already: none is ever written over), or empty.
std::string FramesFolderRefusal(const std::string& folder);

// ---- A host that watches ----
// Forwards every call to `next` and keeps the digest of what was presented and sounded, as the
// replay computes it; can also write every frame into a folder. With no `next` it is a host
// of its own, on a clock that moves only when waited on, so a replay over it runs flat out.
class DemoTap final : public platform::Host {
 public:
  explicit DemoTap(platform::Host* next);
  ~DemoTap() override;
  // Frames go to FOLDER/frame00001.png on, numbered wide enough for `frames` (at least five
  // digits) so that they sort by name, each line of FOLDER/frames.txt (made with the first
  // frame) naming one and its time in seconds of game time. The reason it cannot, or empty.
  std::string WriteFramesTo(const std::string& folder, uint64_t frames);
  const std::string& FrameError() const;  // why a frame could not be written; empty if none
  const DemoDigest& Digest() const;
  // Called with the exit code just before Exit goes on to `next`; what it gives back is the
  // exit code that goes on.
  void OnExit(std::function<int(int code)> callback);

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
