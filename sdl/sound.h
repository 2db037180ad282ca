// The speaker through SDL's sound: who opens the audio device, what its callback plays, and
// how it rests. The device rests (paused, SDL asks for no samples) once the speaker has been
// silent, its last tone faded out, for half a second; a tone wakes it at once.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "sdl/shared.h"

namespace sdlhost {

constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 240;  // 5 ms a buffer

// ---- The window thread ----
void StartSound(Shared& shared);  // opens the device, paused; with none the synth is dropped
void RestSound(Shared& shared);   // pauses a device long quiet, resumes one a tone waits for
void CloseSound(Shared& shared);  // after it the callback never runs again

// ---- Volume (the host before the threads start, then the window thread) ----
// The speaker at the configured volume, or silent; the game's timing is the same either way.
void SetMute(Shared& shared, bool mute);
bool Muted(Shared& shared);

// ---- The machine's thread ----
// From now on the speaker sounds 1,193,182 / divisor Hz (0: silent). True when the device
// rests and the window thread must be woken to resume it.
bool ChangeSpeaker(Shared& shared, platform::Cycles now, uint32_t divisor);
bool SoundResting(Shared& shared);  // false with no device
// Lets the speaker's last changes reach the device and its buffers play out, for at most
// 300 ms of sound: the leaving tone ends just before the program does.
void DrainSound(Shared& shared);

}  // namespace sdlhost
