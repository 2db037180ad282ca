// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The PulseAudio stream: its connection, its clock, and its writes.
#include "sdl/pulse_output.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "frontend/timing/clock.h"

namespace sdlhost {
namespace {

// The server keeps about this much queued ahead of what its sink has mixed, and asks for more
// whenever this much has been mixed: the refills wake the thread ten times a second, where a
// stream rendered as it is asked for (SDL's, in libpulse's default pieces of a quarter of its
// queue) woke six hundred times. The server sets its sink's latency to (queue - 2 x request)
// / 2, 5 ms. With a shot every frame, half the request woke 40 % more often and twice it
// rendered more ahead for every change; neither came out cheaper.
constexpr double kQueueSeconds = 0.210;
constexpr double kRequestSeconds = 0.100;
// A write reaches the server's sink this long after it is made, most of the time.
constexpr double kTransitSeconds = 0.003;
// After a change this much past the samples whose time has passed is rendered first, and
// the rest after it in the same write only if that is expected to take no longer than this.
constexpr size_t kSoonSamples = 960;  // 20 ms, beyond the change's own place
constexpr double kRenderSeconds = 0.001;
// The stream's clock is measured again this often, for a sound card's drift from ours; and
// once this soon after the stream opens: the first measurement, taken as it opens, was off by
// up to 3.5 ms in 14 openings where the later ones were within 0.6 ms, and a stream that plays
// earlier than it is taken to leaves a change's write too little time (once in 14 single
// shots the fade at a tone's end came too late to be heard, and the tone stopped with a step).
constexpr pa_usec_t kClockEveryUsec = 1000000;
constexpr pa_usec_t kFirstClockUsec = 30000;
// The delay covers the sink mixing a stretch ahead, the transit, the margin the rendering
// leaves for changes on their way, and this much for the thread being woken late.
constexpr double kSlackSeconds = 0.003;
// A server that has not taken the stream this long after the connection began (stopped, say,
// or swamped) counts as none: the game goes on silent and tries again at a later tone.
constexpr pa_usec_t kConnectUsec = 200000;

}  // namespace

struct PulseOutput::State {
  int sampleRate = 0;
  uint64_t clockStart = 0;
  Update update = nullptr;
  Lost lost = nullptr;
  void* user = nullptr;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  int pokeFd = -1;
  pa_io_event* pokeEvent = nullptr;
  bool open = false;        // the stream plays: written from here on
  bool failed = false;      // the connection or the stream failed, or took too long
  bool timedOut = false;    // the server did not answer in time (it is there, or was)
  bool reportLoss = false;  // the output is handed over: a failure is told through `lost`
  pa_time_event* connectTimer = nullptr;
  frontend::AheadStream ahead;
  int64_t writeIndex = 0;   // the server's, in samples: where its next write lands
  std::vector<float> held;  // what a write after a change sends first
  double sinkSeconds = 0;   // the sink's configured latency
  pa_time_event* clockTimer = nullptr;
  uint64_t timingAsked = 0, timingReceived = 0;

  bool Connect(bool awaitAnswer);
  void Fail();
  bool OpenStream();
  bool StartClock();
  void Started();
  void AskClock();
  bool Clock(int64_t& sample, double& cycle);
  void Write();
  void Send(int64_t first, const float* samples, size_t count);
  void Close();
};

namespace {

void SignalState(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

// The connection is made step by step on the loop's thread, each step in the callback of the
// one before: no thread waits on the server, so one that stops answering holds nothing up,
// and the connection's timer gives it up.
void ContextState(pa_context* context, void* self) {
  auto& s = *static_cast<PulseOutput::State*>(self);
  pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY && !s.stream && !s.failed && !s.OpenStream()) s.Fail();
  if (!PA_CONTEXT_IS_GOOD(state)) s.Fail();
}

void StreamState(pa_stream* stream, void* self) {
  auto& s = *static_cast<PulseOutput::State*>(self);
  pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY && !s.ahead.Started() && !s.failed && !s.StartClock()) s.Fail();
  if (!PA_STREAM_IS_GOOD(state)) s.Fail();
}

void TimingDone(pa_stream*, int success, void* self) {
  auto& s = *static_cast<PulseOutput::State*>(self);
  s.timingReceived = frontend::MonotonicNanos();
  if (!success || s.failed) return s.Fail();
  s.Started();
}

void ConnectDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto& s = *static_cast<PulseOutput::State*>(self);
  if (s.open || s.failed) return;
  s.timedOut = true;
  s.Fail();
}

// The timer's measurement, for the writer to take where a jump is not heard.
void ClockMeasured(pa_stream*, int success, void* self) {
  auto& s = *static_cast<PulseOutput::State*>(self);
  s.timingReceived = frontend::MonotonicNanos();
  int64_t sample;
  double cycle;
  // An answer slower than a transit says too little; the next one will do.
  bool quick = double(s.timingReceived - s.timingAsked) < kTransitSeconds * 1e9;
  if (success && quick && s.Clock(sample, cycle)) s.ahead.Measure(sample, cycle);
}

void ClockDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  static_cast<PulseOutput::State*>(self)->AskClock();
}

void Requested(pa_stream*, size_t, void* self) { static_cast<PulseOutput::State*>(self)->Write(); }

void Poked(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  uint64_t count;
  if (read(fd, &count, sizeof count) < 0) return;
  static_cast<PulseOutput::State*>(self)->Write();
}

}  // namespace

bool PulseOutput::State::Connect(bool awaitAnswer) {
  loop = pa_threaded_mainloop_new();
  if (!loop) return false;
  pa_threaded_mainloop_set_name(loop, "blorp-sound");
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "blorp");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "blorp");
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
  context = pa_context_new_with_proplist(api, "blorp", props);
  pa_proplist_free(props);
  if (!context) return false;
  pokeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (pokeFd < 0) return false;
  pokeEvent = api->io_new(api, pokeFd, PA_IO_EVENT_INPUT, &Poked, this);
  pa_context_set_state_callback(context, &ContextState, this);
  // Never start a server: a desktop without one plays through SDL's other drivers instead.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  connectTimer = pa_context_rttime_new(context, pa_rtclock_now() + kConnectUsec, &ConnectDue, this);
  if (!connectTimer) return false;
  reportLoss = !awaitAnswer;
  pa_threaded_mainloop_lock(loop);
  if (pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_unlock(loop);
    return false;
  }
  // The connection's timer ends this wait within its time, whatever the server does.
  while (awaitAnswer && !open && !failed) pa_threaded_mainloop_wait(loop);
  // A server that was there and did not answer keeps the output, lost at once, so that a later
  // tone tries it again; with none there at all, SDL's drivers may find another device.
  bool kept = !failed || timedOut;
  if (kept && !reportLoss) {
    reportLoss = true;
    if (failed) lost(user);
  }
  pa_threaded_mainloop_unlock(loop);
  return kept;
}

// On the loop's thread, the loop locked: a step failed. Told once, and only once handed over.
void PulseOutput::State::Fail() {
  if (!failed) {
    failed = true;
    if (reportLoss) lost(user);
  }
  SignalState(loop);
}

// The loop locked from here on.
bool PulseOutput::State::OpenStream() {
  pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(sampleRate), 1};
  stream = pa_stream_new(context, "speaker", &spec, nullptr);
  if (!stream) return false;
  pa_stream_set_state_callback(stream, &StreamState, this);
  auto bytes = [&](double seconds) { return uint32_t(seconds * sampleRate) * sizeof(float); };
  pa_buffer_attr attr{};
  attr.maxlength = uint32_t(-1);
  attr.tlength = bytes(kQueueSeconds);
  // Never held back to fill up again: the stream plays on through a write that comes late
  // (silence, where it did not arrive), so its samples keep their times.
  attr.prebuf = 0;
  attr.minreq = bytes(kRequestSeconds);
  attr.fragsize = uint32_t(-1);
  return pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                    nullptr) >= 0;
}

// Where the stream stands, from the timing the server last gave: the sample it reads next
// and the time that sample is played (its sink's latency from then). The answer is taken to
// stand for the moment it was asked for, the earliest it can: a late answer (the thread woken
// late for it) then puts the samples later than they play, never earlier, which would leave
// their writes too late.
bool PulseOutput::State::Clock(int64_t& sample, double& cycle) {
  const pa_timing_info* t = pa_stream_get_timing_info(stream);
  if (!t || t->read_index_corrupt || timingReceived < timingAsked) return false;
  uint64_t at = timingAsked + t->sink_usec * 1000;
  sample = t->read_index / int64_t(sizeof(float));
  cycle = double(frontend::NanosToCycles(at - clockStart));
  return true;
}

// The stream's clock, asked once before anything is written. No timing updates follow but
// the timer's, so the thread wakes for the server's requests, the pokes and that alone.
bool PulseOutput::State::StartClock() {
  timingAsked = frontend::MonotonicNanos();
  timingReceived = 0;
  pa_operation* op = pa_stream_update_timing_info(stream, &TimingDone, this);
  if (!op) return false;
  pa_operation_unref(op);
  return true;
}

// The clock's answer came: the stream starts on it and is written at once.
void PulseOutput::State::Started() {
  const pa_timing_info* t = pa_stream_get_timing_info(stream);
  int64_t sample;
  double cycle;
  if (!t || !Clock(sample, cycle)) return Fail();
  sinkSeconds = double(t->configured_sink_usec) / 1e6;
  double safe = sinkSeconds + kTransitSeconds;
  double delay = safe + frontend::AheadStream::kMarginSeconds + kSlackSeconds;
  ahead.Start(sample, cycle, safe, delay);
  pa_stream_set_write_callback(stream, &Requested, this);
  clockTimer = pa_context_rttime_new(context, pa_rtclock_now() + kFirstClockUsec, &ClockDue, this);
  open = true;
  Write();
  SignalState(loop);
}

