// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The headless host: virtual time moved by decree, input from a script, and a record of what
// the program showed, sounded and wrote.
#include "platform/headless.h"

#include <algorithm>
#include <cstring>

#include "platform/checksums.h"
#include "platform/internal.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Thrown by Exit and by a wait past the time limit; only Run catches them.
struct ExitSignal {
  int code;
};
struct TimeLimitSignal {};

}  // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}
HeadlessHost::HeadlessHost(Options options) : options_(options) {}
HeadlessHost::~HeadlessHost() { internal::Detach(this); }

// script_ and done_ run in parallel: done_[i] tells whether script_[i] was delivered, so the two
// must grow together.
void HeadlessHost::Add(const Event& event) {
  script_.push_back(event);
  done_.push_back(false);
}

void HeadlessHost::KeyAt(Cycles time, uint8_t scanCode, uint8_t charCode) {
  Add(Event{Event::kKey, false, time, 0, scanCode, charCode, false, 0, 0, 0});
}
void HeadlessHost::KeyAtFrame(int frame, uint8_t scanCode, uint8_t charCode) {
  Add(Event{Event::kKey, true, 0, frame, scanCode, charCode, false, 0, 0, 0});
}
void HeadlessHost::StickAt(Cycles time, bool connected, double x, double y, unsigned buttons) {
  Add(Event{Event::kStick, false, time, 0, 0, 0, connected, x, y, buttons});
}
void HeadlessHost::StickAtFrame(int frame, bool connected, double x, double y, unsigned buttons) {
  Add(Event{Event::kStick, true, 0, frame, 0, 0, connected, x, y, buttons});
}
void HeadlessHost::QuitAt(Cycles time) {
  Add(Event{Event::kQuit, false, time, 0, 0, 0, false, 0, 0, 0});
}
void HeadlessHost::QuitAtFrame(int frame) {
  Add(Event{Event::kQuit, true, 0, frame, 0, 0, false, 0, 0, 0});
}

// Linear, 64 counts to a unit: count 6 gives -1, 70 gives 0 and 134 gives 1.
double HeadlessHost::AxisForCount(int count) { return (count - 6) / 64.0 - 1; }

// A frame event waits for a number of presented frames: frame 3 is due once three have been
// recorded. A negative frame counts as 0 and is due at once.
bool HeadlessHost::EventDue(const Event& event) const {
  return event.byFrame ? frames_.size() >= size_t(std::max(event.frame, 0)) : now_ >= event.time;
}

int HeadlessHost::Run(const std::function<void()>& program) {
  // However the program ends, the machine no longer refers to this host afterwards, and
  // its state stays as the program left it for the test to look at.
  struct Leave {
    HeadlessHost* self;
    ~Leave() {
      if (self->speakerOn_) {
        // speakerOn_ is set only after a tone was appended, so back() exists here. A tone cut off
        // by the end of the program still gets its length.
        self->tones_.back().length = self->now_ - self->tones_.back().start;
        self->speakerOn_ = false;
      }
      internal::Detach(self);
    }
  } leave{this};
  PowerOn(this);
  try {
    program();
    exitCode_ = 0;
  } catch (const ExitSignal& exit) {
    exitCode_ = exit.code;
  } catch (const TimeLimitSignal&) {
    timedOut_ = true;
    exitCode_ = kTimedOut;
  }
  return exitCode_;
}

bool HeadlessHost::DisplayAvailable() { return options_.display; }

bool HeadlessHost::SetDisplay(bool open) {
  // Recorded even when the opening is refused for want of a display; closing always succeeds.
  displayChanges_.emplace_back(now_, open);
  displayOpen_ = open && options_.display;
  return open ? displayOpen_ : true;
}

void HeadlessHost::Present(const uint8_t* pixels, const uint8_t* dac) {
  PresentedFrame& frame = frames_.emplace_back();
  frame.time = now_;
  if (options_.keepPixels) std::memcpy(frame.pixels.data(), pixels, frame.pixels.size());
  std::memcpy(frame.dac.data(), dac, frame.dac.size());
  // The pixels' digest seeds the palette's, so one number covers both, and it is taken whether or
  // not the pixels are kept.
  frame.digest = Fnv1a64(dac, 768, Fnv1a64(pixels, 64000));
}

Cycles HeadlessHost::Now() { return now_; }

// May return before `until`, so a caller has to pump and call again. With now_ at 100, `until` 500
// and a key at 300, the first call stops at 300; the next returns at once until Pump has delivered
// the key.
void HeadlessHost::SleepUntil(Cycles until) {
  Cycles target = until;
  for (size_t i = firstPending_; i < script_.size(); ++i) {
    if (done_[i]) continue;
    const Event& e = script_[i];
    if (EventDue(e)) return;  // the caller has input to pump first
    // Frame events set no bound, since sleeping presents nothing that could make them due.
    if (!e.byFrame) target = std::min(target, e.time);
  }
  if (target > options_.timeLimit) {
    now_ = options_.timeLimit;
    throw TimeLimitSignal{};
  }
  // A target already past leaves the time alone; it never runs backwards.
  now_ = std::max(now_, target);
}

void HeadlessHost::Pump() {
  // Events go out in the order they were added, not by time. firstPending_ skips only the unbroken
  // run of delivered ones at the front; done_ covers those further on.
  for (size_t i = firstPending_; i < script_.size(); ++i) {
    if (done_[i] || !EventDue(script_[i])) continue;
    // Marked before delivery, so a nested Pump cannot deliver it twice.
    done_[i] = true;
    const Event& e = script_[i];
    switch (e.kind) {
      case Event::kKey:
        PushKeystroke(e.scanCode, e.charCode);
        break;
      case Event::kStick:
        SetStick(e.connected, e.x, e.y, e.buttons);
        break;
      case Event::kQuit:
        RequestQuit();
        break;
    }
  }
  while (firstPending_ < script_.size() && done_[firstPending_]) ++firstPending_;
}

// One tone sounds at a time: a new divisor first closes the running tone, and 0 only closes it.
void HeadlessHost::Speaker(uint32_t divisor) {
  if (speakerOn_) {
    tones_.back().length = now_ - tones_.back().start;
    speakerOn_ = false;
  }
  if (divisor == 0) return;
  SoundedTone& tone = tones_.emplace_back();
  tone.divisor = divisor;
  tone.hertz = double(kTimerHz) / divisor;
  tone.start = now_;
  speakerOn_ = true;
}

uint32_t HeadlessHost::TimeOfDay() { return options_.timeOfDay; }

void HeadlessHost::WriteOutput(const char* bytes, size_t count) { output_.append(bytes, count); }

// Unwinds the program's stack to Run, so DosExit never reaches its abort.
void HeadlessHost::Exit(int code) { throw ExitSignal{code}; }

}  // namespace platform
