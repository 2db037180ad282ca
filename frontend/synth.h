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
  static constexpr double kVolume = 0.25;       // level of the square, full scale 1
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
  // Nothing left to sound: no change waiting and the last tone faded out.
  bool Quiet() const { return pending_.empty() && envelope_ == 0; }

  // ---- Sound ----
  // Fills `count` mono samples (-1..+1); sample i stands for timer cycle
  // firstCycle + i x 1,193,182 / sampleRate. Changes due by a sample apply from that sample.
  void Render(float* out, size_t count, double firstCycle);

  double CyclesPerSample() const { return cyclesPerSample_; }
  int SampleRate() const { return sampleRate_; }
  uint32_t Divisor() const { return divisor_; }   // the one in force after the last Render

 private:
  struct Pending {
    platform::Cycles at;
    uint32_t divisor;
  };
  float Next();

  int sampleRate_;
  double cyclesPerSample_;
  double rampStep_;          // envelope change a sample
  double harmonicLimit_;     // Hz: no partial at or above this
  std::deque<Pending> pending_;
  uint32_t divisor_ = 0;     // in force; 0 silent
  double hertz_ = 0;         // the tone sounding or fading out
  double phase_ = 0;         // 0..1 of the tone's period
  double envelope_ = 0;      // 0..1
  double gain_ = 1;          // 0..1, gliding to gainTarget_
  double gainTarget_ = 1;
};

}  // namespace frontend