void PulseOutput::State::AskClock() {
  timingAsked = frontend::MonotonicNanos();
  if (pa_operation* op = pa_stream_update_timing_info(stream, &ClockMeasured, this))
    pa_operation_unref(op);
  pa_context_rttime_restart(context, clockTimer, pa_rtclock_now() + kClockEveryUsec);
}

// On the loop's thread: whatever the speaker and the server ask for now, written where it
// goes. After a change, what it makes due soon is rendered first; the rest goes in the same
// write when, going by how long that took, rendering it cannot make the first part late (a
// second write wakes the thread a fifth as often again), in a write of its own after it
// otherwise: 200 ms of the lowest tone, 220 Hz, take 1.3 ms to render here, twenty times
// that under AddressSanitizer, and the sink takes a change's first sample 8 ms after it is
// made at the earliest.
void PulseOutput::State::Write() {
  if (!open || failed) return;
  size_t wanted = pa_stream_writable_size(stream);
  if (wanted == size_t(-1)) wanted = 0;
  const int64_t until = writeIndex + int64_t(wanted / sizeof(float));
  const uint64_t began = frontend::MonotonicNanos();
  frontend::AheadStream::Piece soon = update(user, ahead, until, kSoonSamples);
  int64_t rest = std::max(ahead.End(), until) - ahead.CurrentEnd();
  if (rest <= 0) {
    Send(soon.first, ahead.Samples(), soon.count);
    return;
  }
  double took = double(frontend::MonotonicNanos() - began) / 1e9;
  double perSample = took / double(std::max<size_t>(soon.count, kSoonSamples));
  if (soon.count > 0 && took + perSample * double(rest) > kRenderSeconds) {
    Send(soon.first, ahead.Samples(), soon.count);
    soon.count = 0;
  }
  held.assign(ahead.Samples(), ahead.Samples() + soon.count);
  frontend::AheadStream::Piece after = update(user, ahead, until, INT64_MAX);
  if (soon.count > 0 && after.first == soon.first + int64_t(soon.count)) {
    held.insert(held.end(), ahead.Samples(), ahead.Samples() + after.count);
    Send(soon.first, held.data(), held.size());
    return;
  }
  Send(soon.first, held.data(), held.size());
  Send(after.first, ahead.Samples(), after.count);
}

// Writes `count` samples as stream samples from `first` on, seeking there from the last
// write's end: that keeps the server's count of what it has asked for and got the same as
// libpulse's.
void PulseOutput::State::Send(int64_t first, const float* samples, size_t count) {
  if (count == 0) return;
  int64_t seek = (first - writeIndex) * int64_t(sizeof(float));
  if (pa_stream_write(stream, samples, count * sizeof(float), nullptr, seek, PA_SEEK_RELATIVE) < 0)
    return;
  writeIndex = first + int64_t(count);
}

void PulseOutput::State::Close() {
  if (!loop) return;
  pa_threaded_mainloop_lock(loop);
  for (pa_time_event** timer : {&clockTimer, &connectTimer}) {
    if (*timer) pa_threaded_mainloop_get_api(loop)->time_free(*timer);
    *timer = nullptr;
  }
  if (pokeEvent) {
    pa_threaded_mainloop_get_api(loop)->io_free(pokeEvent);
    pokeEvent = nullptr;
  }
  if (stream) {
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
  pa_threaded_mainloop_unlock(loop);
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
  loop = nullptr;
  if (pokeFd >= 0) close(pokeFd);
  pokeFd = -1;
}

std::unique_ptr<PulseOutput> PulseOutput::Open(int sampleRate, uint64_t clockStart, Update update,
                                               Lost lost, void* user, bool awaitAnswer) {
  auto state = std::make_unique<State>();
  state->sampleRate = sampleRate;
  state->clockStart = clockStart;
  state->update = update;
  state->lost = lost;
  state->user = user;
  if (!state->Connect(awaitAnswer)) {
    state->Close();
    return nullptr;
  }
  return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(state)));
}

PulseOutput::PulseOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseOutput::~PulseOutput() { state_->Close(); }

void PulseOutput::Poke() {
  uint64_t one = 1;
  if (write(state_->pokeFd, &one, sizeof one) < 0) return;  // already poked: the count grew
}

double PulseOutput::DelaySeconds() const {
  return state_->sinkSeconds + kTransitSeconds + frontend::AheadStream::kMarginSeconds +
         kSlackSeconds;
}

double PulseOutput::HeardSeconds() const {
  return DelaySeconds() + state_->sinkSeconds + frontend::SpeakerSynth::kRampSeconds;
}

}  // namespace sdlhost
