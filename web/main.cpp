// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorp in a browser: the functions the page calls. The page starts a game with
// webhost_play and feeds it keys, sound requests and restarts between its waits.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/config/settings.h"
#include "frontend/picture/geometry.h"
#include "platform/checksums.h"
#include "web/web_host.h"

namespace {
webhost::WebHost host;
std::string settingsText;  // the last text webhost_settings_write made
}  // namespace

extern "C" {

// Plays one game; it ends as the script exception the page's Play catches.
EMSCRIPTEN_KEEPALIVE void webhost_play() { host.Play(); }

// A key press with the page's modifier bits (1 shift, 2 control, 4 alt, 8 caps lock, 16 num
// lock): 0 not the game's, 1 queued for it, 2 the screenshot key, 3 the fullscreen toggle.
EMSCRIPTEN_KEEPALIVE int webhost_key(const char* code, int bits) {
  frontend::Mods mods = 0;
  if (bits & 1) mods |= frontend::kShift;
  if (bits & 2) mods |= frontend::kCtrl;
  if (bits & 4) mods |= frontend::kAlt;
  if (bits & 8) mods |= frontend::kCapsLock;
  if (bits & 16) mods |= frontend::kNumLock;
  return int(host.Key(std::string_view(code), mods));
}

// The shown picture as a PNG handed to the page's download; 0 while nothing is shown.
EMSCRIPTEN_KEEPALIVE int webhost_screenshot() { return host.Screenshot() ? 1 : 0; }

// The settings in a blorp.conf text, as the desktop reads them: volume, mute, fullscreen at
// `out`.
EMSCRIPTEN_KEEPALIVE void webhost_settings_read(const char* text, int* out) {
  frontend::Settings values = frontend::ParseSettings(text).values;
  out[0] = values.volume;
  out[1] = values.mute ? 1 : 0;
  out[2] = values.fullscreen ? 1 : 0;
}

// `text` with volume, mute and fullscreen set, edited in place as the desktop edits its file
// (comments and keys it does not know kept); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* webhost_settings_write(const char* text, int volume, int mute,
                                                        int fullscreen) {
  frontend::Settings from = frontend::ParseSettings(text).values;
  frontend::Settings to = from;
  to.volume = volume;
  to.mute = mute != 0;
  to.fullscreen = fullscreen != 0;
  settingsText = frontend::ApplySettings(text, from, to);
  return settingsText.c_str();
}

EMSCRIPTEN_KEEPALIVE void webhost_request_restart() { host.RequestRestart(); }

EMSCRIPTEN_KEEPALIVE void webhost_enable_sound(int sampleRate) { host.EnableSound(sampleRate); }

// Fills `count` samples at `out`; 0 when the page may suspend its audio.
EMSCRIPTEN_KEEPALIVE int webhost_render(float* out, int count) {
  return host.RenderSound(out, size_t(count)) ? 1 : 0;
}

// Where the picture goes in an area of `width` x `height` device pixels, as on the desktop:
// x, y, width, height at `out`.
EMSCRIPTEN_KEEPALIVE void webhost_fit(int width, int height, int* out) {
  frontend::Placement placement = frontend::FitPicture(width, height);
  out[0] = placement.x;
  out[1] = placement.y;
  out[2] = placement.width;
  out[3] = placement.height;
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
