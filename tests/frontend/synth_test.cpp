// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/speaker/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sound_runs.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTimer = 1193182;

// Amplitude of the component at `hertz` (Goertzel over a Hann window, so leakage from the
// strong partials stays far below what is measured).
double Amplitude(const std::vector<float>& s, double hertz) {
  double w = 2 * kPi * hertz / kRate, coeff = 2 * std::cos(w);
  double a = 0, b = 0, gain = 0;
  size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    double window = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
    gain += window;
    double v = s[i] * window + coeff * a - b;
    b = a;
    a = v;
  }
  double re = a - b * std::cos(w), im = b * std::sin(w);
  return 2 * std::sqrt(re * re + im * im) / gain;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

// A steady second of the tone for `divisor`, after its start ramp.
std::vector<float> Steady(uint32_t divisor) {
  frontend::SpeakerSynth synth(kRate);
  synth.Change(0, divisor);
  std::vector<float> skip(kRate / 10), out(kRate);
  synth.Render(skip.data(), skip.size(), 0);
  synth.Render(out.data(), out.size(), double(skip.size()) * synth.CyclesPerSample());
  return out;
}

TEST(Synth, ShotToneHasNoAliasing) {
  const uint32_t divisor = 184;  // the 6500 Hz shot tone: 6484.7 Hz
  const double f = kTimer / divisor;
  std::vector<float> band = Steady(divisor);
  // What a naive square at this pitch would fold back below Nyquist: 5f, 7f, 9f, 11f.
  std::vector<float> naive(kRate);
  for (int i = 0; i < kRate; ++i)
    naive[i] = float(std::fmod(i * f / kRate, 1.0) < 0.5 ? 0.25 : -0.25);
  const double folded[] = {kRate - 5 * f, 7 * f - kRate, 2 * kRate - 9 * f, 2 * kRate - 11 * f};
  double fundamental = Amplitude(band, f);
  EXPECT_NEAR(fundamental, 0.25 * 4 / kPi, 0.01);
  for (double alias : folded) {
    // The check can see aliasing: the naive square has it at -20 dB or more.
    EXPECT_GT(Db(Amplitude(naive, alias) / fundamental), -25) << alias;
    EXPECT_LT(Db(Amplitude(band, alias) / fundamental), -80) << alias;
  }
  // A square's third harmonic at a third of the fundamental: below 20 kHz it is kept.
  EXPECT_NEAR(Amplitude(band, 3 * f) / fundamental, 1.0 / 3, 0.02);
}

TEST(Synth, PitchFollowsTheDivisor) {
  struct Case {
    uint32_t divisor;
    double hertz;
  } cases[] = {{5424, 219.98}, {2983, 400.0}, {213, 5601.8}, {65536, 18.2}};
  for (const Case& c : cases) {
    std::vector<float> s = Steady(c.divisor);
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(crossings / 2.0, c.hertz, c.hertz * 0.01 + 1) << c.divisor;
    // Low tones keep their many partials: the 9th of 220 Hz is there, at a ninth.
    if (c.divisor == 5424) {
      EXPECT_NEAR(Amplitude(s, 9 * kTimer / c.divisor) / Amplitude(s, kTimer / c.divisor), 1.0 / 9,
                  0.01);
    }
  }
}

TEST(Synth, ChangesTakeEffectAtTheirSample) {
  frontend::SpeakerSynth synth(kRate);
  double cps = synth.CyclesPerSample();
  // On at sample 1000, off at sample 5800 (0.1 s later), rendered in uneven buffers.
  synth.Change(platform::Cycles(1000 * cps) + 1, 184);
  synth.Change(platform::Cycles(5800 * cps) + 1, 0);
  std::vector<float> s(9000);
  size_t done = 0;
  for (size_t chunk : {240u, 1000u, 17u, 4000u, 3743u}) {
    synth.Render(s.data() + done, chunk, double(done) * cps);
    done += chunk;
  }
  ASSERT_EQ(done, s.size());
  EXPECT_EQ(synth.PendingChanges(), 0u);
  int first = -1, last = -1;
  for (int i = 0; i < int(s.size()); ++i)
    if (s[i] != 0) last = i, first = first < 0 ? i : first;
  EXPECT_EQ(first, 1001);  // sample 1000 starts the ramp at phase 0, so it is silent itself
  // The tone fades within the ramp after its end.
  EXPECT_GE(last, 5800);
  EXPECT_LE(last, 5800 + int(frontend::SpeakerSynth::kRampSeconds * kRate) + 1);
}

