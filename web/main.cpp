// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorp in a browser: the functions the page calls. The page starts a game with
// webhost_play and feeds it keys, sound requests and restarts between its waits.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/config/settings.h"
#include "frontend/demo/demo_file.h"
#include "frontend/keys/keys.h"
#include "frontend/picture/geometry.h"
#include "frontend/picture/scaler.h"
#include "platform/checksums.h"
#include "web/web_host.h"

namespace {
webhost::WebHost host;
std::string settingsText;         // the last text webhost_settings_write made
frontend::Settings readSettings;  // as webhost_settings_read last read them: the bindings

// Where webhost_settings_read and webhost_fit put each of their numbers.
enum SettingsSlot { kVolume, kMute, kFullscreen, kSettingsSlots };
enum FitSlot { kFitX, kFitY, kFitWidth, kFitHeight, kFitSlots };

struct Named {
  const char* name;
  int value;
};
struct Group {
  const char* name;
  std::vector<Named> members;
};

// The page's `length` bytes at `text`; none for a length below zero.
std::string_view Bytes(const char* text, int length) {
  return length > 0 ? std::string_view(text, size_t(length)) : std::string_view();
}

// {"name": ["text", ...], ...}; the texts are key names, which need no escaping.
std::string JsonLists(const std::vector<std::pair<const char*, std::vector<std::string>>>& lists) {
  std::string out = "{";
  for (const auto& [name, texts] : lists) {
    out += std::string(out.size() > 1 ? "," : "") + "\"" + name + "\":[";
    for (size_t i = 0; i < texts.size(); ++i)
      out += std::string(i > 0 ? "," : "") + "\"" + texts[i] + "\"";
    out += "]";
  }
  return out + "}";
}

// {"group": {"name": value, ...}, ...}; the names need no escaping.
std::string Json(const std::vector<Group>& groups) {
  std::string out = "{";
  for (const Group& group : groups) {
    out += std::string(out.size() > 1 ? "," : "") + "\"" + group.name + "\":{";
    for (size_t i = 0; i < group.members.size(); ++i)
      out += std::string(i > 0 ? "," : "") + "\"" + group.members[i].name +
             "\":" + std::to_string(group.members[i].value);
    out += "}";
  }
  return out + "}";
}
}  // namespace

extern "C" {

// Plays one game; it ends as the script exception the page's Play catches.
EMSCRIPTEN_KEEPALIVE void webhost_play() { host.Play(); }

// A key press by KeyboardEvent.code with the page's modifier bits (the front end's Mods) and
// whether it repeats: what it is, as a KeyDoing; a keystroke is queued for the game.
EMSCRIPTEN_KEEPALIVE int webhost_key(const char* code, int bits, int repeat) {
  constexpr int kAllMods = frontend::kShift | frontend::kCtrl | frontend::kAlt |
                           frontend::kCapsLock | frontend::kNumLock;
  return int(host.Key(std::string_view(code), frontend::Mods(bits & kAllMods), repeat != 0));
}

// The shown picture as a PNG handed to the page's download; 0 while nothing is shown. With
// `ended`, the last frame of the game that ended; 0 when it showed none.
EMSCRIPTEN_KEEPALIVE int webhost_screenshot(int ended) {
  return host.Screenshot(ended != 0) ? 1 : 0;
}

// The settings in a blorp.conf text of `length` bytes at `text` (NULs and all), as the desktop
// reads them: volume, mute, fullscreen at `out` (by SettingsSlot); the keys it binds are the
// game's from now on.
EMSCRIPTEN_KEEPALIVE void webhost_settings_read(const char* text, int length, int* out) {
  frontend::Settings values = frontend::ParseSettings(Bytes(text, length)).values;
  readSettings = values;
  out[kVolume] = values.volume;
  out[kMute] = values.mute ? 1 : 0;
  out[kFullscreen] = values.window.fullscreen ? 1 : 0;
  host.SetBindings(frontend::BindingsFrom(values));
}

// The text of `length` bytes at `text` with volume, mute and fullscreen set, edited in place as
// the desktop edits its file (comments, keys it does not know and every byte of the lines it
// leaves kept): its bytes, `*written` of them, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* webhost_settings_write(const char* text, int length, int volume,
                                                        int mute, int fullscreen, int* written) {
  std::string_view bytes = Bytes(text, length);
  frontend::Settings from = frontend::ParseSettings(bytes).values;
  frontend::Settings to = from;
  to.volume = volume;
  to.mute = mute != 0;
  to.window.fullscreen = fullscreen != 0;
  settingsText = frontend::ApplySettings(bytes, from, to);
  *written = int(settingsText.size());
  return settingsText.data();
}

EMSCRIPTEN_KEEPALIVE void webhost_request_restart() { host.RequestRestart(); }

