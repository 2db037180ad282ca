// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The SDL2 host's calls, on the machine's thread: they hand frames, commands and speaker
// changes to the window thread and the sound callback through the shared state, and deliver
// the input the window thread gathered.
#include "sdl/sdl_host.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/timing/clock.h"
#include "frontend/timing/handover.h"
#include "platform/machine.h"
#include "sdl/input.h"
#include "sdl/shared.h"
#include "sdl/sound.h"
#include "sdl/window_thread.h"

namespace sdlhost {

struct SdlHost::State {
  explicit State(HostConfig config) : shared(std::move(config)) {}
  Shared shared;
  WindowThread window{shared};
  std::thread thread;
  bool parked = false;  // the window thread never ended: the display was lost under it
  bool ended = false;   // End has handed the player's changes back

  // ---- The machine's thread's own ----
  bool wakeOwed = false;  // a frame was handed over and the window thread not yet woken
  frontend::WakeEstimate wakeEstimate;

  void WakeIfOwed() {
    if (wakeOwed) shared.Wake();
    wakeOwed = false;
  }
};

SdlHost::SdlHost(HostConfig config) : state_(std::make_unique<State>(std::move(config))) {
#ifdef __linux__
  // Waits end within microseconds of their time, not the default 50.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
  Shared& s = state_->shared;
  s.window = s.config.window;
  s.synth = std::make_unique<frontend::SpeakerSynth>(kSampleRate);
  SetMute(s, s.config.mute);
  state_->thread = std::thread([s = state_.get()] { s->window.Run(); });
  std::unique_lock<std::mutex> lock(state_->shared.mutex);
  state_->shared.changed.wait(lock, [&] { return state_->shared.started; });
}

SdlHost::~SdlHost() {
  Stop();
  // A parked window thread still stands on the state: it is never taken down under it.
  if (state_->parked) static_cast<void>(state_.release());
}

void SdlHost::Stop() {
  State& state = *state_;
  Shared& s = state.shared;
  if (!state.thread.joinable()) return;
  DrainSound(s);
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.displayLost) {
    s.command = Command::kStop;
    s.commandDone = false;
    lock.unlock();
    s.Wake();
    lock.lock();
    // SDL's own shutdown may be where the connection turns out lost.
    s.changed.wait(lock, [&] { return s.commandDone || s.displayLost; });
  }
  bool lost = s.displayLost;
  lock.unlock();
  if (!lost) {
    state.thread.join();
    return;
  }
  // The window thread stays in Xlib's handler, and nothing may call X after it; SDL is not
  // shut down. Only the sound device has to stop, as its callback uses the shared state.
  CloseSound(s);
  state.thread.detach();
  state.parked = true;
}

void SdlHost::NoteStopSignal() { sdlhost::NoteStopSignal(); }

bool SdlHost::SoundResting() { return sdlhost::SoundResting(state_->shared); }

bool SdlHost::DisplayAvailable() {
  std::lock_guard<std::mutex> lock(state_->shared.mutex);
  return state_->shared.displayReal;
}

bool SdlHost::SetDisplay(bool open) {
  Shared& s = state_->shared;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.videoUp || s.displayLost || !state_->thread.joinable()) return !open;
  if (open == s.windowOpen) return true;
  s.command = open ? Command::kOpen : Command::kClose;
  s.commandDone = false;
  lock.unlock();
  s.Wake();
  lock.lock();
  s.changed.wait(lock, [&] { return s.commandDone; });
  return s.commandResult;
}

void SdlHost::Present(const uint8_t* pixels, const uint8_t* dac) {
  Shared& s = state_->shared;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.windowOpen) return;
  if (s.frame.Pending()) {
    // The one case that waits: the frame before has not had its refresh yet.
    lock.unlock();
    state_->WakeIfOwed();
    lock.lock();
    s.changed.wait(lock, [&] { return !s.frame.Pending() || !s.windowOpen; });
    if (!s.windowOpen) return;
  }
  s.frame.Put(pixels, dac);
  // Waking the window thread costs tens of microseconds; it is done by the next Pump() or
  // wait, which come within the frame's drawing, inside the time a delay has already fixed.
  state_->wakeOwed = true;
}

