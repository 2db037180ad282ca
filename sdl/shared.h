// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the SDL host's threads share: the machine's thread (the Host calls), the window thread
// (every SDL call but the sound callback) and the sound's own (SDL's audio thread or the
// PulseAudio stream's, which render).
// Everything else each thread keeps to itself, in the file of the code that runs on it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "frontend/keys/keys.h"
#include "frontend/speaker/rest.h"
#include "frontend/speaker/synth.h"
#include "frontend/timing/clock.h"
#include "frontend/timing/handover.h"
#include "platform/host.h"
#include "sdl/pulse_output.h"
#include "sdl/sdl_host.h"

namespace sdlhost {

// Joystick 1 as the game port sees it: axes -1..+1, buttons 1 and 2 as bits 0 and 1.
struct StickReading {
  bool connected = false;
  double x = 0, y = 0;
  unsigned buttons = 0;
  bool operator==(const StickReading&) const = default;
};

enum class Command { kNone, kOpen, kClose, kStop };

enum class SoundOutput { kSdl, kPulse };  // SDL's audio, or our own PulseAudio stream

struct Shared {
  explicit Shared(HostConfig hostConfig);
  ~Shared();

  // Set once before any thread starts.
  const HostConfig config;
  const uint64_t startNanos = frontend::MonotonicNanos();
  platform::Cycles Now() const {
    return frontend::NanosToCycles(frontend::MonotonicNanos() - startNanos);
  }

  // ---- Under `mutex`; `changed` wakes the machine: started, command done, frame taken;
  // `inputArrived` wakes its timed sleeps, which a frame taken must not cut short ----
  std::mutex mutex;
  std::condition_variable changed;
  std::condition_variable inputArrived;
  // The window thread writes, the machine reads.
  bool started = false;     // video is up or known missing: the host may be used
  bool stickKnown = false;  // joystick 1 is open or known missing
  bool videoUp = false, displayReal = false;
  bool windowOpen = false;
  frontend::WindowSettings window;  // from the configuration, then as the player changes it
  // The machine asks, the window thread carries it out and answers.
  Command command = Command::kNone;
  bool commandDone = false, commandResult = false;
  // The machine puts a frame, the window thread takes it (or drops it on closing).
  frontend::FrameSlot frame;
  // Input: the window thread adds, the machine's Pump() takes.
  std::vector<frontend::Keystroke> keys;
  bool quitRequested = false;  // window thread (and Pump, for a stop signal)
  bool quitDelivered = false;  // Pump
  // The X connection is gone and the window thread parked for good in Xlib's handler: the
  // machine's thread carries on without it. Written under `mutex`, read anywhere.
  std::atomic<bool> displayLost{false};
  StickReading stick;
  bool stickChanged = true;  // the first Pump() tells the machine about joystick 1
  // inputCount grows with every input and every quit, quitCount with quits alone: a sleep
  // waiting for a keystroke wakes on a change of the first, every other sleep of the second.
  uint64_t inputCount = 0, quitCount = 0;
  bool awaitingInput = false;  // the machine sleeps until a keystroke
  void NoteInput() {           // `mutex` held
    ++inputCount;
    if (awaitingInput) inputArrived.notify_all();
  }
  void NoteQuit() {  // `mutex` held
    ++inputCount;
    ++quitCount;
    inputArrived.notify_all();
  }
  void RequestQuit();  // takes `mutex`: quit once, as input
  // Takes `mutex`: the display is lost; quit, and end every wait on the window thread.
  void LoseDisplay();

  // ---- Waking the window thread out of its wait: any thread but the window's calls Wake() ----
  // Counts wakes for a window thread that waits on the X connection itself; -1 for none.
  // Made with the state and closed with it, so that a late Wake never writes another file.
  const int wakeFd;
  std::atomic<uint32_t> wakeEvent{0};      // SDL's event number for it, set once; 0 for none
  std::atomic<bool> wakePosted{false};     // a wake event is in SDL's queue; the window clears it
  std::atomic<bool> sticksPresent{false};  // the window thread polls instead of waiting on SDL
  std::mutex pollMutex;                    // guards pollWake, for the polling wait
  std::condition_variable pollChanged;
  bool pollWake = false;
  void Wake();

  // ---- Sound, under `audioMutex`: the machine changes the speaker, the window thread opens
  // and closes the device, the callback (SDL's audio thread or the PulseAudio stream's)
  // renders ----
  std::mutex audioMutex;
  // Made by the host before the window thread starts, so that tones asked for while the
  // device opens are kept; dropped when there is no sound at all.
  std::unique_ptr<frontend::SpeakerSynth> synth;
  bool muted = false;                      // the window thread toggles it; the synth's gain follows
  bool soundStarted = false;               // the window thread's first opening was tried
  SoundOutput output = SoundOutput::kSdl;  // chosen by that first opening, for good
  // The device, written by the window thread: one of these while open, none while closed
  // to rest.
  SDL_AudioDeviceID audio = 0;
  std::unique_ptr<PulseOutput> pulse;
  bool pulseLost = false;        // the stream's thread found the server gone; the window closes it
  uint64_t soundGeneration = 0;  // counts the speaker's changes and the mute's, for the stream
  bool DeviceOpen() const { return audio != 0 || pulse != nullptr; }
  frontend::SoundClock soundClock;  // restarted by the window thread on each opening
  frontend::SoundRest soundRest;    // of kAudioRestSeconds: likewise, and told of each buffer
};

}  // namespace sdlhost
