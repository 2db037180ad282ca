// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The play benchmark: the real game on the real window host, seen through a recording host
// that forwards every call and notes when frames are presented and tones start. It plays
// idle for a while, then fires every frame, then, when asked, fires single shots each after a
// long silence, then leaves the way a closed window does, and writes what it measured as one
// JSON object, every speaker change included.
//
// Usage: blorp_play_bench REPORT.json [idle-frames [fire-seconds [single-shots [silence-seconds]]]]
// Run it in a folder holding blorp.dat, with a display (bench/run starts Xvfb for it).
// BLORP_LAUNCH_NS, when set, is the CLOCK_REALTIME nanosecond at which the launcher exec'd us.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/checksums.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"
#include "tests/support/scan_codes.h"

namespace {

int64_t Clock(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t Monotonic() { return Clock(CLOCK_MONOTONIC); }

// Processor time of the whole process (every thread), nanoseconds.
int64_t ProcessorTime() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& tv) {
    return int64_t(tv.tv_sec) * 1000000000 + int64_t(tv.tv_usec) * 1000;
  };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Peak resident memory from /proc, kilobytes.
long PeakResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kb;
}

struct Frame {
  int64_t called;    // when the machine asked for the present
  int64_t returned;  // when the host gave control back: the frame is on its way to the screen
  bool beam;         // the beam column stands on the shown page
  bool play;         // the page shows anything at all (the first such is the first frame)
  uint64_t top;      // a hash of rows 0 to 35, where the targets and the hit marker stand
};

struct Tone {
  int64_t time;
  uint32_t divisor;
};

enum class Phase { kStart, kIdle, kFire, kSingle, kLeave };

struct Singles {
  int shots = 0;         // after firing every frame, this many shots ...
  double silence = 2.0;  // ... each once the speaker has been off this many seconds
};

// Forwards everything to the window host and notes the times.
class Recorder : public platform::Host {
 public:
  Recorder(platform::Host& inner, std::string report, int idleFrames, double fireSeconds,
           Singles singles, int64_t started, int64_t launchToMain)
      : inner_(inner),
        report_(std::move(report)),
        idleFrames_(idleFrames),
        fireSeconds_(fireSeconds),
        singles_(singles),
        started_(started),
        launchToMain_(launchToMain),
        hostReady_(Monotonic()) {}

  bool DisplayAvailable() override { return inner_.DisplayAvailable(); }

  bool SetDisplay(bool open) override {
    if (!open || displayOpened_ != 0) return inner_.SetDisplay(open);
    displayOpened_ = Monotonic();
    sleptBeforeDisplay_ = slept_;
    bool opened = inner_.SetDisplay(open);
    displayReady_ = Monotonic();
    return opened;
  }

  void Present(const uint8_t* pixels, const uint8_t* dac) override {
    int64_t called = Monotonic();
    inner_.Present(pixels, dac);
    int64_t returned = Monotonic();
    frames_.push_back({called, returned, HasBeam(pixels), HasAnything(pixels), TopRows(pixels)});
    Advance(frames_.back());
    armed_ = true;
  }

  platform::Cycles Now() override { return inner_.Now(); }

  void SleepUntil(platform::Cycles until) override {
    int64_t from = Monotonic();
    inner_.SleepUntil(until);
    slept_ += Monotonic() - from;
    // How late the host woke, in the idle phase, where nothing else wakes it early.
    platform::Cycles now = inner_.Now();
    if (phase_ == Phase::kIdle && now >= until)
      late_.push_back(double(now - until) * 1e3 / double(platform::kTimerHz));
  }

  void AwaitKeystroke(platform::Cycles until) override {
    int64_t from = Monotonic();
    inner_.AwaitKeystroke(until);
    slept_ += Monotonic() - from;
  }

