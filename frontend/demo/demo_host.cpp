// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demo hosts. The machine's game is decided by what its host answers and delivers, so the
// recorder writes exactly that, in call order, and the replay answers from it in the same
// order; every call that has no record of its own is one the machine computes itself.
#include "frontend/demo/demo_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "frontend/timing/clock.h"
#include "platform/machine.h"

namespace frontend {

namespace {

using platform::Cycles;
using Kind = DemoRecord::Kind;

constexpr uint8_t kEscapeChar = 27;
// A paced replay looks at the player at least this often while it waits (10 ms, under a
// frame), and makes up at most this much lateness (50 ms) before it takes up the pace afresh.
constexpr Cycles kPaceSliceCycles = platform::kTimerHz / 100;
constexpr Cycles kCatchUpCycles = platform::kTimerHz / 20;

DemoRecord Input(Kind kind) {
  DemoRecord r;
  r.kind = kind;
  return r;
}

// How a clock read is written: against the last wait's `until` or the previous read,
// whichever leaves less to write. Most reads come just after a wait or just after another.
DemoRecord NowRecord(Cycles now, Cycles previous, const std::optional<Cycles>& wait) {
  DemoRecord r;
  r.kind = Kind::kNowAt;
  r.count = now;
  if (now >= previous) r.kind = Kind::kNowAfterRead, r.count = now - previous;
  if (wait && now >= *wait && now - *wait <= r.count)
    r.kind = Kind::kNowAfterWait, r.count = now - *wait;
  return r;
}

double Seconds(Cycles cycles) { return double(cycles) / double(platform::kTimerHz); }

// Thrown out of the machine's call to end a replay; only Run catches it.
struct ReplayEnd {};

}  // namespace

const char* ProgramVersion() { return "blorp " BLORP_VERSION; }

void DemoDigest::Frame(const uint8_t* pixels, const uint8_t* dac) {
  lastFrame = platform::Fnv1a64(dac, 768, platform::Fnv1a64(pixels, 64000));
  uint8_t bytes[9] = {'F'};
  for (int i = 0; i < 8; ++i) bytes[1 + i] = uint8_t(lastFrame >> (8 * i));
  value = platform::Fnv1a64(bytes, sizeof bytes, value);
  ++frames;
}

void DemoDigest::Speaker(uint32_t divisor) {
  uint8_t bytes[5] = {'S'};
  for (int i = 0; i < 4; ++i) bytes[1 + i] = uint8_t(divisor >> (8 * i));
  value = platform::Fnv1a64(bytes, sizeof bytes, value);
  ++speakerChanges;
}

// ---- Recording ----

struct DemoRecorder::State final : platform::InputJournal {
  explicit State(platform::Host& host) : inner(host) {}
  platform::Host& inner;
  DemoWriter writer;
  DemoHeader header;
  DemoDigest digest;
  bool pending = false;        // inputs written and not yet tied to a call
  Cycles previous = 0;         // the last clock read
  std::optional<Cycles> wait;  // the last wait's until, since that read
  platform::InputJournal* replaced = nullptr;

  bool Keystroke(uint8_t scanCode, uint8_t charCode) override {
    DemoRecord r = Input(Kind::kKey);
    r.scanCode = scanCode;
    r.charCode = charCode;
    return Note(r);
  }
  bool Stick(bool connected, double x, double y, unsigned buttons) override {
    DemoRecord r = Input(Kind::kStick);
    r.flag = connected;
    r.x = x;
    r.y = y;
    r.buttons = buttons;
    return Note(r);
  }
  bool Quit() override { return Note(Input(Kind::kQuit)); }

