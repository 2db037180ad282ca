// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sound device, its callback on SDL's audio thread, and its rest between tones.
#include "sdl/sound.h"

#include <cstring>

#include "platform/machine.h"

namespace sdlhost {
namespace {

constexpr int kAudioDrainMs = 300;  // at the end, the last tone is heard out for at most this

// SDL's audio thread.
void AudioCallback(void* user, Uint8* stream, int length) {
  Shared& s = *static_cast<Shared*>(user);
  float* out = reinterpret_cast<float*>(stream);
  size_t count = size_t(length) / sizeof(float);
  bool fellQuiet = false;
  {
    std::lock_guard<std::mutex> lock(s.audioMutex);
    if (!s.synth) {
      std::memset(stream, 0, size_t(length));
      return;
    }
    s.synth->Render(out, count, s.soundClock.Buffer(s.Now(), *s.synth, count));
    if (!s.synth->Quiet()) {
      s.quietSeen = false;
    } else if (!s.quietSeen) {
      s.quietSeen = true;
      s.quietSince = s.Now();
      fellQuiet = true;
    }
  }
  // The window thread sleeps until the rest is due; it learns when that is from here.
  if (fellQuiet) s.Wake();
}

// Opens the device and starts it playing, or, with none to be had, forgets the changes
// waiting: the game goes on silent, its timing unchanged, and the next tone tries again.
bool OpenDevice(Shared& shared) {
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
    shared.quietSeen = false;
    shared.soundClock.Restart();
    if (device == 0 && shared.synth)
      shared.synth = std::make_unique<frontend::SpeakerSynth>(kSampleRate);
  }
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device != 0;
}

}  // namespace

void StartSound(Shared& shared) {
  bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenDevice(shared);
  // Without a device SDL's sound would still watch for cards in a thread of its own.
  if (!up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.soundStarted = true;
  if (!up) shared.synth.reset();  // no sound at all: the game runs silent, its timing unchanged
}

int RestSound(Shared& shared) {
  SDL_AudioDeviceID closing = 0;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    if (!shared.synth) return -1;
    if (shared.audio == 0) {
      if (shared.synth->Quiet()) return -1;
    } else {
      if (!shared.synth->Quiet() || !shared.quietSeen) return -1;
      double quiet = double(shared.Now() - shared.quietSince) / platform::kTimerHz;
      if (quiet < kAudioRestSeconds) return int((kAudioRestSeconds - quiet) * 1000) + 1;
      // From here a change finds the device closed and wakes this thread to open it.
      closing = shared.audio;
      shared.audio = 0;
    }
  }
  // Not under audioMutex: SDL holds its device lock around the callback, which takes that.
  if (closing != 0) {
    SDL_CloseAudioDevice(closing);
    return RestSound(shared);  // a tone may have come meanwhile
  }
  OpenDevice(shared);
  return RestSound(shared);
}

void CloseSound(Shared& shared) {
  SDL_AudioDeviceID device;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    device = shared.audio;
    shared.audio = 0;
    shared.synth.reset();  // nothing opens it again
  }
  if (device != 0) SDL_CloseAudioDevice(device);
}

void SetMute(Shared& shared, bool mute) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.muted = mute;
  double volume = std::clamp(shared.config.volume, 0, 100) / 100.0;
  if (shared.synth) shared.synth->SetGain(mute ? 0 : volume);
}

bool Muted(Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  return shared.muted;
}

bool ChangeSpeaker(Shared& shared, platform::Cycles now, uint32_t divisor) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  if (!shared.synth) return false;
  // Silence on a device closed in silence changes nothing, and is no reason to open it.
  if (divisor == 0 && shared.audio == 0 && shared.synth->Quiet()) return false;
  shared.synth->Change(now, divisor);
  return divisor != 0 && shared.audio == 0;
}

bool SoundResting(Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  return shared.soundStarted && shared.synth && shared.audio == 0;
}

void DrainSound(Shared& shared) {
  // A device still opening counts as sounding: its synth is either heard out or, should the
  // opening fail, emptied.
  for (int waited = 0; waited < kAudioDrainMs; waited += 5) {
    {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      if (!shared.synth || shared.synth->Quiet()) break;
    }
    frontend::SleepUntilNanos(frontend::MonotonicNanos() + 5000000);
  }
  bool sounding;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    sounding = shared.synth && shared.audio != 0;
  }
  if (sounding)
    frontend::SleepUntilNanos(frontend::MonotonicNanos() +
                              3 * kAudioSamples * 1000000000ull / kSampleRate);
}

}  // namespace sdlhost