TEST(Synth, StartAndEndDoNotClick) {
  frontend::SpeakerSynth synth(kRate);
  double cps = synth.CyclesPerSample();
  synth.Change(platform::Cycles(100 * cps), 5424);  // the 220 Hz leaving tone, steep edges
  synth.Change(platform::Cycles(2100 * cps), 0);
  std::vector<float> s(4000);
  synth.Render(s.data(), s.size(), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s[i], 0.0f) << i;
  // Within the first and last ten samples of sound the level stays far below full.
  double level = frontend::SpeakerSynth::kVolume;
  for (int i = 100; i < 111; ++i) EXPECT_LT(std::abs(s[i]), 0.2 * level) << i;
  int last = 0;
  for (int i = 0; i < int(s.size()); ++i)
    if (s[i] != 0) last = i;
  for (int i = last - 10; i <= last; ++i) EXPECT_LT(std::abs(s[i]), 0.2 * level) << i;
  // In between the square stands at its level.
  double peak = 0;
  for (int i = 500; i < 2000; ++i) peak = std::max(peak, double(std::abs(s[i])));
  EXPECT_NEAR(peak, level * 1.18, level * 0.03);  // with the ringing of the cut partials
}

// Volume scales every sample of the tone, and the mute (gain 0) gives exact silence while the
// tone and its timing go on: after the mute ends, the tone is where it would have been.
TEST(Synth, GainScalesTheToneAndTheMuteKeepsItsTime) {
  frontend::SpeakerSynth full(kRate), half(kRate), muted(kRate);
  half.SetGain(0.5);
  muted.SetGain(0);
  EXPECT_EQ(half.Gain(), 0.5);
  for (frontend::SpeakerSynth* synth : {&full, &half, &muted}) synth->Change(0, 1193);
  std::vector<float> a(4800), b(4800), m(4800);
  full.Render(a.data(), a.size(), 0);
  half.Render(b.data(), b.size(), 0);
  muted.Render(m.data(), m.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(b[i], 0.5f * a[i], 1e-6) << i;
    ASSERT_EQ(m[i], 0.0f) << i;
  }
  EXPECT_FALSE(muted.Quiet()) << "muted, the tone still sounds for the game";
  // Unmuted mid-tone: it glides back over one ramp, then matches the one never muted.
  muted.SetGain(1);
  full.Render(a.data(), a.size(), double(a.size()) * full.CyclesPerSample());
  muted.Render(m.data(), m.size(), double(m.size()) * muted.CyclesPerSample());
  size_t ramp = size_t(frontend::SpeakerSynth::kRampSeconds * kRate) + 1;
  for (size_t i = 0; i < ramp; ++i) ASSERT_LE(std::abs(m[i]), std::abs(a[i]) + 1e-6f) << i;
  for (size_t i = ramp; i < m.size(); ++i) ASSERT_NEAR(m[i], a[i], 1e-6) << i;
  // Out of range is clamped.
  muted.SetGain(7);
  EXPECT_EQ(muted.Gain(), 1.0);
}

TEST(Synth, SilenceIsZero) {
  frontend::SpeakerSynth synth(kRate);
  synth.Change(0, 0);
  std::vector<float> s(1000, 1.0f);
  synth.Render(s.data(), s.size(), 0);
  for (float v : s) ASSERT_EQ(v, 0.0f);
}

