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
#include "frontend/system/files.h"
#include "frontend/system/paths.h"
#include "frontend/timing/clock.h"
#include "platform/machine.h"

namespace frontend {

// Passes each host call on to another host, or stands in for one, while keeping a running digest
// and, when asked, saving frames. Present is the centre: it forwards the picture, adds it to the
// digest, then hands it to WriteFrame, which takes the frame's number from the digest's count.
// WriteFramesTo therefore has to come before the first Present, since the list is opened only at
// frame 1. The first failure stays in `error` and ends the writing, while the digest and the game
// go on.
struct DemoTap::State {
  platform::Host* next = nullptr;
  DemoDigest digest;
  platform::Cycles clock = 0;  // without `next`: moved by waits only
  std::function<int(int)> onExit;
  // Frames to files.
  std::string folder;
  int width = 5;          // digits in a frame's number
  FILE* index = nullptr;  // frames.txt, made with the first frame
  platform::Cycles firstFrame = 0;
  std::string error;
  bool writing = false;

  void WriteFrame(const uint8_t* pixels, const uint8_t* dac, platform::Cycles now) {
    if (digest.frames == 1) {
      firstFrame = now;
      // Made only now, so a replay that ends before its first frame leaves nothing behind.
      std::string path = folder + system::kPathSeparator + kFrameList;
      int fd = system::CreateNewFile(path, 0644);
      if (fd >= 0) index = fdopen(fd, "wb");
      if (!index) {
        // The reason is taken before close, which may itself change errno.
        error = path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return;
      }
    }
    if (!index) return;
    std::vector<uint8_t> bytes = EncodeScreenshot(pixels, dac);
    std::string name = FrameName(digest.frames, width);
    error = WriteNewFile(folder + system::kPathSeparator + name, bytes);
    if (!error.empty()) return;
    double seconds = double(now - firstFrame) / double(platform::kTimerHz);
    // Flushed line by line, so the list keeps up with the pictures and a full disk shows at the
    // frame that met it.
    if (std::fprintf(index, "%s %.6f\n", name.c_str(), seconds) < 0 || std::fflush(index) != 0)
      error = folder + system::kPathSeparator + kFrameList + ": " + std::strerror(errno);
  }
};

namespace {
constexpr int kMinFrameDigits = 5;
}  // namespace

std::string FrameName(uint64_t frame, int width) {
  char name[48];
  // The width is a minimum: 7 at width 5 gives frame00007.png, 123456 gives frame123456.png uncut.
  std::snprintf(name, sizeof name, "frame%0*llu.png", width,
                static_cast<unsigned long long>(frame));
  return name;
}

int FrameNameWidth(uint64_t frames) {
  int digits = 1;
  // 123456 is divided five times before it drops below 10, giving 6 digits; 99999 gives 5, and 0
  // gives 1, which the minimum raises to 5.
  for (uint64_t n = frames; n >= 10; n /= 10) ++digits;
  return std::max(kMinFrameDigits, digits);
}

// An earlier run may have numbered its frames with another width, so frame 1 is looked for at
// every width from 5 to 20, the most digits a uint64_t can have.
std::string FramesFolderRefusal(const std::string& folder) {
  std::string error = MakeFolders(folder);
  if (!error.empty()) return error;
  // Found at the first frame, frames of another run would stop this one after it began.
  for (int width = kMinFrameDigits; width <= 20; ++width)
    if (system::StatusOf(folder + system::kPathSeparator + FrameName(1, width), false))
      return folder + " holds frames already: frames go to a new folder";
  std::string list = folder + system::kPathSeparator + kFrameList;
  if (system::StatusOf(list, false)) return list + " is there already: frames go to a new folder";
  // Only ENOENT shows that the list is absent; any other failure to look is a refusal too.
  if (errno != ENOENT) return list + ": " + std::strerror(errno);
  return {};
}

// `next` is borrowed, not owned: it has to outlive the calls made on the tap.
DemoTap::DemoTap(platform::Host* next) : state_(std::make_unique<State>()) { state_->next = next; }

DemoTap::~DemoTap() {
  if (state_->index) std::fclose(state_->index);
}

std::string DemoTap::WriteFramesTo(const std::string& folder, uint64_t frames) {
  State& s = *state_;
  std::string error = FramesFolderRefusal(folder);
  if (!error.empty()) return error;
  s.folder = folder;
  // `frames` sets only the width; frames beyond it are still written, but their longer names may
  // no longer sort in order.
  s.width = FrameNameWidth(frames);
  s.writing = true;
  return {};
}

const std::string& DemoTap::FrameError() const { return state_->error; }
const DemoDigest& DemoTap::Digest() const { return state_->digest; }
void DemoTap::OnExit(std::function<int(int)> callback) { state_->onExit = std::move(callback); }

bool DemoTap::DisplayAvailable() { return state_->next ? state_->next->DisplayAvailable() : true; }

bool DemoTap::SetDisplay(bool open) { return state_->next ? state_->next->SetDisplay(open) : true; }

void DemoTap::Present(const uint8_t* pixels, const uint8_t* dac) {
  State& s = *state_;
  if (s.next) s.next->Present(pixels, dac);
  s.digest.Frame(pixels, dac);
  if (s.writing && s.error.empty()) s.WriteFrame(pixels, dac, Now());
}

platform::Cycles DemoTap::Now() { return state_->next ? state_->next->Now() : state_->clock; }

void DemoTap::SleepUntil(platform::Cycles until) {
  if (state_->next) return state_->next->SleepUntil(until);
  // Time never runs backwards: at clock 500, a wait until 300 leaves it at 500.
  state_->clock = std::max(state_->clock, until);
}

void DemoTap::AwaitKeystroke(platform::Cycles until) {
  if (state_->next) return state_->next->AwaitKeystroke(until);
  // With no `next` no key can arrive, so the wait runs to its limit at once.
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
  // The callback runs first because `next` may not come back from Exit. The lines after it end the
  // process when there is no `next`, keeping the [[noreturn]] promise.
  if (state_->onExit) code = state_->onExit(code);
  if (state_->next) state_->next->Exit(code);
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace frontend