// ---- Demos ----
// Plays one game recorded into webhost::kDemoFolder/`name`, ending as webhost_play does; comes
// back only when the recording cannot start, with why.
EMSCRIPTEN_KEEPALIVE const char* webhost_record(const char* name) {
  static std::string error;
  error = host.Record(name);
  return error.c_str();
}
// The recorded game ends at its next input read, as closing the desktop's window ends it.
EMSCRIPTEN_KEEPALIVE void webhost_stop_recording() { host.StopRecording(); }
// After a recorded game ended with `code`: its demo closed, and the desktop's line for it, with
// the digest and counts when `digest`; empty when none was recorded. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* webhost_end_recording(int code, int digest) {
  static std::string text;
  text = host.EndRecording(code, digest != 0);
  return text.c_str();
}
// Empty when webhost::kDemoFolder/`name` would be replayed, else the desktop's line refusing
// it. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* webhost_check_demo(const char* name) {
  static std::string refusal;
  refusal = host.CheckDemo(name);
  return refusal.c_str();
}
// Replays webhost::kDemoFolder/`name` over the page; ends as webhost_play does.
EMSCRIPTEN_KEEPALIVE void webhost_replay(const char* name, int digest) {
  host.Replay(name, digest != 0);
}
// What ended the last replay, or why its demo was refused: the desktop's report.
EMSCRIPTEN_KEEPALIVE const char* webhost_report() { return host.Report().c_str(); }
// 1 when the `count` bytes at `bytes`, a file's first, begin as a demo does, 0 when not.
EMSCRIPTEN_KEEPALIVE int webhost_is_demo(const uint8_t* bytes, int count) {
  return frontend::StartsAsDemo(bytes, size_t(count < 0 ? 0 : count)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void webhost_enable_sound(int sampleRate) { host.EnableSound(sampleRate); }

// Fills `count` samples at `out`; 0 when the page may suspend its audio.
EMSCRIPTEN_KEEPALIVE int webhost_render(float* out, int count) {
  return host.RenderSound(out, size_t(count)) ? 1 : 0;
}

// Where the picture goes in an area of `width` x `height` device pixels, as on the desktop:
// x, y, width, height at `out` (by FitSlot).
EMSCRIPTEN_KEEPALIVE void webhost_fit(int width, int height, int* out) {
  frontend::Placement placement = frontend::FitPicture(width, height);
  out[kFitX] = placement.x;
  out[kFitY] = placement.y;
  out[kFitWidth] = placement.width;
  out[kFitHeight] = placement.height;
}

// The numbers the page shares with the program, as a JSON text the page reads once at load:
// what webhost_key answers and the modifier bits it takes, the picture's size, the biggest demo
// the page plays and how many of a file's first bytes tell a demo, and the places of
// webhost_settings_read's and webhost_fit's numbers with how many there are.
EMSCRIPTEN_KEEPALIVE const char* webhost_numbers() {
  using D = frontend::KeyDoing;
  static const std::string text = Json({
      {"keyDoings",
       {{"nothing", int(D::kNothing)},
        {"keystroke", int(D::kKeystroke)},
        {"screenshot", int(D::kScreenshot)},
        {"fullscreen", int(D::kFullscreen)},
        {"mute", int(D::kMute)},
        {"held", int(D::kHeld)}}},
      {"mods",
       {{"shift", frontend::kShift},
        {"ctrl", frontend::kCtrl},
        {"alt", frontend::kAlt},
        {"capsLock", frontend::kCapsLock},
        {"numLock", frontend::kNumLock}}},
      {"picture",
       {{"width", frontend::PictureScaler::kSourceWidth},
        {"height", frontend::PictureScaler::kSourceHeight}}},
      {"settings",
       {{"volume", kVolume},
        {"mute", kMute},
        {"fullscreen", kFullscreen},
        {"count", kSettingsSlots}}},
      {"demo",
       {{"maxBytes", webhost::kMaxPageDemoBytes}, {"headBytes", frontend::kDemoMagicBytes}}},
      {"fit",
       {{"x", kFitX},
        {"y", kFitY},
        {"width", kFitWidth},
        {"height", kFitHeight},
        {"count", kFitSlots}}},
  });
  return text.c_str();
}

// The player's keys as the page's hint shows them, by the settings webhost_settings_read last
// read, as a JSON text of key names: {"left": [...], "right", "centre", "fire", "leave",
// "mute", "screenshot", "fullscreen"}, each the game's own keys first, then those bound.
// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* webhost_controls() {
  using frontend::GameInput;
  static std::string text;
  std::array<std::vector<std::string>, frontend::kGameInputCount> inputs;
  for (std::string_view name : frontend::KeyNames())  // the game's own: bound in no settings
    if (std::optional<GameInput> input = frontend::InputForKey(frontend::Settings{}, name))
      inputs[int(*input)].emplace_back(name);
  for (int i = 0; i < frontend::kGameInputCount; ++i)
    for (const std::string& bound : readSettings.bindings[i]) inputs[i].push_back(bound);
  std::vector<std::string> mute, screenshot, fullscreen;
  for (int k = 1; k < int(frontend::Key::kCount); ++k) {
    frontend::Key key = frontend::Key(k);
    std::string name(frontend::KeyName(key));
    if (frontend::IsMuteKey(key)) mute.push_back(name);
    if (frontend::IsScreenshotKey(key)) screenshot.push_back(name);
    if (frontend::IsFullscreenToggle(key, frontend::kAlt)) fullscreen.push_back("Alt+" + name);
  }
  text = JsonLists({{"left", inputs[int(GameInput::kLeft)]},
                    {"right", inputs[int(GameInput::kRight)]},
                    {"centre", inputs[int(GameInput::kCentre)]},
                    {"fire", inputs[int(GameInput::kFire)]},
                    {"leave", inputs[int(GameInput::kLeave)]},
                    {"mute", mute},
                    {"screenshot", screenshot},
                    {"fullscreen", fullscreen}});
  return text.c_str();
}

// The FNV-1a 64 digest of `count` bytes at `bytes`, as 16 hex digits: what the tests compare
// the canvas and the screenshots with, the digest the native frames have.
EMSCRIPTEN_KEEPALIVE const char* webhost_digest(const uint8_t* bytes, int count) {
  static char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                (unsigned long long)platform::Fnv1a64(bytes, size_t(count < 0 ? 0 : count)));
  return text;
}

}  // extern "C"