// A sound device as the tests drive it: its clock's parameters, the samples of a buffer, and
// the grid its requests come on (each at the first point of it at or after its buffer is due;
// 0: exactly when due).
struct Device {
  std::string name;
  frontend::SoundClock::Params params;
  size_t count;
  double gridSeconds;
  double BufferCycles() const { return double(count) * kTimer / kRate; }
  // From a change to its sample, the buffers asked for when due.
  double DelayCycles() const {
    return params.delaySeconds * kTimer + params.delayBuffers * BufferCycles();
  }
  double GridCycles() const { return gridSeconds * kTimer; }
};
// SDL's 10 ms buffers, each asked for within a millisecond of its time; a browser's audio.
const Device kDevices[] = {{"desktop", {}, 480, 0.001},
                           {"web audio", frontend::kWebAudioClock, 1024, 0.01}};

// When `d` asks for its buffers: buffer k is due at `firstAsk` (timer cycles) and k buffers
// on, `stall` later still from buffer `stallAt` on; the first `burst` are asked for at once,
// when the last of them is due, as the device fills its own queue.
std::vector<double> Asks(const Device& d, double firstAsk, size_t burst, size_t buffers,
                         size_t stallAt = SIZE_MAX, double stall = 0) {
  std::vector<double> asks;
  for (size_t k = 0; k < buffers; ++k) {
    double due = firstAsk + double(std::max(k, burst - 1)) * d.BufferCycles();
    if (k >= stallAt) due += stall;
    double grid = d.GridCycles();
    asks.push_back(grid > 0 ? std::ceil(due / grid) * grid : due);
  }
  return asks;
}

// What `d` plays asking at `asks`, with the speaker's changes made (given to the synth) as the
// time of each comes: as one stream, and per buffer when it was asked for and the cycle its
// first sample stood for.
struct Played {
  std::vector<float> s;
  std::vector<double> asked, stood;
  size_t count;
  double StoodFor(size_t i) const { return stood[i / count] + double(i % count) * kTimer / kRate; }
  double AskedAt(size_t i) const { return asked[i / count] + double(i % count) * kTimer / kRate; }
  double DelayOf(size_t i) const { return AskedAt(i) - StoodFor(i); }  // from its time to its ask
};
Played Play(const Device& d, const std::vector<double>& asks,
            std::vector<std::pair<double, uint32_t>> changes) {
  frontend::SpeakerSynth synth(kRate);
  frontend::SoundClock clock(d.params);
  Played p{{}, asks, {}, d.count};
  std::vector<float> b(d.count);
  size_t made = 0;
  for (double ask : asks) {
    for (; made < changes.size() && changes[made].first <= ask; ++made)
      synth.Change(platform::Cycles(changes[made].first), changes[made].second);
    double at = clock.Buffer(platform::Cycles(ask), synth, d.count);
    p.stood.push_back(at);
    synth.Render(b.data(), d.count, at);
    p.s.insert(p.s.end(), b.begin(), b.end());
  }
  return p;
}

// Enough buffers of `d` from `firstAsk` to hear out what happens by `last`, and a silence.
size_t BuffersThrough(const Device& d, double firstAsk, double last) {
  return size_t((last - firstAsk + d.DelayCycles()) / d.BufferCycles()) +
         size_t(0.2 * kRate) / d.count;
}

std::string Name(double openSeconds, size_t burst) {
  return "opened after " + std::to_string(openSeconds) + " s, " + std::to_string(burst) +
         " buffers at once";
}

