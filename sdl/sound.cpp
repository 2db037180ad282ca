// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The sound device (SDL's audio or a PulseAudio stream of our own), what it renders, and its
// rest between tones.
#include "sdl/sound.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
  bool first;
  {
    std::lock_guard<std::mutex> lock(shared.audioMutex);
    output = shared.output;
    first = !shared.soundStarted;
    shared.soundRest.Restart();
    shared.pulseLost = false;
    shared.soundClock.Restart();
  }
  if (output == SoundOutput::kPulse) {
    // Only the first opening waits for the server's answer, to know whether there is one; a
    // later one connects on the stream's thread, so a server that stops answering never holds
    // this thread, nor through it the frames, and a failure comes as a loss.
    std::unique_ptr<PulseOutput> pulse =
        PulseOutput::Open(kSampleRate, shared.startNanos, &PulseUpdate, &PulseLost, &shared, first);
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

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool SoundCardPresent() {
  bool card = false;
  if (DIR* dir = opendir("/dev/snd")) {
    while (const dirent* entry = readdir(dir))
      card = card || std::string_view(entry->d_name).starts_with("pcmC");
    closedir(dir);
  }
  return card;
}

// Whether SDL's driver `name` has something to play to. ALSA with no card (and sndio, which
// falls back to it), and PipeWire with no server, write lines of their own to standard error
// when tried; other drivers are tried.
bool DriverHasDevice(std::string_view name) {
  if (name == "alsa") return SoundCardPresent();
  if (name == "sndio") return Exists("/tmp/sndio") || SoundCardPresent();
  if (name == "pipewire") {
    const char* runtime = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == 0) runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::getenv("PIPEWIRE_REMOTE") != nullptr ||
           (runtime != nullptr && *runtime != 0 && Exists(std::string(runtime) + "/pipewire-0"));
  }
  if (name == "dsp") return Exists("/dev/dsp");
  // Tried already, straight to the server; the rest play only when asked for by name.
  return name != "pulseaudio" && name != "disk" && name != "dummy";
}

// SDL's drivers, in its order, that have something to play to, comma-separated for its hint.
std::string DriversWithDevices() {
  std::string list;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    std::string_view name = SDL_GetAudioDriver(i);
    if (!DriverHasDevice(name)) continue;
    if (!list.empty()) list.push_back(',');
    list.append(name);
  }
  return list;
}

}  // namespace

void StartSound(Shared& shared) {
  // Whatever is said instead of the drivers' own lines: none, one of the port's.
  std::string why;
  bool up = false;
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
    {
      std::lock_guard<std::mutex> lock(shared.audioMutex);
      shared.output = SoundOutput::kSdl;
    }
    std::string drivers = DriversWithDevices();
    if (drivers.empty()) {
      why = "no sound server, and no sound card";
    } else {
      SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
      SDL_ClearError();
      up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenDevice(shared);
      if (!up) why = SDL_GetError();
    }
  } else {
    SDL_ClearError();
    up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenDevice(shared);
    if (!up) why = SDL_GetError();
  }
  // Without a device SDL's sound would still watch for cards in a thread of its own.
  if (!up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Without a display the game does not start, and its sound is no matter.
  bool playing;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    playing = shared.displayReal;
  }
  if (!up && playing) {
    if (why.empty()) why = "no device could be opened";
    std::string line = "blorp: no sound: " + why + "; the game plays silent\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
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
