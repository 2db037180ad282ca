// blorp in a browser: the functions the page calls. The page starts a game with
// webhost_play and feeds it keys, sound requests and restarts between its waits.
#include <emscripten.h>

#include <cstddef>
#include <string_view>

#include "frontend/geometry.h"
#include "web/web_host.h"

namespace {
webhost::WebHost host;
}

extern "C" {

// Plays one game; it ends as the script exception the page's Play catches.
EMSCRIPTEN_KEEPALIVE void webhost_play() { host.Play(); }

// A key press: 1 when the game reads that key (the page then keeps it from scrolling).
EMSCRIPTEN_KEEPALIVE int webhost_key(const char* code, int shift) {
  return host.Key(std::string_view(code), shift != 0) ? 1 : 0;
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

}  // extern "C"
