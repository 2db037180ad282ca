// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window, its surface or a renderer and its texture, and drawing frames into them.
#include "sdl/video.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/icon.h"
#include "frontend/picture/colours.h"
#include "frontend/picture/geometry.h"
#include "frontend/picture/screenshot.h"
#include "frontend/timing/clock.h"
#include "sdl/x11_window.h"

namespace sdlhost {
namespace {

constexpr int kMaxWindowWidth = 7680;   // pixels, 4:3 as the picture
constexpr int kMaxWindowHeight = 5760;  // pixels

// SDL's software renderer on a window surface that is not a GL texture only copies a texture
// into that surface: drawing into the surface directly is the same picture for one copy less.
// Any other choice of renderer or of the surface's backing keeps the renderer.
bool SoftwareOnly() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const char* backing = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  if (!driver || SDL_strcasecmp(driver, "software") != 0 || !backing) return false;
  return SDL_strcasecmp(backing, "0") == 0 || SDL_strcasecmp(backing, "false") == 0 ||
         SDL_strcasecmp(backing, "software") == 0;
}

// The colour table in the pixels of `format`, opaque where it has alpha.
void MapColours(const SDL_PixelFormat& format, const uint8_t* dac, uint32_t colours[256]) {
  frontend::PackColours(dac,
                        frontend::PixelLayout{{format.Rloss, format.Rshift, format.Rmask},
                                              {format.Gloss, format.Gshift, format.Gmask},
                                              {format.Bloss, format.Bshift, format.Bmask},
                                              format.Amask},
                        colours);
}

// The texture's pixels: SDL_PIXELFORMAT_RGB888, red, green, blue from the top; the unused top
// byte set, as an opaque alpha would be.
constexpr frontend::PixelLayout kTextureLayout{
    {0, 16, 0xFF0000u}, {0, 8, 0xFF00u}, {0, 0, 0xFFu}, 0xFF000000u};

// The black bars around the picture on a `width` x `height` output; the picture covers the rest,
// so nothing is filled twice. Empty ones have no width or no height.
std::array<SDL_Rect, 4> Bars(int width, int height, const frontend::Placement& place) {
  int right = place.x + place.width, bottom = place.y + place.height;
  return {{{0, 0, width, place.y},
           {0, bottom, width, height - bottom},
           {0, place.y, place.x, place.height},
           {right, place.y, width - right, place.height}}};
}

}  // namespace

void NameWindowClass() {
  // SDL 2 takes both from the environment; its SDL_HINT_APP_NAME would rename the audio
  // stream as well.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", BLORP_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", BLORP_APP_ID, 0);
}

bool Video::Open() {
  if (window_) return true;
  frontend::WindowSettings want;
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    want = shared_.window;
  }
  // A remembered display that is no longer there: the first one.
  int display = want.display >= 0 && want.display < SDL_GetNumVideoDisplays() ? want.display : 0;
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (want.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Centred on the display's usable part and within it: a window larger than the screen would
  // hang off it with its title bar out of reach.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 &&
      SDL_GetDisplayBounds(display, &usable) != 0)
    usable = SDL_Rect{};
  frontend::Rect fit = frontend::FitWindow(want.width, want.height,
                                           frontend::Rect{usable.x, usable.y, usable.w, usable.h});
  if (fit.width != want.width || fit.height != want.height)
    std::fprintf(stderr, "blorp: a %d x %d window does not fit the screen: %d x %d\n", want.width,
                 want.height, fit.width, fit.height);
  askedWidth_ = want.width;
  askedHeight_ = want.height;
  fittedWidth_ = fit.width;
  fittedHeight_ = fit.height;
  bool placed = usable.w > 0 && usable.h > 0;
  window_ = SDL_CreateWindow("BLORP", placed ? fit.x : SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             placed ? fit.y : SDL_WINDOWPOS_CENTERED_DISPLAY(display), fit.width,
                             fit.height, flags);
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
  // A window whose surface cannot be had gets a renderer; nothing holds the surface yet.
  useSurface_ = SoftwareOnly() && SDL_GetWindowSurface(window_) != nullptr;
  if (!useSurface_) {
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
    // A GL renderer makes the window anew, and the new one has lost the bounds given above.
    SDL_SetWindowMinimumSize(window_, 320, 240);
    SDL_SetWindowMaximumSize(window_, kMaxWindowWidth, kMaxWindowHeight);
  }
  WatchXWindow(window_);  // after the renderer: a GL renderer may make the window anew
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0) pacer_.SetRefreshRate(mode.refresh_rate);
  if (SDL_Surface* surface = useSurface_ ? SDL_GetWindowSurface(window_) : nullptr) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  } else if (renderer_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }
  wholeWindow_ = true;
  pacer_.Drawn(frontend::MonotonicNanos());
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.windowOpen = true;
  return true;
}

