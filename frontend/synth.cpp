// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Band-limited square wave for the speaker.
#include "frontend/synth.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"

namespace frontend {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

SpeakerSynth::SpeakerSynth(int sampleRate)
    : sampleRate_(sampleRate),
      cyclesPerSample_(double(platform::kTimerHz) / sampleRate),
      rampStep_(1.0 / std::max(1.0, kRampSeconds * sampleRate)),
      harmonicLimit_(std::min(20000.0, 0.45 * sampleRate)) {}

void SpeakerSynth::Change(platform::Cycles at, uint32_t divisor) {
  if (divisor > 65536) divisor = 65536;
  pending_.push_back(Pending{at, divisor});
}

void SpeakerSynth::SetGain(double gain) {
  gainTarget_ = std::clamp(gain, 0.0, 1.0);
  if (envelope_ == 0) gain_ = gainTarget_;  // nothing sounding: nothing to glide
}

void SpeakerSynth::Render(float* out, size_t count, double firstCycle) {
  re_ = std::cos(2 * kPi * phase_);
  im_ = std::sin(2 * kPi * phase_);
  for (size_t i = 0; i < count; ++i) {
    // Sample i covers the cycles up to the start of the next sample.
    double until = firstCycle + double(i + 1) * cyclesPerSample_;
    while (!pending_.empty() && double(pending_.front().at) < until) {
      divisor_ = pending_.front().divisor;
      pending_.pop_front();
      if (divisor_ != 0) {
        // A tone that starts from silence starts at phase 0, on a zero crossing of every
        // partial; one that changes pitch while sounding keeps its phase.
        if (envelope_ == 0) {
          phase_ = 0;
          re_ = 1;
          im_ = 0;
        }
        SetPitch(double(platform::kTimerHz) / divisor_);
      }
    }
    // Silent, at a steady gain: Next() would give 0 and leave everything as it is (the phase
    // is already at 0 once the envelope is).
    if (envelope_ == 0 && divisor_ == 0 && gain_ == gainTarget_) {
      out[i] = 0.0f;
      continue;
    }
    out[i] = Next();
  }
}

void SpeakerSynth::SetPitch(double hertz) {
  if (hertz == hertz_) return;
  hertz_ = hertz;
  partials_ = 0;
  for (int k = 1; k * hertz_ < harmonicLimit_; k += 2) ++partials_;
  double step = 2 * kPi * hertz_ / sampleRate_;
  stepRe_ = std::cos(step);
  stepIm_ = std::sin(step);
}

float SpeakerSynth::Next() {
  if (gain_ < gainTarget_)
    gain_ = std::min(gainTarget_, gain_ + rampStep_);
  else if (gain_ > gainTarget_)
    gain_ = std::max(gainTarget_, gain_ - rampStep_);
  double target = divisor_ != 0 ? 1.0 : 0.0;
  if (envelope_ < target)
    envelope_ = std::min(target, envelope_ + rampStep_);
  else if (envelope_ > target)
    envelope_ = std::max(target, envelope_ - rampStep_);
  if (envelope_ == 0) {
    phase_ = 0;
    re_ = 1;
    im_ = 0;
    return 0.0f;
  }
  // Square wave = 4/pi x sum over odd k of sin(k theta) / k; the partials are stepped by a
  // rotation through 2 theta, started afresh each sample from theta's own rotation.
  double s = im_, c = re_;
  double s2 = 2 * s * c, c2 = c * c - s * s;
  double sum = 0;
  for (int n = 0; n < partials_; ++n) {
    sum += s / (2 * n + 1);
    double ns = s * c2 + c * s2;
    c = c * c2 - s * s2;
    s = ns;
  }
  phase_ += hertz_ / sampleRate_;
  if (phase_ >= 1) phase_ -= std::floor(phase_);
  double re = re_ * stepRe_ - im_ * stepIm_;
  im_ = re_ * stepIm_ + im_ * stepRe_;
  re_ = re;
  return float(kVolume * gain_ * envelope_ * (4 / kPi) * sum);
}

double SoundClock::Buffer(platform::Cycles now, const SpeakerSynth& synth, size_t count) {
  const double hz = double(platform::kTimerHz);
  double target = double(now) - kDelaySeconds * hz;
  if (!set_ || synth.Quiet()) {
    lag_ = 0;
    cursor_ = target;
    if (!set_ && synth.PendingChanges() > 0) {
      double first = double(synth.NextChangeAt());
      if (first < target) {
        lag_ = std::min(target - first, kMaxLagSeconds * hz);
        cursor_ = target - lag_;
      }
    }
    set_ = true;
  } else {
    double error = target - lag_ - cursor_;
    if (std::abs(error) > kResyncSeconds * hz) {
      cursor_ = target - lag_;
    } else if (std::abs(error) > kSlackSeconds * hz) {
      double slew = kSlewSeconds * hz;
      cursor_ += std::clamp(error / 32, -slew, slew);
    }
  }
  double first = cursor_;
  cursor_ += double(count) * synth.CyclesPerSample();
  return first;
}

}  // namespace frontend
