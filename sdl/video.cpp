// The window, the renderer and the texture, and drawing frames into them.
#include "sdl/video.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/icon.h"
#include "frontend/clock.h"
#include "frontend/geometry.h"
#include "frontend/screenshot.h"
#include "sdl/x11_window.h"

namespace sdlhost {
namespace {

constexpr int kMaxWindowWidth = 7680;   // pixels, 4:3 as the picture
constexpr int kMaxWindowHeight = 5760;  // pixels

}  // namespace

bool Video::Open() {
  if (window_) return true;
  WindowState want;
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    want = shared_.window;
  }
  // A remembered display that is no longer there: the first one.
  int display = want.display >= 0 && want.display < SDL_GetNumVideoDisplays() ? want.display : 0;
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (want.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("BLORP", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display), want.width, want.height,
                             flags);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // SDL's window surface, and the texture, follow the window's size: a window dragged or set to
  // 20000 x 20000 would take gigabytes. An 8K desktop's width, at 4:3, is room enough.
  SDL_SetWindowMaximumSize(window_, kMaxWindowWidth, kMaxWindowHeight);
  // The window manager's and the task bar's icon; SDL copies the pixels.
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(IconRgba()), IconSize(), IconSize(), 32, IconSize() * 4,
          SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // The processor's renderer is asked for no vsync, which it could only imitate by sleeping
  // after every present: the host keeps each frame up for a refresh already.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool software = driver && SDL_strcasecmp(driver, "software") == 0;
  renderer_ = SDL_CreateRenderer(window_, -1, software ? 0 : SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  int width = 0, height = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &width, &height);
  frontend::Placement place = frontend::FitPicture(width, height);
  if (!renderer_ || !FitTexture(place.width, place.height)) {
    Close();
    return false;
  }
  WatchXWindow(window_);  // after the renderer: a GL renderer may make the window anew
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0) pacer_.SetRefreshRate(mode.refresh_rate);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  pacer_.Drawn(frontend::MonotonicNanos());
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.windowOpen = true;
  return true;
}

// The texture is the picture's size on the output, up to a cap: the scaler fills it and the
// renderer copies it 1:1, or stretches it onto a picture larger than the cap. When the
// renderer cannot make one that large it is the picture's own size, and the renderer scales
// it (nearest neighbour, by the hint).
bool Video::FitTexture(int pictureWidth, int pictureHeight) {
  frontend::TextureSize size = frontend::ChooseTexture(pictureWidth, pictureHeight);
  int width = size.width, height = size.height;
  if (width <= 0 || height <= 0) return texture_ != nullptr;  // an empty output: nothing to fit
  if (texture_ && width == textureAskedWidth_ && height == textureAskedHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  constexpr uint32_t kFormat = SDL_PIXELFORMAT_RGB888;
  texture_ = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureAskedWidth_ = width;
  textureAskedHeight_ = height;
  if (!texture_) {
    width = frontend::PictureScaler::kSourceWidth;
    height = frontend::PictureScaler::kSourceHeight;
    texture_ = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  }
  if (!texture_) {
    textureAskedWidth_ = textureAskedHeight_ = 0;
    return false;
  }
  // Copied as it is, without blending: a plain row copy in the processor's renderer.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  scaler_.SetSize(width, height);
  return true;
}

void Video::NoteWindow() {
  if (!window_) return;
  uint32_t flags = SDL_GetWindowFlags(window_);
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  int display = SDL_GetWindowDisplayIndex(window_);
  std::lock_guard<std::mutex> lock(shared_.mutex);
  WindowState& w = shared_.window;
  w.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The size to come back to is the one in a window, not the screen's nor a minimised one.
  if (!w.fullscreen && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) && width > 0 &&
      height > 0) {
    w.width = width;
    w.height = height;
  }
  if (display >= 0) w.display = display;
}

void Video::Close() {
  NoteWindow();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    BeforeDestroy(window_);
    SDL_DestroyWindow(window_);
  }
  texture_ = nullptr;
  textureAskedWidth_ = textureAskedHeight_ = 0;
  renderer_ = nullptr;
  window_ = nullptr;
  haveFrame_ = false;
  ForgetXWindow();
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.windowOpen = false;
  shared_.frame.Drop();
  shared_.changed.notify_all();
}

bool Video::Hidden() const {
  return !window_ ||
         (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

int Video::FrameWaitMs(int longestMs) const {
  if (!shared_.frame.Pending() || !window_) return longestMs;
  return pacer_.WaitMs(frontend::MonotonicNanos(), longestMs);
}

void Video::TakeFrame() {
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    if (!shared_.frame.Pending()) return;
    // A frame stays at least one refresh: the next waits out the rest of it.
    bool hidden = Hidden();
    if (!pacer_.MayTake(frontend::MonotonicNanos(), hidden)) return;
    shared_.frame.Take(&shown_);
    haveFrame_ = true;
    shared_.changed.notify_all();
    if (hidden) {
      needRedraw_ = true;  // nothing is drawn while minimised; drawn when shown again
      return;
    }
  }
  Draw();
}

void Video::Draw() {
  needRedraw_ = false;
  if (!window_ || !renderer_ || !texture_ || XWindowGone()) return;
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    needRedraw_ = true;
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  frontend::Placement place = frontend::FitPicture(width, height);
  if (!FitTexture(place.width, place.height)) return;
  std::array<uint8_t, 768> rgb = frontend::Palette8(shown_.dac.data());
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                 rgb[3 * i + 2];
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    scaler_.Scale(shown_.pixels.data(), colours, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }
  // Black bars around the picture; the picture covers the rest, so nothing is filled twice.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  int right = place.x + place.width, bottom = place.y + place.height;
  const SDL_Rect bars[] = {{0, 0, width, place.y},
                           {0, bottom, width, height - bottom},
                           {0, place.y, place.x, place.height},
                           {right, place.y, width - right, place.height}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  pacer_.Drawn(frontend::MonotonicNanos());
}

void Video::ToggleFullscreen() {
  if (!window_) return;
  // The size in a window is taken before leaving it; coming back, the window manager gives
  // it back a moment later, and the resize then notes it.
  NoteWindow();
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needRedraw_ = true;
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.window.fullscreen = !full;
}

void Video::Screenshot() {
  if (!haveFrame_) return;
  // Standard output is the game's own: what the port says goes to standard error. A save that
  // fails says why there, and the game goes on.
  frontend::Saved saved =
      frontend::SaveScreenshot(shared_.config.screenshots, shown_.pixels.data(), shown_.dac.data());
  std::string text = frontend::SavedText(saved, frontend::ProcessEnvironment());
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace sdlhost

