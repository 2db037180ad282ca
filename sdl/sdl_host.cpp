// The SDL2 host's calls, on the machine's thread: they hand frames, commands and speaker
// changes to the window thread and the sound callback through the shared state, and deliver
// the input the window thread gathered.
#include "sdl/sdl_host.h"

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "frontend/clock.h"
#include "frontend/handover.h"
#include "platform/machine.h"
#include "sdl/input.h"
#include "sdl/shared.h"
#include "sdl/sound.h"
#include "sdl/window_thread.h"

namespace sdlhost {

struct SdlHost::State {
  Shared shared;
  WindowThread window{shared};
  std::thread thread;

  // ---- The machine's thread's own ----
  bool wakeOwed = false;  // a frame was handed over and the window thread not yet woken
  frontend::WakeEstimate wakeEstimate;

  void WakeIfOwed() {
    if (wakeOwed) shared.Wake();
    wakeOwed = false;
  }
};

SdlHost::SdlHost() : state_(std::make_unique<State>()) {
  // Waits end within microseconds of their time, not the default 50.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  state_->shared.synth = std::make_unique<frontend::SpeakerSynth>(kSampleRate);
  state_->thread = std::thread([s = state_.get()] { s->window.Run(); });
  std::unique_lock<std::mutex> lock(state_->shared.mutex);
  state_->shared.changed.wait(lock, [&] { return state_->shared.started; });
}

SdlHost::~SdlHost() { Stop(); }

void SdlHost::Stop() {
  if (!state_->thread.joinable()) return;
  // Xlib ends the process from the window thread when the display goes away; the window
  // thread cannot wait for itself then.
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();
    return;
  }
  DrainSound(state_->shared);
  {
    std::lock_guard<std::mutex> lock(state_->shared.mutex);
    state_->shared.command = Command::kStop;
    state_->shared.commandDone = false;
  }
  state_->shared.Wake();
  state_->thread.join();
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
  if (!s.videoUp || !state_->thread.joinable()) return !open;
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

void SdlHost::SleepUntil(platform::Cycles until) {
  Shared& s = state_->shared;
  state_->WakeIfOwed();
  uint64_t deadline = s.startNanos + frontend::CyclesToNanos(until);
  uint64_t wakeAt = state_->wakeEstimate.WakeAt(deadline);
  if (frontend::MonotonicNanos() < wakeAt) {
    std::unique_lock<std::mutex> lock(s.mutex);
    uint64_t seen = s.inputCount;
    bool input = s.inputArrived.wait_until(
        lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wakeAt)),
        [&] { return s.inputCount != seen; });
    if (input) return;
    state_->wakeEstimate.Woke(frontend::MonotonicNanos() - wakeAt);
  }
  while (frontend::MonotonicNanos() < deadline) sched_yield();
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
  if (ChangeSpeaker(state_->shared, state_->shared.Now(), divisor)) state_->shared.Wake();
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

void SdlHost::Exit(int code) {
  Stop();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace sdlhost
