// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The speaker's device: a PulseAudio stream of our own (sdl/pulse_output.h) when there is a
// server and no SDL driver is asked for by name, SDL's sound otherwise; who opens it, what it
// plays, and how it rests. The device is closed once the speaker has been silent, its last
// tone faded out, for two seconds, which ends its thread and the sound server's stream; a
// tone opens it again at once, and the tone keeps its start and length.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "sdl/shared.h"

namespace sdlhost {

constexpr int kSampleRate = 48000;
// SDL's device: 10 ms a buffer: with 5 ms PulseAudio ran dry inside tones on a busy machine,
// and its audio thread woke twice as often. The sound clock's delay covers one buffer and a
// margin.
constexpr int kAudioSamples = 480;
constexpr double kAudioRestSeconds = 2.0;  // silent this long after a fade-out, it closes

// ---- The window thread ----
void StartSound(Shared& shared);  // picks the device, opens it; with none the synth is dropped
// Closes a device long quiet, opens one a tone waits for. Returns the milliseconds until it
// must be called again (-1: not before a wake: the callback wakes the window thread when
// the sound falls quiet, the machine when a tone waits).
int RestSound(Shared& shared);
void CloseSound(Shared& shared);  // after it the callback never runs again

// ---- Volume (the host before the threads start, then the window thread) ----
// The speaker at the configured volume, or silent; the game's timing is the same either way.
void SetMute(Shared& shared, bool mute);
bool Muted(Shared& shared);

// ---- The machine's thread ----
// From now on the speaker sounds 1,193,182 / divisor Hz (0: silent). True when the device
// is closed and the window thread must be woken to open it.
bool ChangeSpeaker(Shared& shared, platform::Cycles now, uint32_t divisor);
bool SoundResting(Shared& shared);  // closed to rest; false with no sound at all
// Lets the speaker's last changes reach the device and its buffers play out, for at most
// 300 ms of sound: the leaving tone ends just before the program does.
void DrainSound(Shared& shared);

}  // namespace sdlhost
