// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The PC speaker as a sound: a band-limited square wave at 1,193,182 / divisor Hz (odd
// harmonics summed up to 20 kHz or 0.45 x the sample rate, so no aliasing whine), with short
// ramps at the start and end of a tone so nothing clicks. Speaker changes are time-stamped in
// timer cycles and take effect at the sample that stands for that time. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/host.h"

namespace frontend {

class SpeakerSynth {
 public:
  static constexpr double kVolume = 0.25;         // level of the square, full scale 1
  static constexpr double kRampSeconds = 0.0015;  // fade in and out of every tone

  explicit SpeakerSynth(int sampleRate);

  // ---- Changes ----
  // From timer cycle `at` on, the speaker sounds 1,193,182 / divisor Hz; 0 silences it.
  // Times must not go backwards.
  void Change(platform::Cycles at, uint32_t divisor);
  size_t PendingChanges() const { return pending_.size(); }
  // The loudness from now on, 0 (silent: the mute) to 1 (kVolume, the full level); it glides
  // there over one ramp while a tone sounds, so a change mid-tone does not click. Timing and
  // Quiet() ignore it.
  void SetGain(double gain);
  double Gain() const { return gainTarget_; }
  platform::Cycles NextChangeAt() const { return pending_.front().at; }  // with one pending
  platform::Cycles ChangeAt(size_t i) const { return pending_[i].at; }   // with more than i
  // Nothing left to sound: no change waiting and the last tone faded out.
  bool Quiet() const { return pending_.empty() && envelope_ == 0; }
  // Nothing sounding now, whatever waits.
  bool Silent() const { return divisor_ == 0 && envelope_ == 0; }

  // ---- Sound ----
  // Fills `count` mono samples (-1..+1); sample i stands for timer cycle
  // firstCycle + i x 1,193,182 / sampleRate. Changes due by a sample apply from that sample.
  void Render(float* out, size_t count, double firstCycle);

  double CyclesPerSample() const { return cyclesPerSample_; }
  int SampleRate() const { return sampleRate_; }
  uint32_t Divisor() const { return divisor_; }  // the one in force after the last Render

 private:
  struct Pending {
    platform::Cycles at;
    uint32_t divisor;
  };
  float Next();
  void SetPitch(double hertz);

  int sampleRate_;
  double cyclesPerSample_;
  double rampStep_;       // envelope change a sample
  double harmonicLimit_;  // Hz: no partial at or above this
  std::deque<Pending> pending_;
  uint32_t divisor_ = 0;  // in force; 0 silent
  double hertz_ = 0;      // the tone sounding or fading out
  int partials_ = 0;      // odd harmonics of hertz_ below harmonicLimit_
  double phase_ = 0;      // 0..1 of the tone's period
  double phaseStep_ = 0;  // phase_'s step a sample
  // cos and sin of 2 pi phase_, and of its step a sample: the phase is carried on as a
  // rotation so a sample costs no sine, and set again from phase_ at every Render.
  double re_ = 1, im_ = 0;
  double stepRe_ = 1, stepIm_ = 0;
  double envelope_ = 0;  // 0..1
  double gain_ = 1;      // 0..1, gliding to gainTarget_
  double gainTarget_ = 1;
};

// The timer cycle each buffer a sound device asks for stands for. A buffer asked for at time
// `now` is heard after the device's latency, so it stands for `now` less a fixed delay; a
// clock that drifts from the device's is pulled back gently while a tone sounds, set anew
// after a stall or in silence, where a jump is not heard; an error within the device's own
// buffering (it asks for several buffers at once as it starts, or on an uneven grid) is left
// alone, as pulling on it would stretch the tone that sounds. A device that starts late
// (opened, or woken from a rest, after a tone's change was made) starts at the first change
// still waiting, so that tone is heard whole and its length kept: the lag it starts with is
// kept while sound goes on, and dropped at the next silence.
class SoundClock {
 public:
  // How a device asks for its buffers; the defaults are the desktop's.
  struct Params {
    double delaySeconds = 0.012;  // heard this long ...
    double delayBuffers = 0;      // ... and this many of the buffers asked for after they happen
    double resyncSeconds = 0.05;  // beyond this the clock is set anew
    double slackSeconds = 0.02;   // an error within this is left alone
    double slewSeconds = 0.0003;  // otherwise pulled at most this a buffer
    double maxLagSeconds = 0.25;  // a start later than this loses its head
  };

  SoundClock() = default;
  explicit SoundClock(const Params& params) : params_(params) {}

  // The device (re)starts: the next buffer sets the clock anew.
  void Restart() { set_ = false; }
  // The first cycle of the `count` samples `synth` is about to render, asked for at `now`
  // (timer cycles); the clock then stands after them.
  double Buffer(platform::Cycles now, const SpeakerSynth& synth, size_t count);
  double LagCycles() const { return lag_; }  // how much later than the delay it stands

 private:
  Params params_;
  bool set_ = false;
  double cursor_ = 0;  // the cycle the next buffer starts at
  double lag_ = 0;
};

// A browser's audio (Web Audio's script processor, or the page's audio worklet that keeps and
// asks for buffers as it does: 1024 samples a buffer, two in hand or asked). It asks on a 10 ms
// grid, up to 7 ms early or late against a buffer's length, so a buffer stands for the one
// before the time since the last request: a change made just before a request still lands at
// its own sample. The grid's error, and the buffers it asks for at once as it wakes, are left
// alone; a tone that wakes it from its rest is heard whole if it runs again within half a
// second.
inline constexpr SoundClock::Params kWebAudioClock{.delaySeconds = 0,
                                                   .delayBuffers = 2,
                                                   .resyncSeconds = 0.5,
                                                   .slackSeconds = 0.1,
                                                   .slewSeconds = 0.0003,
                                                   .maxLagSeconds = 0.5};

}  // namespace frontend
