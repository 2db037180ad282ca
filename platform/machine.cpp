// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The machine: its host, the power-on of the machine and of the layers above it, quit
// requests, the wait loop, and the composition of the shown page for presenting.
#include "platform/machine.h"

#include <array>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/internal.h"
#include "platform/random.h"
#include "platform/vga.h"

namespace {

// The host before any PowerOn: no display, a clock that moves only when slept on, and an exit
// that ends the process. It lets units run (and tests poke memory) without a host of their own.
class IdleHost final : public platform::Host {
 public:
  bool DisplayAvailable() override { return false; }
  bool SetDisplay(bool /*open*/) override { return false; }
  void Present(const uint8_t* /*pixels*/, const uint8_t* /*dac*/) override {}
  platform::Cycles Now() override { return now_; }
  void SleepUntil(platform::Cycles until) override {
    if (until > now_) now_ = until;
  }
  void Pump() override {}
  void Speaker(uint32_t /*divisor*/) override {}
  uint32_t TimeOfDay() override { return 0; }
  void WriteOutput(const char* /*bytes*/, size_t /*count*/) override {}
  [[noreturn]] void Exit(int code) override { std::exit(code); }

 private:
  platform::Cycles now_ = 0;
};

IdleHost idleHost;
platform::Host* host = &idleHost;

bool quitRequested = false;
bool inQuitHandler = false;
platform::QuitHandler quitHandler = nullptr;
platform::InputJournal* journal = nullptr;

std::array<uint8_t, kScreenWidth * kScreenHeight> composed;

// Filled during static initialisation, so a plain array that needs no construction of its own.
constexpr int kMaxLayerResets = 8;
platform::LayerReset layerResets[kMaxLayerResets] = {};
int layerResetCount = 0;

}  // namespace

namespace platform {

void PowerOn(Host* newHost) {
  host = newHost != nullptr ? newHost : &idleHost;
  internal::ResetQuit();
  internal::ResetVga();
  internal::ResetVideo();
  internal::ResetKeyboard();
  internal::ResetJoystick();
  internal::ResetDos();
  internal::ResetClock();
  SeedRandom(host->TimeOfDay());
  for (int i = 0; i < layerResetCount; ++i) layerResets[i]();
}

bool AddLayerReset(LayerReset reset) {
  if (reset == nullptr || layerResetCount == kMaxLayerResets) return false;
  layerResets[layerResetCount++] = reset;
  return true;
}

Host& CurrentHost() { return *host; }

void RequestQuit() {
  if (journal == nullptr || journal->Quit()) quitRequested = true;
}

InputJournal* SetInputJournal(InputJournal* newJournal) {
  InputJournal* old = journal;
  journal = newJournal;
  return old;
}

void SetQuitHandler(QuitHandler handler) { quitHandler = handler; }

void ComposeVisualPage(uint8_t* pixels) {
  const uint16_t start = VgaPageStart(internal::VisualPage());
  const uint8_t* planes[4] = {VgaPlane(0), VgaPlane(1), VgaPlane(2), VgaPlane(3)};
  for (int y = 0; y < kScreenHeight; ++y) {
    const size_t row = size_t(start) + size_t(y) * kRowBytes;
    uint8_t* out = pixels + y * kScreenWidth;
    for (int b = 0; b < kRowBytes; ++b)
      for (int p = 0; p < 4; ++p) out[4 * b + p] = planes[p][row + b];
  }
}

namespace internal {

InputJournal* Journal() { return journal; }

void ResetQuit() {
  quitRequested = false;
  inQuitHandler = false;
  quitHandler = nullptr;
}

void PresentAt(PresentMoment moment, int page) {
  if (!GraphicsMode()) return;  // text mode shows nothing of video memory
  switch (moment) {
    case PresentMoment::kPageCopied:
      if (page != VisualPage()) return;
      break;
    case PresentMoment::kWait:
      if (!VisualDirty()) return;
      break;
    case PresentMoment::kPageFlipped:
    case PresentMoment::kDissolveStep:
      break;
  }
  ComposeVisualPage(composed.data());
  ClearVisualDirty();
  host->Present(composed.data(), VgaDac());
}

void PumpHost() {
  host->Pump();
  if (!quitRequested || inQuitHandler) return;
  quitRequested = false;
  // The handler is expected to end the program; should it return (or unwind), later
  // requests are handled again.
  struct Guard {
    Guard() { inQuitHandler = true; }
    ~Guard() { inQuitHandler = false; }
  } guard;
  if (quitHandler != nullptr)
    quitHandler();
  else
    DosExit(0);
}

void WaitUntil(Cycles deadline) {
  for (;;) {
    PumpHost();
    PresentAt(PresentMoment::kWait);
    if (host->Now() >= deadline) return;
    host->SleepUntil(deadline);
  }
}

void Detach(Host* leaving) {
  if (host == leaving) host = &idleHost;
}

}  // namespace internal

}  // namespace platform
