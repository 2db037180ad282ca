// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The watching host: the digest as the replay computes it, and frames to numbered PNG files.
#include "frontend/demo/demo_tap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/config/files.h"
#include "frontend/picture/screenshot.h"
#include "frontend/timing/clock.h"
#include "platform/machine.h"

namespace frontend {

struct DemoTap::State {
  platform::Host* next = nullptr;
  DemoDigest digest;
  platform::Cycles clock = 0;  // without `next`: moved by waits only
  std::function<void(int)> onExit;
  // Frames to files.
  std::string folder;
  FILE* index = nullptr;
  platform::Cycles firstFrame = 0;
  std::string error;

  static std::string FrameName(uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05llu.png", static_cast<unsigned long long>(frame));
    return name;
  }

  void WriteFrame(const uint8_t* pixels, const uint8_t* dac, platform::Cycles now) {
    if (digest.frames == 1) firstFrame = now;
    std::vector<uint8_t> bytes = EncodeScreenshot(pixels, dac);
    std::string name = FrameName(digest.frames);
    error = WriteNewFile(folder + "/" + name, bytes);
    if (!error.empty()) return;
    double seconds = double(now - firstFrame) / double(platform::kTimerHz);
    if (std::fprintf(index, "%s %.6f\n", name.c_str(), seconds) < 0 || std::fflush(index) != 0)
      error = folder + "/frames.txt: " + std::strerror(errno);
  }
};

DemoTap::DemoTap(platform::Host* next) : state_(std::make_unique<State>()) { state_->next = next; }

DemoTap::~DemoTap() {
  if (state_->index) std::fclose(state_->index);
}

std::string DemoTap::WriteFramesTo(const std::string& folder) {
  State& s = *state_;
  std::string error = MakeFolders(folder);
  if (!error.empty()) return error;
  s.folder = folder;
  // Found at the first frame, frames of another run would stop this one after it began.
  struct stat st;
  if (lstat((folder + "/" + State::FrameName(1)).c_str(), &st) == 0)
    return folder + " holds frames already: frames go to a new folder";
  std::string path = folder + "/frames.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) return path + " is there already: frames go to a new folder";
  if (fd < 0) return path + ": " + std::strerror(errno);
  s.index = fdopen(fd, "w");
  if (!s.index) {
    close(fd);
    return path + ": " + std::strerror(errno);
  }
  return {};
}

const std::string& DemoTap::FrameError() const { return state_->error; }
const DemoDigest& DemoTap::Digest() const { return state_->digest; }
void DemoTap::OnExit(std::function<void(int)> callback) { state_->onExit = std::move(callback); }

bool DemoTap::DisplayAvailable() { return state_->next ? state_->next->DisplayAvailable() : true; }

bool DemoTap::SetDisplay(bool open) { return state_->next ? state_->next->SetDisplay(open) : true; }

void DemoTap::Present(const uint8_t* pixels, const uint8_t* dac) {
  State& s = *state_;
  if (s.next) s.next->Present(pixels, dac);
  s.digest.Frame(pixels, dac);
  if (s.index && s.error.empty()) s.WriteFrame(pixels, dac, Now());
}

platform::Cycles DemoTap::Now() { return state_->next ? state_->next->Now() : state_->clock; }

void DemoTap::SleepUntil(platform::Cycles until) {
  if (state_->next) return state_->next->SleepUntil(until);
  state_->clock = std::max(state_->clock, until);
}

void DemoTap::AwaitKeystroke(platform::Cycles until) {
  if (state_->next) return state_->next->AwaitKeystroke(until);
  SleepUntil(until);
}

void DemoTap::Pump() {
  if (state_->next) state_->next->Pump();
}

void DemoTap::Speaker(uint32_t divisor) {
  if (state_->next) state_->next->Speaker(divisor);
  state_->digest.Speaker(divisor);
}

uint32_t DemoTap::TimeOfDay() {
  return state_->next ? state_->next->TimeOfDay() : LocalTimeOfDayTicks();
}

void DemoTap::WriteOutput(const char* bytes, size_t count) {
  if (state_->next) state_->next->WriteOutput(bytes, count);
}

void DemoTap::Exit(int code) {
  if (state_->onExit) state_->onExit(code);
  if (state_->next) state_->next->Exit(code);
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace frontend