platform::Cycles SdlHost::Now() { return state_->shared.Now(); }

void SdlHost::SleepUntil(platform::Cycles until) { Sleep(until, false); }

void SdlHost::AwaitKeystroke(platform::Cycles until) { Sleep(until, true); }

// Only a quit ends a sleep early, unless the game waits for a keystroke: while it plays, a key
// that woke it would only be looked at after the wait, at the cost of a wake-up for each. A
// quit not yet delivered ends it at once, and a time beyond the clock's range is waited for
// as never, which a quit still ends.
void SdlHost::Sleep(platform::Cycles until, bool onInput) {
  Shared& s = state_->shared;
  state_->WakeIfOwed();
  uint64_t deadline = frontend::SaturatingAdd(s.startNanos, frontend::CyclesToNanos(until));
  uint64_t wakeAt = state_->wakeEstimate.WakeAt(deadline);
  std::unique_lock<std::mutex> lock(s.mutex);
  const uint64_t& count = onInput ? s.inputCount : s.quitCount;
  const uint64_t seen = count;
  auto ended = [&] { return count != seen || (s.quitRequested && !s.quitDelivered); };
  if (frontend::MonotonicNanos() < wakeAt) {
    s.awaitingInput = onInput;
    bool woken = s.inputArrived.wait_until(lock, frontend::SteadyDeadline(wakeAt), ended);
    s.awaitingInput = false;
    if (woken) return;
    state_->wakeEstimate.Woke(frontend::MonotonicNanos() - wakeAt);
  }
  // The last stretch spins for the exact time; the lock is let go between looks, and a quit
  // that comes meanwhile (the stop watch or the window thread) still ends it.
  while (!ended() && frontend::MonotonicNanos() < deadline) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
}

void SdlHost::Pump() {
  Shared& s = state_->shared;
  state_->WakeIfOwed();
  std::vector<frontend::Keystroke> keys;
  bool quit = false, stickChanged = false;
  StickReading stick;
  {
    // Joystick 1 is known from the first Pump: the window thread opens it just after the start.
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return s.stickKnown; });
    keys.swap(s.keys);
    if (StopSignalled()) s.quitRequested = true;
    quit = s.quitRequested && !s.quitDelivered;
    if (quit) s.quitDelivered = true;
    stickChanged = s.stickChanged;
    s.stickChanged = false;
    stick = s.stick;
  }
  if (stickChanged) platform::SetStick(stick.connected, stick.x, stick.y, stick.buttons);
  for (const frontend::Keystroke& key : keys) platform::PushKeystroke(key.scanCode, key.charCode);
  if (quit) platform::RequestQuit();
}

void SdlHost::Speaker(uint32_t divisor) {
  // The window thread opens a resting device at once; the sound clock starts it at this
  // change, so the tone is heard whole, only later by the time the opening took.
  Shared& s = state_->shared;
  if (!ChangeSpeaker(s, s.Now(), divisor)) return;
  // With the window thread parked for good (the display lost) this one opens the device: the
  // leaving tone is still heard.
  if (s.displayLost)
    RestSound(s);
  else
    s.Wake();
}

uint32_t SdlHost::TimeOfDay() { return frontend::LocalTimeOfDayTicks(); }

void SdlHost::WriteOutput(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // closed or broken: the game goes on without its output
    bytes += n;
    count -= size_t(n);
  }
}

void SdlHost::End() {
  Stop();
  Shared& s = state_->shared;
  if (state_->ended || !s.config.end) return;
  state_->ended = true;
  frontend::PlayerChanges changes;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    changes.window = s.window;
  }
  changes.mute = Muted(s);
  std::string error = s.config.end->Keep(changes);
  std::fwrite(error.data(), 1, error.size(), stderr);
}

void SdlHost::Exit(int code) {
  End();
  std::fflush(nullptr);
  // After a lost display nothing more runs: a library's teardown could call X, and Xlib's
  // handler would then stop this thread too.
  if (state_->parked) std::_Exit(code);
  std::exit(code);
}

}  // namespace sdlhost
