// The sound device, its callback on SDL's audio thread, and its rest between tones.
#include "sdl/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine.h"

namespace sdlhost {
namespace {

constexpr double kAudioDelaySeconds = 0.008;  // speaker changes sound this long after they happen
constexpr double kAudioResyncSeconds = 0.05;  // beyond this the sound clock jumps to the machine's
constexpr double kAudioSlewSeconds = 0.0003;  // otherwise it is pulled back at most this a buffer
constexpr int kAudioDrainMs = 300;  // at the end, the last tone is heard out for at most this
constexpr double kAudioRestSeconds = 0.5;  // silent this long after a fade-out, the device pauses

// SDL's audio thread.
void AudioCallback(void* user, Uint8* stream, int length) {
  Shared& s = *static_cast<Shared*>(user);
  float* out = reinterpret_cast<float*>(stream);
  size_t count = size_t(length) / sizeof(float);
  std::lock_guard<std::mutex> lock(s.audioMutex);
  if (!s.synth) {
    std::memset(stream, 0, size_t(length));
    return;
  }
  // This buffer is heard about one delay after the time it stands for; a sound clock that has
  // drifted is pulled back gently, or set anew after a stall.
  double target = double(s.Now()) - kAudioDelaySeconds * platform::kTimerHz;
  double error = target - s.audioCursor;
  if (!s.audioCursorSet || std::abs(error) > kAudioResyncSeconds * platform::kTimerHz) {
    s.audioCursor = target;
    s.audioCursorSet = true;
  } else {
    double slew = kAudioSlewSeconds * platform::kTimerHz;
    s.audioCursor += std::clamp(error / 32, -slew, slew);
  }
  s.synth->Render(out, count, s.audioCursor);
  s.audioCursor += double(count) * s.synth->CyclesPerSample();
  if (!s.synth->Quiet()) {
    s.quietSeen = false;
  } else if (!s.quietSeen) {
    s.quietSeen = true;
    s.quietSince = s.Now();
  }
}

}  // namespace

void StartSound(Shared& shared) {
  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kAudioSamples;
    want.callback = &AudioCallback;
    want.userdata = &shared;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Without a device SDL's sound would still watch for cards in a thread of its own.
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.audio = device;
  shared.audioPaused = true;  // as SDL opens it: RestSound starts it once a tone waits
  // No device: the game runs silent with its timing unchanged.
  if (device == 0) shared.synth.reset();
}

void RestSound(Shared& shared) {
  int pause = -1;
  SDL_AudioDeviceID device;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    device = shared.audio;
    if (device == 0 || !shared.synth) return;
    if (shared.audioPaused && !shared.synth->Quiet()) {
      shared.audioPaused = false;
      shared.audioCursorSet = false;  // the sound clock starts afresh from the machine's
      shared.quietSeen = false;
      pause = 0;
    } else if (!shared.audioPaused && shared.synth->Quiet() && shared.quietSeen &&
               double(shared.Now() - shared.quietSince) >=
                   kAudioRestSeconds * platform::kTimerHz) {
      // Silent and faded out: SDL stops calling back. Its device thread still writes silence.
      shared.audioPaused = true;
      pause = 1;
    }
  }
  // Not under audioMutex: SDL holds its device lock around the callback, which takes that.
  if (pause >= 0) SDL_PauseAudioDevice(device, pause);
}

void CloseSound(Shared& shared) {
  // Only this thread writes `audio`, so it is read here without the lock.
  if (shared.audio != 0) SDL_CloseAudioDevice(shared.audio);
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  shared.audio = 0;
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
  shared.synth->Change(now, divisor);
  return divisor != 0 && shared.audioPaused;
}

bool SoundResting(Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.audioMutex);
  return shared.audio != 0 && shared.audioPaused;
}

void DrainSound(Shared& shared) {
  for (int waited = 0; waited < kAudioDrainMs; waited += 5) {
    {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      if (!shared.synth || shared.audio == 0 || shared.synth->Quiet()) break;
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
