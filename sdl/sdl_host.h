// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The SDL2 host: a real window, keyboard, joystick 1, the speaker through SDL audio, and the
// monotonic clock. All of SDL lives on one window thread that the host starts; the machine's
// thread only hands over frames and picks up input, so presenting a frame never waits on the
// display except when the frame before it has not yet had its refresh. These are the Host
// calls, made on the machine's thread; the window thread's pieces each have their own file.
#pragma once

#include <memory>
#include <string>

#include "frontend/config/settings.h"
#include "frontend/keys/keys.h"
#include "platform/host.h"

namespace sdlhost {

// What the program asks of the host, fixed at construction.
struct HostConfig {
  // ---- The window ----
  frontend::WindowSettings window;  // as it opens; the display: none such, the first
  // ---- Sound ----
  int volume = 100;   // per cent of the full level
  bool mute = false;  // silent until the mute key (F8)
  // ---- Files and keys ----
  std::string screenshots;  // the folder F12 saves into, made on first use; "": here
  frontend::ScreenshotSize screenshotSize = frontend::ScreenshotSize::kExact;  // what F12 saves
  frontend::KeyBindings bindings;  // keys beside the game's own
  // ---- The end ----
  // Given the window (size in a window, fullscreen, display) and the mute as the player left
  // them, once, when the host ends; null: nothing is kept.
  const frontend::SessionEnd* end = nullptr;
};

class SdlHost final : public platform::Host {
 public:
  // Starts the window thread and returns once SDL's video is up (or known to be missing). The
  // joystick and the sound device start on that thread meanwhile; the first Pump() waits until
  // joystick 1 is known.
  explicit SdlHost(HostConfig config = {});
  ~SdlHost() override;  // as End, without handing anything back
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // ---- Signals ----
  // Async-signal-safe, for the stop signals' handlers: the machine is asked to quit, as input
  // that ends its sleep, and the next Pump() delivers it.
  static void NoteStopSignal();

  // ---- The end ----
  // Closes the window and silences the sound, then hands config.end the window and the mute as
  // the player left them; once, for a host that is done without ending the process (a replay).
  void End();

  // ---- Sound ----
  // The sound device rests (closed: no SDL audio thread, no stream on the server) once the
  // speaker has been silent, its last tone faded out, for two seconds; a tone opens it at
  // once. False with no sound at all.
  bool SoundResting();

  // ---- Host ----
  bool DisplayAvailable() override;     // a real display: not SDL's offscreen or dummy fallback
  bool SetDisplay(bool open) override;  // the "BLORP" window as configured, resizable
  void Present(const uint8_t* pixels, const uint8_t* dac) override;
  platform::Cycles Now() override;                       // timer cycles since the host started
  void SleepUntil(platform::Cycles until) override;      // wakes early for a quit
  void AwaitKeystroke(platform::Cycles until) override;  // and for any input
  void Pump() override;
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;                               // local time
  void WriteOutput(const char* bytes, size_t count) override;  // write errors are ignored
  // End, then exit(code).
  [[noreturn]] void Exit(int code) override;

  struct State;

 private:
  void Stop();
  void Sleep(platform::Cycles until, bool onInput);
  std::unique_ptr<State> state_;
};

}  // namespace sdlhost
