// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The speaker kept rendered ahead in a stream that plays on a clock of its own (sample k at a
// known time), rewritten from its first changed sample whenever the speaker changes: a change
// is heard a short fixed delay after it is made however far ahead the stream is filled, so
// the device need only be woken for changes and refills. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/speaker/synth.h"
#include "platform/host.h"

namespace frontend {

class AheadStream {
 public:
  // Rendering stands this far behind now, for a change stamped but not yet handed over.
  static constexpr double kMarginSeconds = 0.002;
  static constexpr double kMaxLagSeconds = 0.25;  // a start later than this loses its head

  // Samples [first, first + count) of the stream, to be written over whatever it held there.
  struct Piece {
    int64_t first = 0;
    size_t count = 0;
  };

  // ---- The stream's clock ----
  // Sample `sample` plays at timer cycle `cycle`, each next one a sample later. A sample due
  // to play within `safeSeconds` can no longer be changed; a speaker change is heard
  // `delaySeconds` after it is made (more than safeSeconds and the margin together).
  void Start(int64_t sample, double cycle, double safeSeconds, double delaySeconds);
  // The clock measured anew: `sample` plays at `cycle`. Taken at the next update that finds
  // nothing sounding, where a jump is not heard, or at once when the clock has drifted more
  // than kDriftSeconds from it.
  void Measure(int64_t sample, double cycle);
  bool Started() const { return started_; }
  static constexpr double kDriftSeconds = 0.002;

  // ---- Writing ----
  // At `now`, `synth` holding every change made up to now (`generation` counts its changes
  // and gain changes): renders the samples whose time has passed, for good, and those ahead up
  // to the end written so far or to sample `until`, as if nothing changed after now; after a
  // change only `most` samples past the ones whose time has passed, so that what is soon due
  // goes out at once and the rest, at the next update, after it. Returns the piece to write:
  // from the first sample that differs from what was written (none: the end), never before
  // the first one that can still be changed. `synth` is left at the first sample still to
  // come. A change too late to be heard where it belongs (the device just opened, or woken
  // late) is heard where it would be had it been made now, and the sound after it as much
  // later: a lag kept while sound goes on and dropped in the next silence, so that no tone
  // loses its start or is cut off mid-wave.
  Piece Update(SpeakerSynth& synth, platform::Cycles now, uint64_t generation, int64_t until,
               int64_t most = INT64_MAX);
  const float* Samples() const { return piece_.data(); }  // the last piece's samples
  int64_t End() const { return end_; }                    // one past the last sample written
  // One past the last sample written as the speaker stands now: short of End() after an
  // update held to `most`, where the stream still holds what was written before.
  int64_t CurrentEnd() const { return valid_; }
  double LagSeconds() const;

 private:
  double PlayCycle(int64_t k) const { return cycle0_ + double(k - sample0_) * cps_; }
  double SpeakerCycle(int64_t k) const { return PlayCycle(k) - delay_ - lag_; }
  int64_t FirstAfter(double speakerCycle) const;  // the first sample standing past it
  int64_t FirstPlayingFrom(double cycle) const;   // the first sample playing at or after it

  bool started_ = false, begun_ = false, measured_ = false;
  int64_t sample0_ = 0, measuredSample_ = 0;  // samples before sample0_ have played
  double cycle0_ = 0, measuredCycle_ = 0, cps_ = 0, safe_ = 0, delay_ = 0, lag_ = 0;
  int64_t committed_ = 0;       // samples before it are final; `synth` stands here
  int64_t end_ = 0;             // one past the last sample written
  int64_t valid_ = 0;           // one past the last written from the speaker as it stands
  std::vector<float> written_;  // what was written from committed_ to end_
  SpeakerSynth ahead_{48000};   // the speaker as it would go on unchanged, at valid_
  bool aheadValid_ = false;
  uint64_t generation_ = 0;
  size_t knownChanges_ = 0;  // changes waiting in `synth` at the last update, all written
  std::vector<float> fresh_, piece_;
};

}  // namespace frontend
