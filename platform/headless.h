// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The headless host: virtual time, a scripted input timeline, a fixed time of day, and a record
// of everything shown, sounded and written. Every test runs the machine on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace platform {

// One presented frame: the shown page and the colour table at the time it was presented.
struct PresentedFrame {
  Cycles time = 0;                      // timer cycles since the run began
  std::array<uint8_t, 64000> pixels{};  // colour indices, row by row (empty when not kept)
  std::array<uint8_t, 768> dac{};       // 256 x (red, green, blue), 6 bits each
  uint64_t digest = 0;                  // FNV-1a 64 of pixels then dac, always set
};

// One tone: from the speaker's switch-on to its switch-off (or the end of the run).
struct SoundedTone {
  uint32_t divisor = 0;  // timer divisor, 1 to 65,536
  double hertz = 0;      // 1,193,182 / divisor
  Cycles start = 0;      // timer cycles since the run began
  Cycles length = 0;     // timer cycles
};

class HeadlessHost : public Host {
 public:
  struct Options {
    bool display = true;                   // whether DisplayAvailable() says yes
    uint32_t timeOfDay = 0x0C0000;         // BIOS ticks since midnight at the start (about 10:43)
    Cycles timeLimit = 3600ull * 1193182;  // a run still going then ends with exit code 124
    bool keepPixels = true;                // keep every frame's pixels, not only its digest
  };
  static constexpr int kTimedOut = 124;

  HeadlessHost();
  explicit HeadlessHost(Options options);
  ~HeadlessHost() override;

  // ---- The script: input delivered by the first Pump() at or after its time or frame ----
  // `frame` n: once n frames have been presented (frame 0: at the first Pump()).
  void KeyAt(Cycles time, uint8_t scanCode, uint8_t charCode);
  void KeyAtFrame(int frame, uint8_t scanCode, uint8_t charCode);
  void StickAt(Cycles time, bool connected, double x, double y, unsigned buttons);
  void StickAtFrame(int frame, bool connected, double x, double y, unsigned buttons);
  void QuitAt(Cycles time);
  void QuitAtFrame(int frame);
  // The axis value that makes JoyX read `count` (6 at the left, 70 centred, 134 at the right).
  static double AxisForCount(int count);

  // ---- Running ----
  // Powers the program on with this host (PowerOn) and runs `program` until it ends; returns
  // the exit code (0 when `program` returns).
  int Run(const std::function<void()>& program);

  // ---- The record ----
  const std::vector<PresentedFrame>& Frames() const { return frames_; }
  const std::vector<SoundedTone>& Tones() const { return tones_; }
  const std::string& Output() const { return output_; }
  int ExitCode() const { return exitCode_; }
  bool TimedOut() const { return timedOut_; }
  // Each SetDisplay call: (time, open).
  const std::vector<std::pair<Cycles, bool>>& DisplayChanges() const { return displayChanges_; }
  bool DisplayOpen() const { return displayOpen_; }

  // ---- Host ----
  bool DisplayAvailable() override;
  bool SetDisplay(bool open) override;
  void Present(const uint8_t* pixels, const uint8_t* dac) override;
  Cycles Now() override;
  void SleepUntil(Cycles until) override;
  void Pump() override;
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;
  void WriteOutput(const char* bytes, size_t count) override;
  [[noreturn]] void Exit(int code) override;

 private:
  struct Event {
    enum Kind { kKey, kStick, kQuit } kind;
    bool byFrame;
    Cycles time;
    int frame;
    uint8_t scanCode, charCode;
    bool connected;
    double x, y;
    unsigned buttons;
  };
  void Add(const Event& event);
  bool EventDue(const Event& event) const;

  Options options_;
  Cycles now_ = 0;
  std::vector<Event> script_;  // in the order added; each delivered once
  std::vector<bool> done_;     // delivered, by script index
  size_t firstPending_ = 0;    // every event before it is delivered
  bool speakerOn_ = false;     // the last tone is still sounding
  std::vector<PresentedFrame> frames_;
  std::vector<SoundedTone> tones_;
  std::string output_;
  int exitCode_ = 0;
  bool timedOut_ = false;
  bool displayOpen_ = false;
  std::vector<std::pair<Cycles, bool>> displayChanges_;
};

}  // namespace platform
