// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The browser host. The game runs on the page's one thread; its waits give the thread back
// to the browser through Asyncify, and the page's handlers queue input meanwhile. Everything
// the page shows or plays goes through the page's object `Module.blorpPage` (page.js).
#include "web/web_host.h"

#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"
#include "frontend/demo/demo_tap.h"
#include "frontend/demo/replay_report.h"
#include "frontend/keys/event_codes.h"
#include "frontend/keys/keys.h"
#include "frontend/picture/colours.h"
#include "frontend/picture/redraw.h"
#include "frontend/picture/scaler.h"
#include "frontend/picture/screenshot.h"
#include "frontend/speaker/rest.h"
#include "frontend/speaker/synth.h"
#include "frontend/timing/clock.h"
#include "game/game.h"
#include "game/play.h"
#include "platform/machine.h"

// ---- The page's side ----
EM_JS(void, PageSetDisplay, (int open), { Module.blorpPage.setDisplay(!!open); });
// The frame as RGBA and the areas of it that the canvas is to take (x, y, width, height each).
EM_JS(void, PagePresent, (const uint8_t* rgba, const int32_t* areas, int count),
      { Module.blorpPage.present(rgba, HEAP32.subarray(areas >> 2, (areas >> 2) + 4 * count)); });
EM_JS(int, PageFrameShown, (), { return Module.blorpPage.frameShown() ? 1 : 0; });
// A frame not yet on screen is waited for, up to a refresh or two; a hidden page never
// refreshes, so the wait is bounded.
EM_ASYNC_JS(void, PageAwaitRefresh, (), { await Module.blorpPage.awaitRefresh(); });
EM_JS(void, PageOutput, (const char* bytes, size_t count),
      { Module.blorpPage.output(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(int, PageStick, (double* axes), {
  const s = Module.blorpPage.stick();
  if (!s) return 0;
  HEAPF64[axes >> 3] = s.x;
  HEAPF64[(axes >> 3) + 1] = s.y;
  return 1 | (s.buttons << 1);
});
EM_JS(double, PageTimeOfDaySeconds, (), { return Module.blorpPage.timeOfDaySeconds(); });
// The screenshot's file, and in the tests the page it was made from.
EM_JS(void, PageScreenshot,
      (const uint8_t* png, size_t size, const uint8_t* pixels, size_t pixelCount,
       const uint8_t* dac, size_t dacSize),
      {
        Module.blorpPage.screenshot(HEAPU8.slice(png, png + size),
                                    HEAPU8.subarray(pixels, pixels + pixelCount),
                                    HEAPU8.subarray(dac, dac + dacSize));
      });
EM_JS(void, PageWakeSound, (), { Module.blorpPage.wakeSound(); });
EM_JS(void, PageSpeaker, (uint32_t divisor, double cycles),
      { Module.blorpPage.speaker(divisor, cycles); });
// A replay begins; `note` is what the demo's reading said of it (a demo cut short), or empty.
EM_JS(void, PageReplayStarts, (const char* note),
      { Module.blorpPage.replayStarts(UTF8ToString(note)); });
// The end of a game unwinds the whole program as a script exception; the page's Play catches it.
EM_JS(void, PageEnd, (int code, int restart),
      { throw {blorpEnd : true, code : code, restart : !!restart}; });

namespace webhost {
namespace {

constexpr int kWidth = frontend::PictureScaler::kSourceWidth;
constexpr int kHeight = frontend::PictureScaler::kSourceHeight;
constexpr int kPicture = kWidth * kHeight;
constexpr double kRestSeconds = 0.5;             // silent this long, the page suspends its audio
constexpr const char* kDataPath = "/blorp.dat";  // where the page puts the data file

struct Stick {
  bool connected = false;
  double x = 0, y = 0;
  unsigned buttons = 0;
  bool operator==(const Stick&) const = default;
};

struct State {
  double startMs = emscripten_get_now();
  bool displayOpen = false;
  std::array<uint32_t, kPicture> rgba{};        // the canvas's picture, the page reads it
  std::array<uint8_t, kPicture> shownPixels{};  // the page on the canvas, for screenshots
  std::array<uint8_t, 768> shownDac{};
  std::array<uint32_t, 256> colours{};  // shownDac as RGBA
  frontend::PictureScaler scaler;       // 320 x 200 into rgba, one pixel each
  frontend::PictureRedraw redraw;       // what of rgba the next frame changes

  bool framePresented = false;            // a frame went to the canvas ...
  bool canvasKept = false;                // ... and it still holds shownPixels in shownDac
  bool gameFramed = false;                // this game presented a frame: shownPixels is its last
  std::vector<frontend::Keystroke> keys;  // typed since the last Pump
  frontend::KeyBindings bindings;         // from the page's blorp.conf
  Stick stick;                            // as last told to the machine
  bool stickKnown = false;
  bool restartRequested = false;

  // Demos: the recorder over a tap of what the page is given, or the replay over the page.
  std::string demoName;                    // the recording's file in kDemoFolder
  std::unique_ptr<frontend::DemoTap> tap;  // what the recorded game showed and sounded
  std::unique_ptr<frontend::DemoRecorder> recorder;
  bool stopRequested = false;                        // the player stopped the recording
  std::unique_ptr<frontend::DemoOpenResult> opened;  // the demo the replay answers from
  std::unique_ptr<frontend::DemoReplay> replay;
  std::string report;  // the last replay's, or its demo's refusal

  // Sound: made when the first key or click allows it; tones before that are not heard.
  std::unique_ptr<frontend::SpeakerSynth> synth;
  frontend::SoundClock soundClock{frontend::kWebAudioClock};  // restarted as the audio wakes
  frontend::SoundRest soundRest{kRestSeconds};
  bool resting = true;  // the page's audio is suspended
};

State state;

platform::Cycles NowCycles() {
  double ms = emscripten_get_now() - state.startMs;
  return frontend::NanosToCycles(uint64_t(std::max(0.0, ms) * 1e6));
}

// The game's own counters, now: what a game came to.
frontend::Score GameScore() { return frontend::Score{Shots(), Hits()}; }

// What every start shares. A recording or replay that a restart unwound is let go first.
void Prepare() {
  state.restartRequested = false;
  state.stopRequested = false;
  state.gameFramed = false;
  state.keys.clear();
  state.stickKnown = false;
  state.canvasKept = false;  // a new game draws its first frame whole
  state.recorder.reset();
  state.tap.reset();
  state.replay.reset();
  state.opened.reset();
  platform::SetInputJournal(nullptr);
}

}  // namespace

WebHost::WebHost() = default;

void WebHost::Play() {
  Prepare();
  platform::PowerOn(this);
  BlorpMain();
}

std::string WebHost::Record(const std::string& name) {
  Prepare();
  state.demoName = name;
  state.tap = std::make_unique<frontend::DemoTap>(this);
  std::string error;
  state.recorder = frontend::DemoRecorder::Create(std::string(kDemoFolder) + "/" + name, *state.tap,
                                                  kDataPath, &error);
  if (!state.recorder) {
    state.tap.reset();
    return error;
  }
  platform::PowerOn(state.recorder.get());
  BlorpMain();
}

void WebHost::StopRecording() {
  if (state.recorder) state.stopRequested = true;
}

std::string WebHost::EndRecording(int code, bool digest) {
  if (!state.recorder) return "";
  const frontend::DemoDigest shown = state.tap->Digest();
  std::string text =
      frontend::EndOfRecording(state.demoName, *state.recorder, shown.frames, code).text;
  if (digest) text += frontend::DigestText(shown.value, GameScore());
  // Closes the file: a game a restart cut off leaves a demo without its end mark, which
  // replays up to where it stopped.
  state.recorder.reset();
  state.tap.reset();
  return text;
}

namespace {
// The demo `name` in kDemoFolder read as the desktop's --play reads it, on the page's data file.
// Opened from its folder, so that what is said of it names it as the player's file.
std::unique_ptr<frontend::DemoOpenResult> OpenPageDemo(const std::string& name) {
  auto opened = std::make_unique<frontend::DemoOpenResult>();
  if (chdir(kDemoFolder) == 0) {
    *opened = frontend::OpenDemo(name, kDataPath, false);
    chdir("/");
  } else {
    opened->status = frontend::DemoStatus::kUnreadable;
    opened->message = name + ": cannot read the demo";
  }
  return opened;
}
}  // namespace

std::string WebHost::CheckDemo(const std::string& name) {
  std::unique_ptr<frontend::DemoOpenResult> opened = OpenPageDemo(name);
  return opened->status == frontend::DemoStatus::kOk ? "" : opened->message;
}

void WebHost::Replay(const std::string& name, bool digest) {
  Prepare();
  state.report.clear();
  state.opened = OpenPageDemo(name);
  const frontend::DemoOpenResult& opened = *state.opened;
  if (opened.status != frontend::DemoStatus::kOk) {
    state.report = opened.message + "\n";
    PageEnd(frontend::DemoExitCode(opened.status), 0);
  }
  PageReplayStarts(opened.message.c_str());
  frontend::ReplayOptions options;
  options.inner = this;
  state.replay = std::make_unique<frontend::DemoReplay>(opened.demo, options);
  frontend::Score score;
  frontend::ReplayStats stats =
      state.replay->Run(frontend::ScoredGame(BlorpMain, GameScore, score));
  Speaker(0);  // a replay left mid-tone
  state.report = frontend::ReplayReport(stats, score, false, digest);
  int code = frontend::ReplayExitCode(stats, opened.demo);
  bool restart = state.restartRequested;
  state.replay.reset();
  state.opened.reset();
  PageEnd(restart ? 0 : code, restart ? 1 : 0);
}

const std::string& WebHost::Report() const { return state.report; }

void WebHost::RequestRestart() { state.restartRequested = true; }

frontend::KeyDoing WebHost::Key(std::string_view code, frontend::Mods mods, bool repeat) {
  // The page's letters are the PC's own: KeyboardEvent.code names places, not the layout.
  frontend::KeyAction action =
      frontend::DecideKey(frontend::KeyFromEventCode(code), mods, 0, repeat, state.bindings);
  if (action.doing == frontend::KeyDoing::kKeystroke) state.keys.push_back(action.stroke);
  return action.doing;
}

void WebHost::SetBindings(frontend::KeyBindings bindings) { state.bindings = std::move(bindings); }

bool WebHost::Screenshot(bool ended) {
  bool shown = ended ? state.gameFramed : state.displayOpen && state.framePresented;
  if (!shown) return false;
  std::vector<uint8_t> png =
      frontend::EncodeScreenshot(state.shownPixels.data(), state.shownDac.data());
  PageScreenshot(png.data(), png.size(), state.shownPixels.data(), state.shownPixels.size(),
                 state.shownDac.data(), state.shownDac.size());
  return true;
}

void WebHost::EnableSound(int sampleRate) {
  if (state.synth) return;
  state.synth = std::make_unique<frontend::SpeakerSynth>(sampleRate);
  state.soundClock.Restart();
}

bool WebHost::RenderSound(float* out, size_t count) {
  if (!state.synth) {
    std::fill(out, out + count, 0.0f);
    return false;
  }
  frontend::SpeakerSynth& synth = *state.synth;
  platform::Cycles now = NowCycles();
  synth.Render(out, count, state.soundClock.Buffer(now, synth, count));
  state.soundRest.Rendered(now, synth);
  // Only a tone wakes resting audio (Speaker): a block asked for while it rests - the worklet's
  // first, made while the audio is still suspended, or one its suspending overtook - leaves it
  // resting, or the page would think it asleep while the program thinks it awake, and the next
  // tone would wake nothing.
  if (!state.resting) state.resting = state.soundRest.Due(now, synth);
  return !state.resting;
}

bool WebHost::DisplayAvailable() { return true; }

bool WebHost::SetDisplay(bool open) {
  state.displayOpen = open;
  state.framePresented = false;
  state.canvasKept = false;
  PageSetDisplay(open);
  return true;
}

void WebHost::Present(const uint8_t* pixels, const uint8_t* dac) {
  if (!state.displayOpen) return;
  // Every frame is on screen for at least one refresh, as on the desktop.
  if (state.framePresented && !PageFrameShown()) PageAwaitRefresh();
  // Under the same colours only what changed goes to the canvas, which keeps the rest; a new
  // colour table, or a canvas just opened or cleared, takes the whole frame.
  if (!state.canvasKept) state.redraw.Forget();
  frontend::PackColours(dac, frontend::kRgbaBytes, state.colours.data());
  state.scaler.SetSize(kWidth, kHeight);
  std::vector<int32_t> rectangles;
  for (const frontend::Area& area :
       state.redraw.Draw(state.scaler, pixels, state.colours.data(), state.rgba.data(), kWidth * 4))
    rectangles.insert(rectangles.end(), {area.x, area.y, area.width, area.height});
  std::copy(pixels, pixels + kPicture, state.shownPixels.begin());
  std::copy(dac, dac + 768, state.shownDac.begin());
  // A frame the same as the one shown puts nothing on the canvas but is still a frame: it
  // waits out its refresh as any other.
  PagePresent(reinterpret_cast<const uint8_t*>(state.rgba.data()), rectangles.data(),
              int(rectangles.size() / 4));
  state.framePresented = true;
  state.gameFramed = true;
  state.canvasKept = true;
}

platform::Cycles WebHost::Now() { return NowCycles(); }

void WebHost::SleepUntil(platform::Cycles until) {
  double untilMs = double(frontend::CyclesToNanos(until)) / 1e6 + state.startMs;
  double left = untilMs - emscripten_get_now();
  // The browser's timers fire on whole milliseconds, never early: the callers loop, and a
  // last fraction of a millisecond is slept as one.
  if (left > 0) emscripten_sleep(unsigned(std::ceil(left)));
}

void WebHost::Pump() {
  if (state.restartRequested) {
    // A replay is left, to end as it does; a game is ended at once.
    if (state.replay) {
      state.replay->Leave();
    } else {
      state.restartRequested = false;
      PageEnd(0, 1);
    }
  }
  if (state.stopRequested) {
    state.stopRequested = false;
    platform::RequestQuit();
  }
  std::array<double, 2> axes{};
  int read = PageStick(axes.data());
  Stick stick{(read & 1) != 0, axes[0], axes[1], unsigned(read >> 1) & 3};
  if (!stick.connected) stick = Stick{};
  if (!state.stickKnown || !(stick == state.stick)) {
    state.stick = stick;
    state.stickKnown = true;
    platform::SetStick(stick.connected, stick.x, stick.y, stick.buttons);
  }
  std::vector<frontend::Keystroke> keys;
  keys.swap(state.keys);
  for (const frontend::Keystroke& key : keys) platform::PushKeystroke(key.scanCode, key.charCode);
}

void WebHost::Speaker(uint32_t divisor) {
  platform::Cycles now = NowCycles();
  PageSpeaker(divisor, double(now));
  // Silence to audio resting in silence changes nothing, and would hold back the start of the
  // tone that wakes it.
  if (!state.synth || (divisor == 0 && state.resting)) return;
  state.synth->Change(now, divisor);
  if (divisor != 0 && state.resting) {
    // The audio takes a while to run again: the tone that woke it is heard from its own
    // beginning, late by that while, rather than cut short.
    state.resting = false;
    state.soundClock.Restart();
    state.soundRest.Restart();
    PageWakeSound();
  }
}

uint32_t WebHost::TimeOfDay() {
  double seconds = PageTimeOfDaySeconds();
  return frontend::TicksSinceMidnight(uint64_t(std::max(0.0, seconds) * 1e9));
}

void WebHost::WriteOutput(const char* bytes, size_t count) { PageOutput(bytes, count); }

void WebHost::Exit(int code) {
  PageEnd(code, 0);
  __builtin_unreachable();
}

}  // namespace webhost
