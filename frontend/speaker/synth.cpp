// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Band-limited square wave for the speaker.
#include "frontend/speaker/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/machine.h"

namespace frontend {
namespace {
constexpr double kPi = 3.14159265358979323846;
// 1 / (2n + 1) for the n-th odd partial, enough for the lowest tone, 18.2 Hz, below 20 kHz:
// a product where a division would hold up every partial.
constexpr int kMostPartials = 560;
constexpr auto kOddInverse = [] {
  std::array<double, kMostPartials> inverse{};
  for (int n = 0; n < kMostPartials; ++n) inverse[size_t(n)] = 1.0 / (2 * n + 1);
  return inverse;
}();
}  // namespace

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
  for (int k = 1; k * hertz_ < harmonicLimit_ && partials_ < kMostPartials; k += 2) ++partials_;
  phaseStep_ = hertz_ / sampleRate_;
  double step = 2 * kPi * hertz_ / sampleRate_;
  stepRe_ = std::cos(step);
  stepIm_ = std::sin(step);
}

float SpeakerSynth::Next() {
  if (gain_ != gainTarget_)
    gain_ = gain_ < gainTarget_ ? std::min(gainTarget_, gain_ + rampStep_)
                                : std::max(gainTarget_, gain_ - rampStep_);
  double target = divisor_ != 0 ? 1.0 : 0.0;
  if (envelope_ != target)
    envelope_ = envelope_ < target ? std::min(target, envelope_ + rampStep_)
                                   : std::max(target, envelope_ - rampStep_);
  if (envelope_ == 0) {
    phase_ = 0;
    re_ = 1;
    im_ = 0;
    return 0.0f;
  }
  // Square wave = 4/pi x sum over odd k of sin(k theta) / k. The partials are stepped by
  // rotations through 4 theta in two runs, from theta and from 3 theta, started afresh each
  // sample from theta's own rotation: two chains of products the processor overlaps.
  const double s1 = im_, c1 = re_;
  const double s2 = 2 * s1 * c1, c2 = c1 * c1 - s1 * s1;
  const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
  double sa = s1, ca = c1;                                // partial 2n + 1, n even
  double sb = s1 * c2 + c1 * s2, cb = c1 * c2 - s1 * s2;  // partial 2n + 1, n odd
  double sumA = 0, sumB = 0;
  int n = 0;
  for (; n + 1 < partials_; n += 2) {
    sumA += sa * kOddInverse[size_t(n)];
    sumB += sb * kOddInverse[size_t(n + 1)];
    double na = sa * c4 + ca * s4;
    ca = ca * c4 - sa * s4;
    sa = na;
    double nb = sb * c4 + cb * s4;
    cb = cb * c4 - sb * s4;
    sb = nb;
  }
  if (n < partials_) sumA += sa * kOddInverse[size_t(n)];
  phase_ += phaseStep_;
  if (phase_ >= 1) phase_ -= std::floor(phase_);
  double re = re_ * stepRe_ - im_ * stepIm_;
  im_ = re_ * stepIm_ + im_ * stepRe_;
  re_ = re;
  return float(kVolume * gain_ * envelope_ * (4 / kPi) * (sumA + sumB));
}

double SoundClock::Buffer(platform::Cycles now, const SpeakerSynth& synth, size_t count) {
  const double hz = double(platform::kTimerHz);
  const double length = double(count) * synth.CyclesPerSample();
  double target = double(now) - params_.delaySeconds * hz - params_.delayBuffers * length;
  if (!set_ || synth.Quiet()) {
    lag_ = 0;
    cursor_ = target;
    if (!set_ && synth.PendingChanges() > 0) {
      double first = double(synth.NextChangeAt());
      if (first < target) {
        lag_ = std::min(target - first, params_.maxLagSeconds * hz);
        cursor_ = target - lag_;
      }
    }
    set_ = true;
  } else {
    double error = target - lag_ - cursor_;
    if (std::abs(error) > params_.resyncSeconds * hz) {
      cursor_ = target - lag_;
    } else if (std::abs(error) > params_.slackSeconds * hz) {
      double slew = params_.slewSeconds * hz;
      cursor_ += std::clamp(error / 32, -slew, slew);
    }
  }
  double first = cursor_;
  cursor_ += length;
  return first;
}

}  // namespace frontend