  void Pump() override {
    inner_.Pump();
    // Firing: one Up arrow after every present, so that every frame finds one; more would
    // refill the buffer while the game empties it.
    if ((phase_ == Phase::kFire && armed_) || singleDue_) {
      armed_ = false;
      singleWaiting_ = singleDue_;
      singleDue_ = false;
      platform::PushKeystroke(fixtures::kUp.scan, fixtures::kUp.chr);
    }
    if (phase_ == Phase::kLeave && !quitAsked_) {
      quitAsked_ = true;
      platform::RequestQuit();
    }
  }

  void Speaker(uint32_t divisor) override {
    tones_.push_back({Monotonic(), divisor});
    if (divisor != 0) singleWaiting_ = false;
    inner_.Speaker(divisor);
  }

  uint32_t TimeOfDay() override { return inner_.TimeOfDay(); }
  void WriteOutput(const char* bytes, size_t count) override { inner_.WriteOutput(bytes, count); }

  [[noreturn]] void Exit(int code) override {
    if (phase_ != Phase::kLeave) Mark(Phase::kLeave);
    Write(code);
    inner_.Exit(code);
    std::exit(code);  // the window host's Exit does not return; this only tells the compiler
  }

 private:
  // The cannon never moves, so the beam stands in column 138 + 17, rows 0 to 152; rows 40 to
  // 150 are below every target and so show the beam uncovered.
  static bool HasBeam(const uint8_t* pixels) {
    for (int y = 40; y <= 150; ++y)
      if (pixels[y * 320 + 155] != 4) return false;
    return true;
  }
  static uint64_t TopRows(const uint8_t* pixels) { return platform::Fnv1a64(pixels, 36 * 320); }
  static bool HasAnything(const uint8_t* pixels) {
    for (int i = 0; i < 64000; ++i)
      if (pixels[i] != 0) return true;
    return false;
  }

  struct Mark_ {
    size_t frame;
    int64_t time, processor;
  };
  void Mark(Phase next) {
    phase_ = next;
    marks_.push_back({frames_.size(), Monotonic(), ProcessorTime()});
  }

  void Advance(const Frame& frame) {
    switch (phase_) {
      case Phase::kStart:
        if (frame.play) {
          firstFrame_ = frame.returned;
          Mark(Phase::kIdle);
        }
        break;
      case Phase::kIdle:
        if (int(frames_.size() - marks_.back().frame) >= idleFrames_) Mark(Phase::kFire);
        break;
      case Phase::kFire:
        if (double(frame.returned - marks_.back().time) >= fireSeconds_ * 1e9)
          Mark(singles_.shots > 0 ? Phase::kSingle : Phase::kLeave);
        break;
      case Phase::kSingle:
        // Firing leaves keys in the buffer when hits hold the frames back; they are shot first,
        // so the silence is counted from the speaker's last change, not from the last key.
        if (!singleDue_ && !singleWaiting_ && !tones_.empty() &&
            double(frame.returned - tones_.back().time) >= singles_.silence * 1e9) {
          if (singlesFired_ == singles_.shots) {
            Mark(Phase::kLeave);
          } else {
            ++singlesFired_;
            singleDue_ = true;
          }
        }
        break;
      case Phase::kLeave:
        break;
    }
  }

  void Write(int code) const;

  platform::Host& inner_;
  std::string report_;
  int idleFrames_;
  double fireSeconds_;
  Singles singles_;
  int singlesFired_ = 0;
  bool singleDue_ = false;      // a single shot is to be keyed at the next pump ...
  bool singleWaiting_ = false;  // ... and has been, and its tone has not begun
  Phase phase_ = Phase::kStart;
  bool quitAsked_ = false;
  bool armed_ = false;
  int64_t started_, launchToMain_, hostReady_;
  int64_t displayOpened_ = 0, displayReady_ = 0, firstFrame_ = 0;
  std::vector<double> late_;  // milliseconds
  int64_t slept_ = 0, sleptBeforeDisplay_ = 0;
  std::vector<Frame> frames_;
  std::vector<Tone> tones_;  // every speaker change, 0 for off
  std::vector<Mark_> marks_;
};

double Ms(int64_t ns) { return double(ns) / 1e6; }

