// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sound device (SDL's audio or a PulseAudio stream of our own), what it renders, and its
// rest between tones.
#include "sdl/sound.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/machine.h"
#include "sdl/pulse_output.h"

namespace sdlhost {
namespace {

constexpr int kAudioDrainMs = 300;  // at the end, the last tone is heard out for at most this

// SDL's audio thread: the next samples, standing for the speaker a fixed delay ago.
void AudioCallback(void* user, Uint8* stream, int length) {
  Shared& s = *static_cast<Shared*>(user);
  float* out = reinterpret_cast<float*>(stream);
  size_t count = size_t(length) / sizeof(float);
  bool fellQuiet;
  {
    std::lock_guard<std::mutex> lock(s.audioMutex);
    if (!s.synth) {
      std::memset(stream, 0, size_t(length));
      return;
    }
    s.synth->Render(out, count, s.soundClock.Buffer(s.Now(), *s.synth, count));
    fellQuiet = s.soundRest.Rendered(s.Now(), *s.synth);
  }
  // The window thread sleeps until the rest is due; it learns when that is from here.
  if (fellQuiet) s.Wake();
}

// The PulseAudio stream's thread: the stream brought up to the speaker as it is now.
frontend::AheadStream::Piece PulseUpdate(void* user, frontend::AheadStream& ahead, int64_t until,
                                         int64_t most) {
  Shared& s = *static_cast<Shared*>(user);
  frontend::AheadStream::Piece piece;
  bool fellQuiet;
  {
    std::lock_guard<std::mutex> lock(s.audioMutex);
    if (!s.synth) return piece;
    piece = ahead.Update(*s.synth, s.Now(), s.soundGeneration, until, most);
    fellQuiet = s.soundRest.Rendered(s.Now(), *s.synth);
  }
  if (fellQuiet) s.Wake();
  return piece;
}

void PulseLost(void* user) {
  Shared& s = *static_cast<Shared*>(user);
  {
    std::lock_guard<std::mutex> lock(s.audioMutex);
    s.pulseLost = true;
  }
  s.Wake();
}

// With no device to hear them, the changes waiting are forgotten: the game goes on silent,
// its timing unchanged, and the next tone tries again. `audioMutex` held.
void ForgetChanges(Shared& s) {
  if (!s.synth) return;
  double gain = s.synth->Gain();
  s.synth = std::make_unique<frontend::SpeakerSynth>(kSampleRate);
  s.synth->SetGain(gain);
}

// Opens the device and starts it playing, or, with none to be had, forgets the changes
// waiting.
bool OpenDevice(Shared& shared) {
  SoundOutput output;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    output = shared.output;
    shared.soundRest.Restart();
    shared.pulseLost = false;
    shared.soundClock.Restart();
  }
  if (output == SoundOutput::kPulse) {
    std::unique_ptr<PulseOutput> pulse =
        PulseOutput::Open(kSampleRate, shared.startNanos, &PulseUpdate, &PulseLost, &shared);
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    // The first try keeps them for SDL's drivers to play instead.
    if (!pulse && shared.soundStarted) ForgetChanges(shared);
    shared.pulse = std::move(pulse);
    // A change made while it opened did not poke it.
    if (shared.pulse) shared.pulse->Poke();
    return shared.pulse != nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioSamples;
  want.callback = &AudioCallback;
  want.userdata = &shared;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    shared.audio = device;
    if (device == 0) ForgetChanges(shared);
  }
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device != 0;
}

// Closes whichever device `shared` had open, taken from it under `audioMutex`. Not under
// that lock: SDL holds its device lock, and libpulse its loop's, around the callback, which
// takes it.
void CloseDevice(SDL_AudioDeviceID audio, std::unique_ptr<PulseOutput> pulse) {
  if (audio != 0) SDL_CloseAudioDevice(audio);
  pulse.reset();
}

// The user's choice of SDL driver stands; otherwise a PulseAudio server (or PipeWire's), when
// there is one, is played to straight.
bool WantPulse() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == 0;
}

}  // namespace

