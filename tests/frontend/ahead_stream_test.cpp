// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The speaker rendered ahead into a stream on its own clock: tones heard a fixed delay after
// their changes and for their whole length however the writer is woken, never a sample
// written that is due too soon to change, and a refill without a change only appends.
#include "frontend/speaker/ahead_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/sound_runs.h"

namespace {

constexpr int kRate = 48000;
const double kTimer = double(platform::kTimerHz);
constexpr double kSafe = 0.007, kDelay = 0.012;
constexpr double kMargin = frontend::AheadStream::kMarginSeconds;

struct Played {
  std::vector<float> s;  // the stream, sample k at cycle k x cycles a sample
  int refillsThatAppend = 0;
  int64_t longestNear = 0;  // the longest first write after a change
  std::string problem;      // the first rule broken, if any
};

// A stream whose sample k plays at timer cycle k x cycles-per-sample / `fast` (a sound card
// running that much fast), opened at `openAt` (seconds), asked every kRequest to be written
// kAhead ahead of what plays and its clock measured every kMeasure; speaker changes `changes`
// (seconds, divisor) wake the writer `wake` later, silences `endWake` later when given.
constexpr double kRequest = 0.05, kAhead = 0.1, kMeasure = 0.5;
constexpr int64_t kNear = 960;
Played Play(const std::vector<std::pair<double, uint32_t>>& changes, double wake, double openAt,
            double seconds, double fast = 1.0, double endWake = -1) {
  frontend::SpeakerSynth synth(kRate);
  frontend::AheadStream ahead;
  const double perSample = synth.CyclesPerSample();
  Played p;
  p.s.assign(size_t(seconds * kRate) + kRate, 0.0f);
  uint64_t generation = 0;
  size_t made = 0;
  std::vector<double> wakes;  // when the writer is due for a change
  bool changed = false;       // since the last update
  auto write = [&](double t, bool refill, int64_t most) {
    platform::Cycles now = platform::Cycles(t * kTimer);
    // The first sample that may still be written, by the card's clock, less what that clock
    // can drift between two measurements.
    double safe = kSafe - (fast - 1) * kMeasure;
    int64_t due = int64_t(std::ceil((double(now) + safe * kTimer) * fast / perSample));
    int64_t end = ahead.End(), until = refill ? int64_t((t + kAhead) * kRate * fast) : 0;
    frontend::AheadStream::Piece piece = ahead.Update(synth, now, generation, until, most);
    if (piece.count > 0 && piece.first < due && p.problem.empty())
      p.problem = "sample " + std::to_string(piece.first) + " written at " + std::to_string(t);
    if (refill && !changed && piece.first == end) ++p.refillsThatAppend;
    changed = false;
    for (size_t i = 0; i < piece.count; ++i) {
      size_t k = size_t(piece.first) + i;
      if (k < p.s.size()) p.s[k] = ahead.Samples()[i];
    }
    return int64_t(piece.count);
  };
  auto update = [&](double t, bool refill) {
    // As the output does it: what a change makes due soon first, then the rest.
    bool wasChanged = changed;
    for (int64_t most : {kNear, INT64_MAX}) {
      if (most == INT64_MAX && ahead.CurrentEnd() >= ahead.End() && !refill) break;
      int64_t count = write(t, refill, most);
      if (most == kNear && wasChanged) p.longestNear = std::max(p.longestNear, count);
    }
  };
  // Events in time order: changes, the writer's wakes for them, the stream's opening, and
  // the server's requests.
  double request = 0, measure = kMeasure;
  bool open = false;
  while (request < seconds) {
    double t = std::min(request, measure);
    if (made < changes.size()) t = std::min(t, changes[made].first);
    if (!wakes.empty()) t = std::min(t, wakes.front());
    if (!open) t = std::min(t, openAt);
    if (made < changes.size() && changes[made].first == t) {
      synth.Change(platform::Cycles(t * kTimer), changes[made].second);
      ++made;
      ++generation;
      changed = true;
      bool end = changes[made - 1].second == 0 && endWake >= 0;
      wakes.push_back(t + (end ? endWake : wake));
      std::sort(wakes.begin(), wakes.end());
    } else if (!open && t == openAt) {
      open = true;
      ahead.Start(0, 0.0, kSafe, kDelay);
      update(t, true);
    } else if (!wakes.empty() && wakes.front() == t) {
      wakes.erase(wakes.begin());
      if (open) update(t, false);
    } else if (t == measure) {
      if (open) ahead.Measure(int64_t(t * kRate * fast), t * kTimer);
      measure += kMeasure;
    } else {
      if (open) update(t, true);
      request += kRequest;
    }
  }
  return p;
}

double Seconds(size_t samples) { return double(samples) / kRate; }

// Two tones of three ticks, each after a silence; the second changes pitch halfway.
TEST(AheadStream, TonesAreHeardADelayAfterTheirChangesForTheirLength) {
  const double tick = 65536 / kTimer, ramp = frontend::SpeakerSynth::kRampSeconds;
  struct Case {
    const char* name;
    double wake;  // from a change to its update
  } cases[] = {{"woken at once", 0.0}, {"woken 1 ms late", 0.001}, {"woken 4 ms late", 0.004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double on = 0.2, off = on + 3 * tick, on2 = 0.6, low = on2 + 1.5 * tick,
                 off2 = on2 + 3 * tick;
    Played p = Play({{on, 184}, {off, 0}, {on2, 184}, {low, 5424}, {off2, 0}}, c.wake, 0.0, 1.0);
    EXPECT_EQ(p.problem, "");
    auto runs = fixtures::SoundRuns(p.s);
    ASSERT_EQ(runs.size(), 2u);
    // The first sample of a tone is a zero crossing: it is heard from the next.
    EXPECT_NEAR(Seconds(runs[0].first), on + kDelay, 2.0 / kRate);
    EXPECT_NEAR(Seconds(runs[1].first), on2 + kDelay, 2.0 / kRate);
    EXPECT_NEAR(Seconds(runs[0].second - runs[0].first), off - on + ramp, 3.0 / kRate);
    EXPECT_NEAR(Seconds(runs[1].second - runs[1].first), off2 - on2 + ramp, 3.0 / kRate);
    // Refills with nothing changed only add to the end; after a change what is soon due
    // goes first, on its own.
    EXPECT_GT(p.refillsThatAppend, 10);
    EXPECT_LE(p.longestNear, kNear + int64_t(0.005 * kRate));
  }
}

// Woken at once, the stream holds just what the speaker did, a delay later: the same samples
// a synth makes in one go from all the changes, however it was written in pieces and over.
TEST(AheadStream, TheStreamIsTheSpeakerADelayLater) {
  const double tick = 65536 / kTimer;
  std::vector<std::pair<double, uint32_t>> changes;
  for (double on = 0.21; on < 1.8; on += 0.2) {
    changes.push_back({on, 184});
    changes.push_back({on + tick, 2000});
    changes.push_back({on + 1.5 * tick, 0});
  }
  Played p = Play(changes, 0.0, 0.0, 2.0);
  EXPECT_EQ(p.problem, "");
  frontend::SpeakerSynth synth(kRate);
  for (const auto& [at, divisor] : changes) synth.Change(platform::Cycles(at * kTimer), divisor);
  std::vector<float> want(size_t(2.0 * kRate));
  synth.Render(want.data(), want.size(), -kDelay * kTimer);
  float worst = 0;
  for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::abs(p.s[k] - want[k]));
  EXPECT_LT(worst, 1e-5f);
}

// A change that finds the writer too late to be heard from its start after a silence (the
// stream just opened, or the writer woken late) is heard whole, later by what it missed, up
// to a limit; the next tone, after a silence, at the usual delay again.
TEST(AheadStream, AToneStartedTooLateIsHeardWholeAndTheNextOnTime) {
  const double tick = 65536 / kTimer, ramp = frontend::SpeakerSynth::kRampSeconds;
  const double maxLag = frontend::AheadStream::kMaxLagSeconds;
  struct Case {
    const char* name;
    double wake, open;  // from each change to its update; when the stream opens after `on`
  } cases[] = {{"woken 9 ms late", 0.009, 0.0},
               {"opened 30 ms after the tone began", 0.0, 0.03},
               {"opened 100 ms after", 0.0, 0.1},
               {"opened 400 ms after: the head is lost", 0.0, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each change 10 ms or more after a request, so none is seen before its wake.
    const double on = 0.51, off = on + 9 * tick, on2 = off + 0.5, off2 = on2 + 3 * tick;
    const double open = c.open > 0 ? on + c.open : 0.0;
    Played p = Play({{on, 184}, {off, 0}, {on2, 184}, {off2, 0}}, c.wake, open, 2.0);
    EXPECT_EQ(p.problem, "");
    auto runs = fixtures::SoundRuns(p.s);
    ASSERT_EQ(runs.size(), 2u);
    // Put where it would be had it been made at the open or the late wake, up to the limit;
    // beyond it, from the first sample that can still change, its head lost.
    double late = std::max(c.wake, c.open);
    double need = late > kDelay - kSafe ? late - kMargin : 0.0, lag = std::min(need, maxLag);
    double start = need > maxLag ? on + late + kSafe : on + kDelay + lag;
    double lost = start - (on + kDelay + lag);
    EXPECT_NEAR(Seconds(runs[0].first), start, 3.0 / kRate);
    EXPECT_NEAR(Seconds(runs[0].second - runs[0].first), off - on - lost + ramp, 3.0 / kRate);
    // After the silence the lag is gone, unless woken as late again.
    double lag2 = c.wake > kDelay - kSafe ? c.wake - kMargin : 0.0;
    EXPECT_NEAR(Seconds(runs[1].first), on2 + kDelay + lag2, 3.0 / kRate);
    EXPECT_NEAR(Seconds(runs[1].second - runs[1].first), off2 - on2 + ramp, 3.0 / kRate);
  }
}

// A silence that finds the writer too late to end the tone where it belongs ends it that much
// later instead, faded out as ever: nothing is cut off mid-wave.
TEST(AheadStream, AnEndTooLateLengthensTheToneWithoutACut) {
  const double tick = 65536 / kTimer, ramp = frontend::SpeakerSynth::kRampSeconds;
  const double on = 0.21, off = on + 3 * tick, endWake = 0.009;
  Played p = Play({{on, 184}, {off, 0}}, 0.0, 0.0, 0.6, 1.0, endWake);
  EXPECT_EQ(p.problem, "");
  auto runs = fixtures::SoundRuns(p.s);
  ASSERT_EQ(runs.size(), 1u);
  double late = endWake - kMargin;
  EXPECT_NEAR(Seconds(runs[0].first), on + kDelay, 2.0 / kRate);
  EXPECT_NEAR(Seconds(runs[0].second - runs[0].first), off - on + late + ramp, 3.0 / kRate);
  EXPECT_LT(std::abs(p.s[runs[0].second - 1]), 0.02f) << "cut off";
}

// A sound card whose clock runs fast (here 0.2 %, far more than any does) is followed:
// measured every half second, the stream's clock keeps every write in time and every tone at
// its delay, over a run that without the measurements would end 20 ms adrift.
TEST(AheadStream, ASoundCardsDriftIsFollowed) {
  const double tick = 65536 / kTimer, fast = 1.002;
  std::vector<std::pair<double, uint32_t>> changes;
  for (double on = 0.21; on < 9.5; on += 0.33) {
    changes.push_back({on, 184});
    changes.push_back({on + tick, 0});
  }
  Played p = Play(changes, 0.0, 0.0, 10.0, fast);
  EXPECT_EQ(p.problem, "");
  auto runs = fixtures::SoundRuns(p.s);
  ASSERT_EQ(runs.size(), changes.size() / 2);
  for (size_t i = 0; i < runs.size(); ++i) {
    double heard = double(runs[i].first) / (kRate * fast);
    EXPECT_NEAR(heard, changes[2 * i].first + kDelay, 0.0015) << "tone " << i;
  }
}

// The mute, made while a tone sounds, silences what is written ahead from a delay after it,
// with the synth's own glide: no sample ahead keeps the old level.
TEST(AheadStream, AGainChangeRewritesWhatIsAhead) {
  frontend::SpeakerSynth synth(kRate);
  frontend::AheadStream ahead;
  ahead.Start(0, 0.0, kSafe, kDelay);
  std::vector<float> s(kRate, 0.0f);
  auto write = [&](double t, uint64_t generation, size_t more) {
    auto piece = ahead.Update(synth, platform::Cycles(t * kTimer), generation,
                              std::max(ahead.End(), int64_t(t * kRate)) + int64_t(more));
    for (size_t i = 0; i < piece.count; ++i) s[size_t(piece.first) + i] = ahead.Samples()[i];
    return piece;
  };
  write(0.0, 0, 4800);
  synth.Change(platform::Cycles(0.01 * kTimer), 184);
  write(0.01, 1, 0);
  write(0.05, 1, 4800);  // ahead to 0.2 s at the full level
  synth.SetGain(0);
  auto piece = write(0.06, 2, 0);
  double mutedFrom = 0.06 + kDelay + frontend::SpeakerSynth::kRampSeconds;
  EXPECT_LE(Seconds(size_t(piece.first)), 0.06 + kDelay) << "rewritten from the change on";
  float after = 0;
  for (size_t k = size_t(mutedFrom * kRate) + 2; k < size_t(ahead.End()); ++k)
    after = std::max(after, std::abs(s[k]));
  EXPECT_EQ(after, 0.0f);
}

}  // namespace