// A device opened some time after a tone's change (it was closed to rest) still plays the
// tone from its start and for its whole length, only later, up to a limit, however many
// buffers it asks for at once as it starts; the next tone, after a silence, comes at the
// usual delay again, its length kept too.
TEST(SoundClock, ADeviceOpenedLateKeepsTheToneStartAndLength) {
  const Device device{"5 ms buffers on time", {}, 240, 0};
  const double tick = 65536, perSample = kTimer / kRate;
  const double delay = frontend::SoundClock::Params{}.delaySeconds * kTimer;
  const double maxLag = frontend::SoundClock::Params{}.maxLagSeconds * kTimer;
  const double ramp = frontend::SpeakerSynth::kRampSeconds;
  struct Case {
    double openSeconds;  // from the tone's change to the device's first request
    size_t burst;        // buffers it asks for at once then
  } cases[] = {{0.0, 1}, {0.02, 1}, {0.02, 4}, {0.1, 1}, {0.1, 4}, {0.3, 1}};
  for (const auto& [openSeconds, burst] : cases) {
    const std::string name = Name(openSeconds, burst);
    // The device's first request comes when it has opened; the second tone some time after.
    const double on = 100000, off = on + 3 * tick, open = on + openSeconds * kTimer;
    const double on2 = std::max(off, open) + 0.3 * kTimer, off2 = on2 + tick;
    Played p =
        Play(device, Asks(device, open, burst, 150), {{on, 184}, {off, 0}, {on2, 184}, {off2, 0}});
    auto runs = fixtures::SoundRuns(p.s);
    ASSERT_EQ(runs.size(), 2u) << name;
    // Heard a delay after its time, and later only by what the opening took beyond that.
    double lag = std::clamp(open - delay - on, 0.0, maxLag);
    size_t first = runs[0].first;
    if (burst == 1) {
      EXPECT_NEAR(p.DelayOf(first), delay + lag, 2 * perSample) << name;
    }
    // The whole tone but a head older than the lag's limit.
    double lost = std::max(0.0, open - delay - on - maxLag);
    double heard = double(runs[0].second - first) / kRate - ramp;
    EXPECT_NEAR(heard, (off - on - lost) / kTimer, 2.0 / kRate) << name;
    EXPECT_NEAR(p.StoodFor(first), on + lost, 2 * perSample) << name;
    // The next tone, after a silence: at the usual delay and its whole length.
    size_t second = runs[1].first;
    EXPECT_NEAR(p.StoodFor(second), on2, 2 * perSample) << name;
    EXPECT_NEAR(p.DelayOf(second), delay, 2 * perSample) << name;
    EXPECT_NEAR(double(runs[1].second - second) / kRate - ramp, tick / kTimer, 2.0 / kRate) << name;
  }
}

// However unevenly a device's requests come on its grid, every tone lasts exactly as long as
// the speaker was on, each change landing at its own sample, heard the device's delay after
// it give or take the grid.
TEST(SoundClock, BuffersAskedUnevenlyKeepAToneExactly) {
  const double tick = 65536, perSample = kTimer / kRate;
  const double ramp = frontend::SpeakerSynth::kRampSeconds;
  for (const Device& d : kDevices) {
    // Where in a buffer the tone starts: a change just after an early request is the hardest.
    for (int step = 0; step < 64; ++step) {
      const double phase = step / 64.0;
      for (double ticks : {2.0, 3.0, 40.0}) {
        const std::string name = d.name + ", a tone of " + std::to_string(ticks) + " ticks, " +
                                 std::to_string(phase) + " buffers in";
        const double firstAsk = 100000;
        const double on = firstAsk + 0.2 * kTimer + phase * d.BufferCycles();
        const double off = on + ticks * tick;
        Played p =
            Play(d, Asks(d, firstAsk, 1, BuffersThrough(d, firstAsk, off)), {{on, 184}, {off, 0}});
        auto runs = fixtures::SoundRuns(p.s);
        ASSERT_EQ(runs.size(), 1u) << name;
        size_t first = runs[0].first;
        double heard = double(runs[0].second - first) / kRate - ramp;
        EXPECT_NEAR(heard, (off - on) / kTimer, 2.0 / kRate) << name;
        EXPECT_NEAR(p.StoodFor(first), on, 2 * perSample) << name;
        EXPECT_NEAR(p.DelayOf(first), d.DelayCycles(), d.GridCycles() + 2 * perSample) << name;
      }
    }
  }
}

