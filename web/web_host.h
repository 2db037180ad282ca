// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The browser host: the page's canvas, keys, the first game controller, the speaker through
// Web Audio, the text panel and the end of the game, over Emscripten's own APIs. One per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/keys/keys.h"
#include "platform/host.h"

namespace webhost {

// Where the page puts the demos it records and plays, in the program's file system.
inline constexpr const char* kDemoFolder = "/demos";
// The biggest demo the page plays: the program's memory holds it twice while it is read.
inline constexpr int kMaxPageDemoBytes = 2 << 20;

class WebHost final : public platform::Host {
 public:
  WebHost();

  // ---- Running (the page's Play and Play again) ----
  // Resets the machine and the game and plays until the game ends; the end (or a restart)
  // leaves the program as a script exception the page catches, so a new game can start.
  void Play();
  // Ends the game at its next wait or input read, so that Play may start it again.
  void RequestRestart();

  // ---- Demos (the page's Record and Play a demo), the desktop's --record and --play ----
  // Plays a new game as Play does, recorded as played into the file `name` in kDemoFolder;
  // comes back only when the recording cannot start, with why.
  std::string Record(const std::string& name);
  // Ends the recorded game at its next input read, as closing the desktop's window does.
  void StopRecording();
  // After a recorded game ended with `code` (0 for a restart): the demo's file closed, and
  // the desktop's line for the end of its recording, with the digest of what was shown and
  // the game's counts after it when `digest`. Empty when no recording ran.
  std::string EndRecording(int code, bool digest);
  // Whether the demo `name` in kDemoFolder would be played: empty when it would, else the
  // desktop's line refusing it. The page asks before it leaves a running game for the demo,
  // so that one refused leaves the game as it was.
  std::string CheckDemo(const std::string& name);
  // Replays the demo `name` in kDemoFolder over the page at its recorded pace, with sound;
  // Escape or a restart request leaves it. Ends as Play does, the report kept for Report().
  void Replay(const std::string& name, bool digest);
  // What ended the last replay or refused its demo, as the desktop's report says it, with
  // the digest and the counts when the replay was asked for them.
  const std::string& Report() const;

  // ---- Input from the page's handlers (between waits) ----
  // A key press by KeyboardEvent.code with the modifiers held and locks on, and whether it is
  // the key held repeating, as the desktop decides it (DecideKey): a keystroke is queued for
  // the game; the window's doings are the page's.
  frontend::KeyDoing Key(std::string_view code, frontend::Mods mods, bool repeat);
  // The keys the page's blorp.conf binds, from then on.
  void SetBindings(frontend::KeyBindings bindings);
  // Hands the page the shown picture as the desktop's screenshot PNG, to download; false
  // while nothing is shown. With `ended`, the last frame of the game that ended, which the
  // page keeps on its canvas; false when that game showed none.
  bool Screenshot(bool ended = false);

  // ---- Sound ----
  // The first key or click: from now on tones are sounded at `sampleRate` samples a second
  // (browsers forbid sound before).
  void EnableSound(int sampleRate);
  // Fills `count` mono samples for the audio callback; false once the speaker has been silent
  // for half a second, when the page suspends its audio until the next tone wakes it.
  bool RenderSound(float* out, size_t count);

  // ---- Host ----
  bool DisplayAvailable() override;                                  // a canvas exists
  bool SetDisplay(bool open) override;                               // shows or blanks the canvas
  void Present(const uint8_t* pixels, const uint8_t* dac) override;  // at most one a refresh
  platform::Cycles Now() override;                   // timer cycles since the page started
  void SleepUntil(platform::Cycles until) override;  // emscripten_sleep until then
  void Pump() override;  // queued keys, the game controller, restart requests
  void Speaker(uint32_t divisor) override;
  uint32_t TimeOfDay() override;  // local time, or the page's `tod` parameter
  void WriteOutput(const char* bytes, size_t count) override;  // to the page's text panel
  [[noreturn]] void Exit(int code) override;  // the page shows the end and offers Play again
};

}  // namespace webhost
