// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The host: the only way the emulated machine touches the world.
// A host supplies time, a display, input, a speaker, standard output and the process exit;
// the machine asks, the host never calls in except to deliver input from Pump().
//
// ---- Adding a host ----
// The smallest complete host is the headless one (platform/headless.h): read it first. A new
// host derives from Host, fills in the ten calls below (an eleventh, AwaitKeystroke, has a
// default), and starts the game with
//     platform::PowerOn(&host);  // power-on reset; calls TimeOfDay() once
//     BlorpMain();              // never returns: the game ends through Exit()
// The pieces every host needs but the machine does not (the speaker as a band-limited sound,
// scaling and colours, screenshots, the PC key table, frame pacing, host time in cycles) are
// in frontend/, which includes no window system; the SDL host (sdl/) shows them in use.
//
// Who calls, and when. Every call comes from the game's own thread, the one that called
// PowerOn, and only while the game runs; none comes from two threads at once.
// - Now(): at every clock read, thousands of times a second. Cheap, never blocks.
// - SleepUntil(): at every wait the game's timing makes (frames, tones, delays). Blocks until
//   the time; returning early is fine, returning late stretches the game's timing, so a host
//   ends its sleep a little early and yields the rest. Input need not end it: the game looks
//   at its keys and stick only after the wait, and Pump() delivers them then.
// - AwaitKeystroke(): while the game waits for a keystroke, a tick at a time. As SleepUntil,
//   and ended by input, so that the key is answered at once. Optional: by default a
//   SleepUntil.
// - Pump(): at every wait and input read. Must not block for long; it is the one place where
//   a host calls into the machine: PushKeystroke, SetStick and RequestQuit (machine.h).
// - Present(): whenever the shown picture changes. The host copies the frame (the buffers
//   are the machine's again on return). It may block while the frame before has not had its
//   refresh, no longer: frontend/handover.h holds that policy.
// - SetDisplay(), DisplayAvailable(): at mode changes, a few times a run; SetDisplay may block
//   while a window opens or closes.
// - Speaker(): at every tone start and stop; must not block on the sound device.
// - WriteOutput(): for each line the game prints. Exit(): once, at the end.
// A host with threads of its own (a window or sound thread) keeps them away from the machine:
// it hands frames and speaker changes over, gathers input for the next Pump(), and wakes its
// threads without waiting on them. A host without threads (a browser main loop) does its
// window work inside Pump(), SleepUntil() and Present().
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Machine time is counted in cycles of the programmable interval timer, 1,193,182 a second.
using Cycles = uint64_t;

class Host {
 public:
  virtual ~Host() = default;

  // Called by TestMode; true when a display that can show the game exists. Changes nothing.
  virtual bool DisplayAvailable() = 0;

  // Called by SetMode: true when mode 20 is entered (open the window), false when the saved
  // mode is restored (close it). Opening returns false when no display could be opened.
  virtual bool SetDisplay(bool open) = 0;

  // Called by every CopyPage onto the visual page, every SetVisualPage, every step of the
  // dissolve and by waits when the shown page changed: `pixels` is the shown page, 320 x 200
  // colour indices row by row, `dac` the colour table, 256 x (red, green, blue), 6 bits each.
  // Every presented frame is on screen for at least one display refresh, in order; a host may
  // block here for up to one refresh while the previous frame has not been shown yet.
  virtual void Present(const uint8_t* pixels, const uint8_t* dac) = 0;

  // Called by every clock read; returns the time in timer cycles, never going backwards.
  virtual Cycles Now() = 0;

  // Called by every wait; sleeps until Now() reaches `until`, and may return earlier (callers
  // loop). Never burns the processor.
  virtual void SleepUntil(Cycles until) = 0;

  // Called while the game waits for a keystroke with the keyboard buffer empty: sleeps as
  // SleepUntil does, and returns as soon as input arrives. A host whose sleeps all end on
  // input leaves it as it is.
  virtual void AwaitKeystroke(Cycles until) { SleepUntil(until); }

  // Called by every wait and every keyboard or stick read before it looks: delivers what the
  // player did since the last call through platform::PushKeystroke, platform::SetStick and
  // platform::RequestQuit (machine.h).
  virtual void Pump() = 0;

  // Called by Tone: the speaker sounds a square wave at 1,193,182 / divisor Hz from now on;
  // divisor 0 silences it. The divisor is 1 to 65,536.
  virtual void Speaker(uint32_t divisor) = 0;

  // Called once by the machine's reset; the BIOS tick count since midnight, 0 to 1,573,039,
  // from which the clock counts on and the random generator is seeded.
  virtual uint32_t TimeOfDay() = 0;

  // Called by DOS standard output: writes the bytes as they are.
  virtual void WriteOutput(const char* bytes, size_t count) = 0;

  // Called by DosExit: ends the program with the exit code; does not return.
  [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace platform