  bool Note(const DemoRecord& r) {
    writer.Add(r);
    pending = true;
    return true;
  }
  void Write(const DemoRecord& r) {
    writer.Add(r);
    pending = false;
  }
  // Input that came during (or just before) a call that has no record of its own.
  void Tie(DemoCall call) {
    if (!pending) return;
    DemoRecord r = Input(Kind::kDelivered);
    r.call = call;
    Write(r);
  }
  // A sleep until `until` ended: the next clock read is written against it. A keystroke wait
  // is one too, and the file has no call of its own for it.
  void Slept(Cycles until) {
    wait = until;
    Tie(DemoCall::kSleepUntil);
  }
};

DemoRecorder::DemoRecorder(std::unique_ptr<State> state) : state_(std::move(state)) {
  state_->replaced = platform::SetInputJournal(state_.get());
}

DemoRecorder::~DemoRecorder() {
  platform::SetInputJournal(state_->replaced);
  if (&platform::CurrentHost() == this) platform::PowerOn(nullptr);
}

std::unique_ptr<DemoRecorder> DemoRecorder::Create(const std::string& path, platform::Host& inner,
                                                   const std::string& dataPath, std::string* error,
                                                   const RecordOptions& options) {
  std::optional<DataIdentity> data = IdentifyDataFile(dataPath);
  if (!data) {
    if (error) *error = dataPath + ": cannot read the data file to record a demo on";
    return nullptr;
  }
  auto state = std::make_unique<State>(inner);
  state->header.program = options.program;
  state->header.data = *data;
  state->header.timeOfDay = inner.TimeOfDay();
  state->header.checkEvery = options.checkEvery;
  if (!state->writer.Open(path, state->header, error)) return nullptr;
  state->writer.OnFailure(options.onWriteFailed);
  return std::unique_ptr<DemoRecorder>(new DemoRecorder(std::move(state)));
}

bool DemoRecorder::WriteFailed() const { return state_->writer.Failed(); }
uint64_t DemoRecorder::FramesKept() const { return state_->writer.FramesKept(); }

RecordingEnd EndOfRecording(const std::string& path, const DemoRecorder& recorder, uint64_t frames,
                            int code) {
  if (!recorder.WriteFailed())
    return {"demo " + path + ": " + std::to_string(frames) + " frames\n", code};
  uint64_t kept = recorder.FramesKept();
  if (kept == 0)
    return {"blorp: " + path + ": writing failed; the demo holds none of the " +
                std::to_string(frames) + " frames\n",
            1};
  return {"blorp: " + path + ": writing stopped early; the demo holds " + std::to_string(kept) +
              " of the " + std::to_string(frames) + " frames\n",
          1};
}

bool DemoRecorder::DisplayAvailable() {
  DemoRecord r = Input(Kind::kDisplayAvailable);
  r.flag = state_->inner.DisplayAvailable();
  state_->Write(r);
  return r.flag;
}

bool DemoRecorder::SetDisplay(bool open) {
  DemoRecord r = Input(Kind::kSetDisplay);
  r.open = open;
  r.flag = state_->inner.SetDisplay(open);
  state_->Write(r);
  return r.flag;
}

void DemoRecorder::Present(const uint8_t* pixels, const uint8_t* dac) {
  State& s = *state_;
  s.inner.Present(pixels, dac);
  s.digest.Frame(pixels, dac);
  s.writer.NoteFrame();
  s.Tie(DemoCall::kPresent);
  if (s.header.checkEvery == 0 || s.digest.frames % s.header.checkEvery != 0) return;
  DemoRecord r = Input(Kind::kCheck);
  r.count = s.digest.frames;
  r.speakerChanges = s.digest.speakerChanges;
  r.digest = s.digest.value;
  s.Write(r);
  // A block ends at every check, so a game cut off by a crash or a kill loses only the
  // last few seconds.
  s.writer.EndBlock();
}

Cycles DemoRecorder::Now() {
  State& s = *state_;
  Cycles now = s.inner.Now();
  s.Write(NowRecord(now, s.previous, s.wait));
  s.previous = now;
  s.wait.reset();
  return now;
}

void DemoRecorder::SleepUntil(Cycles until) {
  state_->inner.SleepUntil(until);
  state_->Slept(until);
}

void DemoRecorder::AwaitKeystroke(Cycles until) {
  state_->inner.AwaitKeystroke(until);
  state_->Slept(until);
}

void DemoRecorder::Pump() {
  state_->inner.Pump();
  state_->Write(Input(Kind::kPumps));
}

void DemoRecorder::Speaker(uint32_t divisor) {
  state_->inner.Speaker(divisor);
  state_->digest.Speaker(divisor);
  state_->Tie(DemoCall::kSpeaker);
}

uint32_t DemoRecorder::TimeOfDay() {
  uint32_t ticks = state_->inner.TimeOfDay();
  DemoRecord r = Input(Kind::kTimeOfDay);
  r.signedValue = int64_t(ticks) - int64_t(state_->header.timeOfDay);
  state_->Write(r);
  return ticks;
}

void DemoRecorder::WriteOutput(const char* bytes, size_t count) {
  state_->inner.WriteOutput(bytes, count);
  state_->Tie(DemoCall::kWriteOutput);
}

void DemoRecorder::Exit(int code) {
  DemoRecord r = Input(Kind::kEnd);
  r.signedValue = code;
  state_->Write(r);
  state_->writer.Finish();
  state_->inner.Exit(code);
  std::abort();  // a host whose Exit came back has broken its promise
}

// ---- Replaying ----

// Holds the player's input back from the machine while the replay pumps its window host,
// and notes a request to leave.
struct LeaveGate final : platform::InputJournal {
  std::atomic<bool>* leaving = nullptr;
  bool Keystroke(uint8_t /*scanCode*/, uint8_t charCode) override {
    if (charCode == kEscapeChar) *leaving = true;
    return false;
  }
  bool Stick(bool, double, double, unsigned) override { return false; }
  bool Quit() override {
    *leaving = true;
    return false;
  }
};

struct DemoReplay::State {
  State(const Demo& d, const ReplayOptions& o) : demo(d), options(o), cursor(d) {}
  const Demo& demo;
  ReplayOptions options;
  DemoCursor cursor;
  std::vector<DemoRecord> inputs;   // read ahead of `ahead`, to deliver with it
  std::optional<DemoRecord> ahead;  // the next record that is not an input
  Cycles previous = 0;
  std::optional<Cycles> wait;
  bool clockStarted = false;
  Cycles firstRead = 0, lastRead = 0;
  // The pace's anchor: a read of the demo's clock and the inner host's clock it was kept at.
  Cycles paceDemo = 0, paceInner = 0;
  std::atomic<bool> leaving{false};
  ReplayStats stats;