struct Stats {
  size_t count = 0;
  double mean = 0, median = 0, p99 = 0, min = 0, max = 0;
};
Stats Summarise(std::vector<double> v) {
  Stats s;
  s.count = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / double(v.size());
  s.median = v[v.size() / 2];
  // Nearest rank.
  size_t rank = size_t((99 * v.size() + 99) / 100);
  s.p99 = v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
  s.min = v.front();
  s.max = v.back();
  return s;
}
void Put(FILE* f, const char* name, const Stats& s) {
  std::fprintf(f,
               "  \"%s\": {\"count\": %zu, \"mean\": %.4f, \"median\": %.4f, \"p99\": %.4f, "
               "\"min\": %.4f, \"max\": %.4f},\n",
               name, s.count, s.mean, s.median, s.p99, s.min, s.max);
}

void Recorder::Write(int code) const {
  FILE* f = std::fopen(report_.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "{\n  \"exit_code\": %d,\n  \"frames\": %zu,\n", code, frames_.size());

  // Start: from exec (or main) to the first frame shown, and the part of it that the speed
  // measurement spent waiting for the clock.
  std::fprintf(f, "  \"launch_to_main_ms\": %.3f,\n", launchToMain_ < 0 ? -1.0 : Ms(launchToMain_));
  std::fprintf(f, "  \"main_to_first_frame_ms\": %.3f,\n",
               firstFrame_ ? Ms(firstFrame_ - started_) : -1.0);
  std::fprintf(f, "  \"main_to_host_ready_ms\": %.3f,\n", Ms(hostReady_ - started_));
  std::fprintf(f, "  \"main_to_display_open_ms\": %.3f,\n",
               displayOpened_ ? Ms(displayOpened_ - started_) : -1.0);
  std::fprintf(f, "  \"window_open_ms\": %.3f,\n",
               displayReady_ ? Ms(displayReady_ - displayOpened_) : -1.0);
  std::fprintf(f, "  \"speed_measurement_ms\": %.3f,\n", Ms(sleptBeforeDisplay_));

  // Phases: [idle start, fire start, leave].
  auto phaseFrames = [&](size_t phase, size_t& first, size_t& last) {
    first = phase < marks_.size() ? marks_[phase].frame : frames_.size();
    last = phase + 1 < marks_.size() ? marks_[phase + 1].frame : frames_.size();
  };
  auto cpu = [&](size_t phase) {
    if (phase + 1 >= marks_.size()) return -1.0;
    return 100.0 * double(marks_[phase + 1].processor - marks_[phase].processor) /
           double(marks_[phase + 1].time - marks_[phase].time);
  };
  auto seconds = [&](size_t phase) {
    return phase + 1 < marks_.size() ? double(marks_[phase + 1].time - marks_[phase].time) / 1e9
                                     : 0.0;
  };

  // Idle frames: the period from one present to the next, frames in the idle phase only.
  size_t first, last;
  phaseFrames(0, first, last);
  std::vector<double> idle;
  for (size_t i = first; i + 1 < last; ++i)
    idle.push_back(Ms(frames_[i + 1].called - frames_[i].called));
  Put(f, "idle_period_ms", Summarise(idle));
  Put(f, "idle_wake_late_ms", Summarise(late_));
  std::vector<double> idleCall;
  for (size_t i = first; i < last; ++i)
    idleCall.push_back(Ms(frames_[i].returned - frames_[i].called));
  Put(f, "idle_present_call_ms", Summarise(idleCall));
  std::fprintf(f, "  \"idle_seconds\": %.3f,\n  \"idle_cpu_percent\": %.4f,\n", seconds(0), cpu(0));

  // Firing: how long each beam stays up (its present to the next), and for the shots that
  // hit, how long the hit marker stays up in all.
  phaseFrames(1, first, last);
  std::vector<double> beam, beamHit, marker;
  std::vector<std::pair<int64_t, bool>> beamAt;  // each beam's present, and whether it hit
  size_t shots = 0, hits = 0;
  const uint32_t kFirstFallingTone = uint32_t((1193182 + 2800) / 5600);
  auto toneBetween = [&](int64_t from, int64_t to) {
    for (const Tone& t : tones_)
      if (t.divisor == kFirstFallingTone && t.time > from && t.time < to) return true;
    return false;
  };
  for (size_t i = first; i < last && i + 2 < frames_.size(); ++i) {
    if (!frames_[i].beam) continue;
    ++shots;
    double up = Ms(frames_[i + 1].returned - frames_[i].returned);
    beam.push_back(up);
    // On a hit the falling tones follow the present that erased the beam.
    bool hit = toneBetween(frames_[i + 1].called, frames_[i + 2].called);
    beamAt.push_back({frames_[i].called, hit});
    if (!hit) continue;
    ++hits;
    beamHit.push_back(up);
    // The marker is gone with the first present whose target rows differ from those of the
    // present that erased the beam.
    for (size_t j = i + 2; j < frames_.size(); ++j)
      if (frames_[j].top != frames_[i + 1].top) {
        marker.push_back(Ms(frames_[j].returned - frames_[i].returned));
        break;
      }
  }
  std::fprintf(f, "  \"shots\": %zu,\n  \"hits\": %zu,\n", shots, hits);
  std::fprintf(f, "  \"fire_from_ns\": %lld,\n  \"fire_to_ns\": %lld,\n",
               static_cast<long long>(marks_.size() > 1 ? marks_[1].time : 0),
               static_cast<long long>(marks_.size() > 2 ? marks_[2].time : 0));
  std::fprintf(f, "  \"single_shots\": %d,\n  \"speaker_changes_ns\": [", singlesFired_);
  for (size_t i = 0; i < tones_.size(); ++i)
    std::fprintf(f, "%s[%lld, %u]", i ? ", " : "", static_cast<long long>(tones_[i].time),
                 tones_[i].divisor);
  std::fprintf(f, "],\n");
  std::fprintf(f, "  \"beam_presents_ns\": [");
  for (size_t i = 0; i < beamAt.size(); ++i)
    std::fprintf(f, "%s[%lld, %d]", i ? ", " : "", static_cast<long long>(beamAt[i].first),
                 beamAt[i].second ? 1 : 0);
  std::fprintf(f, "],\n");
  Put(f, "beam_on_screen_ms", Summarise(beam));
  Put(f, "hit_beam_on_screen_ms", Summarise(beamHit));
  Put(f, "hit_marker_on_screen_ms", Summarise(marker));
  std::fprintf(f, "  \"fire_seconds\": %.3f,\n  \"fire_cpu_percent\": %.4f,\n", seconds(1), cpu(1));

  // Every present, how long it stayed before the next one.
  std::vector<double> all;
  for (size_t i = 0; i + 1 < frames_.size(); ++i)
    all.push_back(Ms(frames_[i + 1].returned - frames_[i].returned));
  Put(f, "any_frame_on_screen_ms", Summarise(all));
  std::vector<double> blocked;
  for (const Frame& fr : frames_) blocked.push_back(Ms(fr.returned - fr.called));
  Put(f, "present_call_ms", Summarise(blocked));

  std::fprintf(f, "  \"peak_resident_kb\": %ld\n}\n", PeakResidentKb());
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  int64_t started = Monotonic();
  const char* launch = std::getenv("BLORP_LAUNCH_NS");
  int64_t launchToMain = launch ? Clock(CLOCK_REALTIME) - std::strtoll(launch, nullptr, 10) : -1;
  std::string report = argc > 1 ? argv[1] : "play.json";
  int idleFrames = argc > 2 ? std::atoi(argv[2]) : 60;
  double fireSeconds = argc > 3 ? std::atof(argv[3]) : 30.0;
  Singles singles;
  if (argc > 4) singles.shots = std::max(0, std::atoi(argv[4]));
  if (argc > 5) singles.silence = std::max(0.0, std::atof(argv[5]));
  static sdlhost::SdlHost window;
  Recorder recorder(window, report, idleFrames, fireSeconds, singles, started, launchToMain);
  platform::PowerOn(&recorder);
  BlorpMain();
}