// A device woken from its rest by a tone (restarted, its first request some time after the
// tone's change) plays that tone from its beginning and for its whole length, later by what
// the waking took beyond its delay, up to its limit, past which only the head is lost; a few
// buffers asked for at once as it wakes change nothing. The next tone, after a silence, comes
// at the usual delay again.
TEST(SoundClock, ALateWakeStartsTheToneFromItsBeginning) {
  const double tick = 65536, perSample = kTimer / kRate;
  const double ramp = frontend::SpeakerSynth::kRampSeconds;
  for (const Device& d : kDevices) {
    const double delay = d.DelayCycles(), maxLag = d.params.maxLagSeconds * kTimer;
    for (double wake : {0.0, 0.3, 0.9, 1.2}) {  // beyond the delay, of the lag's limit
      for (size_t burst : {1, 2}) {
        const std::string name = d.name + ", waking " + std::to_string(wake) + " of the limit, " +
                                 std::to_string(burst) + " buffers at once";
        const double on = 100000, off = on + 3 * tick;
        const double open = on + delay + wake * maxLag;
        const double on2 = std::max(off, open) + 0.3 * kTimer, off2 = on2 + 2 * tick;
        Played p = Play(d, Asks(d, open, burst, BuffersThrough(d, open, off2)),
                        {{on, 184}, {off, 0}, {on2, 184}, {off2, 0}});
        auto runs = fixtures::SoundRuns(p.s);
        ASSERT_EQ(runs.size(), 2u) << name;
        // Late by what its first request was, beyond the delay.
        double late = std::max(0.0, p.asked[0] - delay - on);
        double lost = std::max(0.0, late - maxLag);
        size_t first = runs[0].first;
        EXPECT_NEAR(p.StoodFor(first), on + lost, 2 * perSample) << name;
        EXPECT_NEAR(double(runs[0].second - first) / kRate - ramp, (off - on - lost) / kTimer,
                    2.0 / kRate)
            << name;
        EXPECT_NEAR(p.DelayOf(first), delay + std::min(late, maxLag),
                    d.GridCycles() + 2 * perSample)
            << name;
        size_t second = runs[1].first;
        EXPECT_NEAR(p.StoodFor(second), on2, 2 * perSample) << name;
        EXPECT_NEAR(p.DelayOf(second), delay, d.GridCycles() + 2 * perSample) << name;
        EXPECT_NEAR(double(runs[1].second - second) / kRate - ramp, (off2 - on2) / kTimer,
                    2.0 / kRate)
            << name;
      }
    }
  }
}

// A device that stops asking for a while in the middle of a tone: a short stall is left
// alone, the next buffer going on from where the last ended; a longer one is pulled back by at
// most the slew; one past the resync sets the clock anew, the buffer at the device's delay.
TEST(SoundClock, AStallIsLeftAlonePulledOrSetAnewByItsLength) {
  const double tick = 65536;
  for (const Device& d : kDevices) {
    const frontend::SoundClock::Params& q = d.params;
    struct Case {
      const char* what;
      double stallSeconds;
      double step;   // cycles from where the last buffer ended to where the next stands
      bool setAnew;  // instead: the next stands the device's delay before its request
    } cases[] = {{"short", q.slackSeconds / 2, 0, false},
                 {"longer", (q.slackSeconds + q.resyncSeconds) / 2, q.slewSeconds * kTimer, false},
                 {"past the resync", 2 * q.resyncSeconds, 0, true}};
    for (const Case& c : cases) {
      const std::string name = d.name + ", a " + c.what + " stall";
      const double firstAsk = 100000, on = firstAsk + 0.1 * kTimer, off = on + 60 * tick;
      // The stall comes half a second into the tone.
      size_t stallAt = size_t((on + 0.5 * kTimer - firstAsk) / d.BufferCycles());
      Played p = Play(
          d,
          Asks(d, firstAsk, 1, BuffersThrough(d, firstAsk, off), stallAt, c.stallSeconds * kTimer),
          {{on, 184}, {off, 0}});
      ASSERT_EQ(fixtures::SoundRuns(p.s).size(), 1u) << name;
      double ended = p.stood[stallAt - 1] + d.BufferCycles();
      if (c.setAnew) {
        EXPECT_NEAR(p.asked[stallAt] - p.stood[stallAt], d.DelayCycles(), 1.0) << name;
      } else {
        EXPECT_NEAR(p.stood[stallAt] - ended, c.step, 1.0) << name;
      }
    }
  }
}

}  // namespace