  const DemoRecord* Ahead() {
    if (ahead) return &*ahead;
    DemoRecord r;
    while (cursor.Next(r)) {
      // On another data file, forced, the frames differ from the recorded ones by design: its
      // state checks are passed over, and the recorded input goes on to the end.
      if (r.kind == Kind::kCheck && demo.otherData) continue;
      if (!r.IsInput()) return &ahead.emplace(r);
      inputs.push_back(r);
    }
    return nullptr;
  }

  void Deliver() {
    for (const DemoRecord& r : inputs) {
      switch (r.kind) {
        case Kind::kKey:
          platform::PushKeystroke(r.scanCode, r.charCode);
          break;
        case Kind::kStick:
          platform::SetStick(r.flag, r.x, r.y, r.buttons);
          break;
        default:
          platform::RequestQuit();
          break;
      }
    }
    inputs.clear();
  }

  [[noreturn]] void End(ReplayOutcome outcome, const std::string& message) {
    stats.outcome = outcome;
    stats.message = message;
    throw ReplayEnd{};
  }
  std::string AtFrame() const { return " at frame " + std::to_string(stats.digest.frames); }
  [[noreturn]] void OutOfStep() { End(ReplayOutcome::kOutOfStep, "demo out of step" + AtFrame()); }

  // The next call record, which must be of `kind`; the inputs before it are delivered.
  DemoRecord Take(Kind kind) {
    const DemoRecord* r = Ahead();
    if (r == nullptr) End(ReplayOutcome::kDemoEnded, "demo ends" + AtFrame());
    if (r->kind != kind) OutOfStep();
    DemoRecord taken = *r;
    ahead.reset();
    Deliver();
    return taken;
  }