void StartSound(Shared& shared) {
  if (WantPulse()) {
    {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      shared.output = SoundOutput::kPulse;
    }
    if (OpenDevice(shared)) {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      shared.soundStarted = true;
      return;
    }
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    shared.output = SoundOutput::kSdl;
  }
  bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenDevice(shared);
  // Without a device SDL's sound would still watch for cards in a thread of its own.
  if (!up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.soundStarted = true;
  if (!up) shared.synth.reset();  // no sound at all: the game runs silent, its timing unchanged
}

int RestSound(Shared& shared) {
  SDL_AudioDeviceID audio = 0;
  std::unique_ptr<PulseOutput> pulse;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    if (!shared.synth) return -1;
    if (!shared.DeviceOpen()) {
      if (shared.synth->Quiet()) return -1;
    } else if (shared.pulseLost) {
      // The server went away under the stream: what it did not play is forgotten.
      ForgetChanges(shared);
    } else {
      std::optional<double> left = shared.soundRest.SecondsLeft(shared.Now(), *shared.synth);
      if (!left) return -1;
      if (*left > 0) return int(*left * 1000) + 1;
    }
    if (shared.DeviceOpen()) {
      // From here a change finds the device closed and wakes this thread to open it.
      audio = std::exchange(shared.audio, 0);
      pulse = std::move(shared.pulse);
    }
  }
  if (audio != 0 || pulse) {
    CloseDevice(audio, std::move(pulse));
    return RestSound(shared);  // a tone may have come meanwhile
  }
  OpenDevice(shared);
  return RestSound(shared);
}

void CloseSound(Shared& shared) {
  SDL_AudioDeviceID audio;
  std::unique_ptr<PulseOutput> pulse;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    audio = std::exchange(shared.audio, 0);
    pulse = std::move(shared.pulse);
    shared.synth.reset();  // nothing opens it again
  }
  CloseDevice(audio, std::move(pulse));
}

void SetMute(Shared& shared, bool mute) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.muted = mute;
  double volume = std::clamp(shared.config.volume, 0, 100) / 100.0;
  if (shared.synth) shared.synth->SetGain(mute ? 0 : volume);
  ++shared.soundGeneration;
  if (shared.pulse) shared.pulse->Poke();
}

bool Muted(Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  return shared.muted;
}

bool ChangeSpeaker(Shared& shared, platform::Cycles now, uint32_t divisor) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  if (!shared.synth) return false;
  // Silence on a device closed in silence changes nothing, and is no reason to open it.
  if (divisor == 0 && !shared.DeviceOpen() && shared.synth->Quiet()) return false;
  shared.synth->Change(now, divisor);
  ++shared.soundGeneration;
  if (shared.pulse) shared.pulse->Poke();
  return divisor != 0 && !shared.DeviceOpen();
}

bool SoundResting(Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  return shared.soundStarted && shared.synth && !shared.DeviceOpen();
}

void DrainSound(Shared& shared) {
  // A device still opening counts as sounding: its synth is either heard out or, should the
  // opening fail, emptied.
  for (int waited = 0; waited < kAudioDrainMs; waited += 5) {
    {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      if (!shared.synth || shared.synth->Quiet()) break;
      // The stream's synth moves on only when the stream is written, which the server asks
      // for just ten times a second.
      if (shared.pulse) shared.pulse->Poke();
    }
    frontend::SleepUntilNanos(frontend::MonotonicNanos() + 5000000);
  }
  double tail = 0;  // what the device still holds, seconds
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    if (shared.synth && shared.pulse)
      tail = shared.pulse->HeardSeconds();
    else if (shared.synth && shared.audio != 0)
      tail = 3.0 * kAudioSamples / kSampleRate;
  }
  if (tail > 0) frontend::SleepUntilNanos(frontend::MonotonicNanos() + uint64_t(tail * 1e9));
}

}  // namespace sdlhost