std::string Video::Unusable() {
  // Open ends, whatever renderer it was asked for, in SDL's processor renderer on the
  // window's surface: a window with a surface can show the picture.
  SDL_ClearError();
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320,
                                        240, SDL_WINDOW_HIDDEN);
  bool drawable = window && SDL_GetWindowSurface(window) != nullptr;
  std::string why = drawable ? std::string() : SDL_GetError();
  if (!drawable && why.empty()) why = "no window could be made";
  if (window) SDL_DestroyWindow(window);
  return why;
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
  frontend::WindowSettings& w = shared_.window;
  w.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The size to come back to is the one in a window, not the screen's nor a minimised one.
  if (!w.fullscreen && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) && width > 0 &&
      height > 0) {
    bool fitted = width == fittedWidth_ && height == fittedHeight_;
    w.width = fitted ? askedWidth_ : width;
    w.height = fitted ? askedHeight_ : height;
  }
  if (display >= 0) w.display = display;
}

void Video::Close() {
  NoteWindow();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) {
    BeforeDestroy(window_);
    SDL_DestroyWindow(window_);
  }
  texture_ = nullptr;
  textureAskedWidth_ = textureAskedHeight_ = 0;
  renderer_ = nullptr;
  staging_ = nullptr;
  surface_ = nullptr;
  surfaceWidth_ = surfaceHeight_ = surfacePitch_ = 0;
  useSurface_ = false;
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
  if (!window_ || XWindowGone()) return;
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    needRedraw_ = wholeWindow_ = true;
    return;
  }
  if (useSurface_ ? DrawSurface() : DrawTexture()) pacer_.Drawn(frontend::MonotonicNanos());
}

// The picture is scaled at its placed size into the surface, which is the window's size and no
// more than the window's maximum: no texture, so no texture cap. The bars are filled and the
// whole window put only when the surface or its size is new or the window asked for it.
// Otherwise only what changed goes to the screen: the areas of the picture that differ from
// the frame drawn before, or all of it under new colours; nothing for the same frame again.
bool Video::DrawSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew after a resize
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  int width = surface->w, height = surface->h;
  frontend::Placement place = frontend::FitPicture(width, height);
  if (surface != surface_ || width != surfaceWidth_ || height != surfaceHeight_ ||
      surface->pitch != surfacePitch_)
    wholeWindow_ = true;
  surface_ = surface;
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  surfacePitch_ = surface->pitch;
  if (wholeWindow_) redraw_.Forget();
  scaler_.SetSize(place.width, place.height);
  SDL_Rect target{place.x, place.y, place.width, place.height};
  std::vector<SDL_Rect> put;
  uint32_t colours[256];
  if (surface->format->BytesPerPixel == 4) {
    MapColours(*surface->format, shown_.dac.data(), colours);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    uint8_t* corner = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(place.y) * surface->pitch +
                      ptrdiff_t(place.x) * 4;
    for (const frontend::Area& a :
         redraw_.Draw(scaler_, shown_.pixels.data(), colours, corner, surface->pitch))
      put.push_back(SDL_Rect{place.x + a.x, place.y + a.y, a.width, a.height});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // A 15-, 16- or 24-bit screen: the picture in 32-bit pixels, converted by the blit, whole.
    redraw_.Forget();
    if (!staging_ || staging_->w != place.width || staging_->h != place.height) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, place.width, place.height, 32, SDL_PIXELFORMAT_RGB888);
      if (!staging_) return false;
    }
    MapColours(*staging_->format, shown_.dac.data(), colours);
    scaler_.Scale(shown_.pixels.data(), colours, staging_->pixels, staging_->pitch);
    SDL_Rect at = target;
    if (SDL_BlitSurface(staging_, nullptr, surface, &at) != 0) return false;
    put.push_back(target);
  }
  if (!wholeWindow_) {
    if (!put.empty() && SDL_UpdateWindowSurfaceRects(window_, put.data(), int(put.size())) != 0)
      wholeWindow_ = true;
    return true;
  }
  uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
  for (const SDL_Rect& bar : Bars(width, height, place))
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
  wholeWindow_ = SDL_UpdateWindowSurface(window_) != 0;
  return true;
}

bool Video::DrawTexture() {
  if (!renderer_ || !texture_) return false;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  frontend::Placement place = frontend::FitPicture(width, height);
  if (!FitTexture(place.width, place.height)) return false;
  uint32_t colours[256];
  frontend::PackColours(shown_.dac.data(), kTextureLayout, colours);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    scaler_.Scale(shown_.pixels.data(), colours, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& bar : Bars(width, height, place))
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  return true;
}

void Video::ToggleFullscreen() {
  if (!window_) return;
  // The size in a window is taken before leaving it; coming back, the window manager gives
  // it back a moment later, and the resize then notes it.
  NoteWindow();
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needRedraw_ = wholeWindow_ = true;
  std::lock_guard<std::mutex> lock(shared_.mutex);
  shared_.window.fullscreen = !full;
}

void Video::Screenshot() {
  if (!haveFrame_) return;
  // Standard output is the game's own: what the port says goes to standard error. A save that
  // fails says why there, and the game goes on.
  frontend::Saved saved =
      frontend::SaveScreenshot(shared_.config.screenshots, shown_.pixels.data(), shown_.dac.data(),
                               shared_.config.screenshotSize);
  std::string text = frontend::SavedText(saved, frontend::ProcessEnvironment());
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace sdlhost
