// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The speaker rendered ahead, and rewritten from its first changed sample.
#include "frontend/speaker/ahead_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"

namespace frontend {

void AheadStream::Start(int64_t sample, double cycle, double safeSeconds, double delaySeconds) {
  const double hz = double(platform::kTimerHz);
  sample0_ = sample;
  cycle0_ = cycle;
  safe_ = safeSeconds * hz;
  delay_ = delaySeconds * hz;
  lag_ = 0;
  measured_ = false;
  started_ = true;
  begun_ = false;
  aheadValid_ = false;
  knownChanges_ = 0;
  written_.clear();
}

void AheadStream::Measure(int64_t sample, double cycle) {
  measured_ = true;
  measuredSample_ = sample;
  measuredCycle_ = cycle;
}

double AheadStream::LagSeconds() const { return lag_ / double(platform::kTimerHz); }

int64_t AheadStream::FirstAfter(double speakerCycle) const {
  // Sample k takes the changes made before SpeakerCycle(k) + one sample.
  return sample0_ + int64_t(std::floor((speakerCycle + delay_ + lag_ - cycle0_) / cps_));
}

int64_t AheadStream::FirstPlayingFrom(double cycle) const {
  return sample0_ + int64_t(std::ceil((cycle - cycle0_) / cps_));
}

AheadStream::Piece AheadStream::Update(SpeakerSynth& synth, platform::Cycles now,
                                       uint64_t generation, int64_t until, int64_t most) {
  piece_.clear();
  if (!started_) return {};
  const double hz = double(platform::kTimerHz);
  cps_ = synth.CyclesPerSample();
  if (measured_) {
    double drift = std::abs(PlayCycle(measuredSample_) - measuredCycle_);
    if (synth.Quiet() || drift > kDriftSeconds * hz) {
      // While sound goes on every sample keeps the moment it stands for: only when it
      // plays moves, by the lag, until the next silence.
      double before = PlayCycle(committed_);
      sample0_ = measuredSample_;
      cycle0_ = measuredCycle_;
      lag_ += PlayCycle(committed_) - before;
      measured_ = false;
    }
  }
  const int64_t safe = std::max(sample0_, FirstPlayingFrom(double(now) + safe_));
  if (!begun_) {
    committed_ = end_ = valid_ = safe;
    begun_ = true;
  }
  // In silence the stream keeps the usual delay again. A change that comes too late to be
  // heard where it belongs puts the sound later, to where it would be had it been made now,
  // so that a tone is heard from its start and none is cut off mid-wave; its write then has
  // the time to arrive that a change in time has.
  if (synth.Quiet()) {
    lag_ = 0;
  } else if (synth.PendingChanges() > knownChanges_) {
    int64_t first = FirstAfter(double(synth.ChangeAt(knownChanges_)));
    if (first < std::max(safe, committed_)) {
      int64_t asIfNow = FirstAfter(double(now) - kMarginSeconds * hz);
      lag_ = std::min(lag_ + double(std::max(asIfNow, committed_) - first) * cps_,
                      kMaxLagSeconds * hz);
    }
  }
  const int64_t final = std::max(committed_, FirstAfter(double(now) - kMarginSeconds * hz));
  const int64_t target = std::max({end_, final, until});
  // Nothing changed since the last update and what it rendered ahead reaches the new final
  // point: that stands, and the speaker goes on from where it was left. Otherwise what
  // comes after the final point is rendered anew from the synth, `most` of it for now.
  const bool unchanged = generation == generation_ && aheadValid_ && valid_ >= final;
  const int64_t aheadFrom = unchanged ? valid_ : final;
  const int64_t aheadTo = unchanged || most >= target - final ? target : final + most;
  const int64_t newEnd = std::max(end_, aheadTo);
  fresh_.resize(size_t(newEnd - committed_));
  // What was written stands where nothing is rendered now.
  std::copy(written_.begin(), written_.end(), fresh_.begin());
  synth.Render(fresh_.data(), size_t(final - committed_), SpeakerCycle(committed_));
  if (!unchanged) ahead_ = synth;
  ahead_.Render(fresh_.data() + (aheadFrom - committed_), size_t(aheadTo - aheadFrom),
                SpeakerCycle(aheadFrom));
  int64_t from = aheadFrom;
  if (!unchanged) {
    from = std::min(end_, aheadTo);
    for (int64_t k = committed_; k < std::min(end_, aheadTo); ++k) {
      if (fresh_[size_t(k - committed_)] != written_[size_t(k - committed_)]) {
        from = k;
        break;
      }
    }
  }
  from = std::min(std::max(from, safe), aheadTo);
  piece_.assign(fresh_.begin() + (from - committed_), fresh_.begin() + (aheadTo - committed_));
  written_.assign(fresh_.begin() + (final - committed_), fresh_.end());
  committed_ = final;
  end_ = newEnd;
  valid_ = aheadTo;
  generation_ = generation;
  knownChanges_ = synth.PendingChanges();
  aheadValid_ = true;
  return Piece{from, piece_.size()};
}

}  // namespace frontend