  // A call with no record of its own takes the inputs tied to it, if any.
  void Tie(DemoCall call) {
    const DemoRecord* r = Ahead();
    if (r != nullptr && r->kind == Kind::kDelivered && r->call == call) Take(Kind::kDelivered);
  }

  void CheckLeave() {
    if (leaving) End(ReplayOutcome::kLeft, "replay left" + AtFrame());
  }

  void PumpInner() {
    LeaveGate gate;
    gate.leaving = &leaving;
    platform::InputJournal* saved = platform::SetInputJournal(&gate);
    options.inner->Pump();
    platform::SetInputJournal(saved);
    CheckLeave();
  }

  // Keeps the recorded pace: the inner host's clock is run up to the read's time, counted from
  // the anchor. Lateness up to kCatchUpCycles is made up, so the waits' own does not add up to
  // a drift; a replay held up longer (the process stopped, the machine busy) takes this read as
  // its anchor and goes on at its pace, where catching up would run it fast. The wait is cut
  // into slices, each after a look at the player, so that leaving ends even a wait the demo
  // makes an hour long within a frame.
  void Pace(Cycles now) {
    platform::Host& inner = *options.inner;
    Cycles innerNow = inner.Now();
    if (!clockStarted) paceDemo = now, paceInner = innerNow;
    // `now` is never below an earlier read, so the difference is a time.
    Cycles target = SaturatingAdd(paceInner, now - paceDemo);
    if (innerNow > target && innerNow - target > kCatchUpCycles) {
      paceDemo = now, paceInner = innerNow;
      return;
    }
    while (innerNow < target) {
      PumpInner();
      inner.SleepUntil(std::min(target, SaturatingAdd(innerNow, kPaceSliceCycles)));
      innerNow = inner.Now();
    }
  }
};

DemoReplay::DemoReplay(const Demo& demo, const ReplayOptions& options)
    : state_(std::make_unique<State>(demo, options)) {}

DemoReplay::~DemoReplay() {
  if (&platform::CurrentHost() == this) platform::PowerOn(nullptr);
}

void DemoReplay::Leave() { state_->leaving = true; }

ReplayStats DemoReplay::Run(const std::function<void()>& program) {
  State& s = *state_;
  auto started = std::chrono::steady_clock::now();
  try {
    s.CheckLeave();
    platform::PowerOn(this);
    program();
    Exit(0);
  } catch (const ReplayEnd&) {
  }
  platform::PowerOn(nullptr);
  ReplayStats& stats = s.stats;
  stats.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  stats.gameSeconds = Seconds(s.lastRead - s.firstRead);
  stats.speedUp = stats.wallSeconds > 0 ? stats.gameSeconds / stats.wallSeconds : 0;
  std::string text = stats.output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t lineStart = text.find_last_of('\n');
  stats.scoreLine = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
  if (!stats.scoreLine.empty() && stats.scoreLine.back() == '\r') stats.scoreLine.pop_back();
  return stats;
}

bool DemoReplay::DisplayAvailable() {
  state_->CheckLeave();
  return state_->Take(Kind::kDisplayAvailable).flag;
}

bool DemoReplay::SetDisplay(bool open) {
  State& s = *state_;
  s.CheckLeave();
  DemoRecord r = s.Take(Kind::kSetDisplay);
  if (r.open != open) s.OutOfStep();
  if (s.options.inner) s.options.inner->SetDisplay(open);
  return r.flag;
}

void DemoReplay::Present(const uint8_t* pixels, const uint8_t* dac) {
  State& s = *state_;
  if (s.options.inner) s.options.inner->Present(pixels, dac);
  s.stats.digest.Frame(pixels, dac);
  if (s.options.keepFrameDigests) s.stats.frameDigests.push_back(s.stats.digest.lastFrame);
  s.Tie(DemoCall::kPresent);
  const uint16_t every = s.demo.header.checkEvery;
  if (every == 0 || s.demo.otherData || s.stats.digest.frames % every != 0) return;
  const DemoRecord* r = s.Ahead();
  if (r == nullptr) s.End(ReplayOutcome::kDemoEnded, "demo ends" + s.AtFrame());
  if (r->kind != Kind::kCheck || !s.inputs.empty() || r->count != s.stats.digest.frames ||
      r->speakerChanges != s.stats.digest.speakerChanges || r->digest != s.stats.digest.value)
    s.OutOfStep();
  s.ahead.reset();
}

Cycles DemoReplay::Now() {
  State& s = *state_;
  s.CheckLeave();
  const DemoRecord* ahead = s.Ahead();
  Kind kind = ahead != nullptr ? ahead->kind : Kind::kNowAt;
  if (kind != Kind::kNowAfterRead && kind != Kind::kNowAfterWait) kind = Kind::kNowAt;
  DemoRecord r = s.Take(kind);
  Cycles now = r.count;
  if (r.kind == Kind::kNowAfterRead) {
    if (now > UINT64_MAX - s.previous) s.OutOfStep();
    now += s.previous;
  } else if (r.kind == Kind::kNowAfterWait) {
    if (!s.wait || now > UINT64_MAX - *s.wait) s.OutOfStep();
    now += *s.wait;
  }
  // The clock never goes backwards.
  if (now < s.previous) s.OutOfStep();
  if (!s.clockStarted) s.firstRead = now;
  if (s.options.inner) s.Pace(now);
  s.clockStarted = true;
  s.previous = s.lastRead = now;
  s.wait.reset();
  return now;
}

void DemoReplay::SleepUntil(Cycles until) {
  state_->CheckLeave();
  state_->wait = until;
  state_->Tie(DemoCall::kSleepUntil);
}

void DemoReplay::Pump() {
  State& s = *state_;
  s.CheckLeave();
  if (s.options.inner) s.PumpInner();
  const DemoRecord* r = s.Ahead();
  if (r == nullptr || r->kind != Kind::kPumps) {
    s.Take(Kind::kPumps);  // ends the replay, one way or the other
  } else if (r->count > 1) {
    --s.ahead->count;  // the first of a run delivers the inputs before it, the rest none
    s.Deliver();
  } else {
    s.Take(Kind::kPumps);
  }
}

void DemoReplay::Speaker(uint32_t divisor) {
  if (state_->options.inner) state_->options.inner->Speaker(divisor);
  state_->stats.digest.Speaker(divisor);
  state_->Tie(DemoCall::kSpeaker);
}

uint32_t DemoReplay::TimeOfDay() {
  State& s = *state_;
  s.CheckLeave();
  int64_t ticks = int64_t(s.demo.header.timeOfDay) + s.Take(Kind::kTimeOfDay).signedValue;
  if (ticks < 0 || ticks > int64_t(UINT32_MAX)) s.OutOfStep();
  return uint32_t(ticks);
}

void DemoReplay::WriteOutput(const char* bytes, size_t count) {
  if (state_->options.inner) state_->options.inner->WriteOutput(bytes, count);
  state_->stats.output.append(bytes, count);
  state_->Tie(DemoCall::kWriteOutput);
}

void DemoReplay::Exit(int code) {
  State& s = *state_;
  s.stats.exitCode = code;
  const DemoRecord* r = s.Ahead();
  if (r == nullptr) s.End(ReplayOutcome::kDemoEnded, "demo ends" + s.AtFrame());
  if (r->kind != Kind::kEnd || r->signedValue != code) s.OutOfStep();
  s.End(ReplayOutcome::kFinished,
        "replay finished" + s.AtFrame() + ", exit code " + std::to_string(code));
}

ReplayStats ReplayHeadless(const Demo& demo, const std::function<void()>& program,
                           bool keepFrameDigests) {
  ReplayOptions options;
  options.keepFrameDigests = keepFrameDigests;
  DemoReplay replay(demo, options);
  return replay.Run(program);
}

}  // namespace frontend
