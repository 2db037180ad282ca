// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "fuzz/game_run.h"

#include "fonts/fonts.h"
#include "game/game.h"
#include "library/library.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "tests/support/scan_codes.h"

namespace fuzz {
namespace {

using platform::Cycles;
using platform::kTimerHz;

// The cast drops any fraction of a cycle, so a scripted time lands on the cycle at or just before
// the one asked for.
constexpr Cycles Seconds(double s) { return Cycles(s * double(kTimerHz)); }

// The headless host, watching the speaker so that a tone left sounding shows.
class WatchingHost : public platform::HeadlessHost {
 public:
  explicit WatchingHost(Options options) : HeadlessHost(options) {}
  // Only the latest divisor counts: zero means silence, so after the run the flag tells whether a
  // tone was left on. The call goes on to the base host, which still has to do its own part.
  void Speaker(uint32_t divisor) override {
    sounding_ = divisor != 0;
    HeadlessHost::Speaker(divisor);
  }
  void Present(const uint8_t* pixels, const uint8_t* dac) override {
    // Sampled as the frame is handed over, while the cursor still stands where the drawing of that
    // frame left it.
    cursorX_.push_back(GetX());
    HeadlessHost::Present(pixels, dac);
  }
  bool Sounding() const { return sounding_; }
  const std::vector<int16_t>& CursorX() const { return cursorX_; }

 private:
  bool sounding_ = false;
  std::vector<int16_t> cursorX_;
};

}  // namespace

GameEnding RunGame(const GameScript& script) {
  platform::HeadlessHost::Options options;
  options.keepPixels = false;
  options.timeLimit = Seconds(script.limitSeconds);
  WatchingHost host(options);
  if (script.stick) host.StickAt(0, true, 0, 0, 0);
  if (script.shortGame) {
    double t = script.start;
    // With start 0.4 the spaces fall at 0.4, 1.0 and 1.6 s and t leaves the loop at 2.2. The stick
    // then moves with its button down at 3.2, swings back released at 3.6, and the game keys begin
    // at 4.0.
    if (script.stick) {
      for (int screen = 0; screen < 3; ++screen, t += 0.6)
        host.KeyAt(Seconds(t), fixtures::kSpace.scan, fixtures::kSpace.chr);
      t += 1.0;  // the dissolve
      host.StickAt(Seconds(t), true, 0.5, 0, 1);
      host.StickAt(Seconds(t + 0.4), true, -0.5, 0, 0);
      t += 0.8;
    }
    host.KeyAt(Seconds(t), fixtures::kUp.scan, fixtures::kUp.chr);
    host.KeyAt(Seconds(t + 0.3), fixtures::kRight.scan, fixtures::kRight.chr);
    host.KeyAt(Seconds(t + 0.6), fixtures::kUp.scan, fixtures::kUp.chr);
    host.KeyAt(Seconds(t + 0.9), fixtures::kLeft.scan, fixtures::kLeft.chr);
    host.KeyAt(Seconds(t + 1.5), fixtures::kEscape.scan, fixtures::kEscape.chr);
    // Comes 3.5 s after Escape, so it matters only when Escape has not ended the game.
    host.QuitAt(Seconds(t + 5));
  }
  // Has to come before Run, since the host plays back what was scripted beforehand.
  if (script.more) script.more(host);

  GameEnding e;
  e.exitCode = host.Run([] { BlorpMain(); });
  e.timedOut = host.TimedOut();
  e.output = host.Output();
  e.frames = int(host.Frames().size());
  e.displayOpen = host.DisplayOpen();
  e.speakerOn = host.Sounding();
  e.blocks = platform::OutstandingBlocks();
  // Each close that succeeds means the game left that handle open; trying them all also frees them
  // before the next run in this process.
  for (int handle = 1; handle < 256; ++handle) e.files += DosClose(uint16_t(handle)) ? 1 : 0;
  e.lastToneHz = host.Tones().empty() ? 0 : host.Tones().back().hertz;
  e.cursorX = host.CursorX();
  for (const platform::PresentedFrame& f : host.Frames()) e.frameTimes.push_back(f.time);
  return e;
}

GameEnding RunShortGame(bool stick, double limitSeconds, double start) {
  GameScript script;
  script.stick = stick;
  script.start = start;
  script.limitSeconds = limitSeconds;
  return RunGame(script);
}

std::string FirstLine(const std::string& output) {
  size_t end = output.find("\r\n");
  return output.substr(0, end == std::string::npos ? output.size() : end);
}

// Strips just one closing line end, so "a\r\nb\r\n" gives "b", while "a\r\n\r\n" gives "".
std::string LastLine(const std::string& output) {
  std::string text = output;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  size_t start = text.rfind("\r\n");
  return start == std::string::npos ? text : text.substr(start + 2);
}

// The first fault found is the one reported. A hang is tested first because a run cut short may
// well leave the window, speaker or memory in use too.
std::string FaultIn(const GameEnding& e) {
  if (e.timedOut) return "hang: still running at the time limit";
  if (e.displayOpen) return "the window was left open";
  if (e.speakerOn) return "the speaker was left sounding";
  if (e.blocks) return std::to_string(e.blocks) + " memory blocks not given back";
  if (e.files) return std::to_string(e.files) + " files left open";
  // Tested here because LastLine gives the same text with or without the closing line end.
  if (e.output.size() < 2 || e.output.compare(e.output.size() - 2, 2, "\r\n") != 0)
    return "output does not end with a line end";
  std::string first = FirstLine(e.output), last = LastLine(e.output);
  if (e.exitCode == 0) {
    if (first != "BLORP Version 1.04 ") return "exit 0 without the version line";
    if (last != "Goodbye ! ") return "exit 0 without \"Goodbye ! \"";
    return "";
  }
  if (e.exitCode == 1) {
    bool message = last == " Error reading modern28.fgf from blorp.dat " ||
                   last == " Error reading sterlg13.fgf from blorp.dat " ||
                   last == " Error ope*ning blorp.dat file ";
    if (!message) return "exit 1 without a start-up message";
    // A start-up failure has to stop the program before anything is presented, so even one frame
    // makes exit 1 a fault.
    if (e.frames) return "exit 1 after frames were shown";
    return "";
  }
  return "exit code " + std::to_string(e.exitCode);
}

}  // namespace fuzz
