// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window on the window thread: opening and closing it, the picture scaled straight into the
// window's surface (SDL's software drawing; a frame only where it changed) or into a renderer's
// texture (any other renderer asked for), each frame at most once a refresh, the kept frame
// redrawn on expose and resize, fullscreen, and the screenshot of what is shown.
#pragma once

#include <SDL.h>

#include <string>

#include "frontend/picture/redraw.h"
#include "frontend/picture/scaler.h"
#include "frontend/timing/handover.h"
#include "sdl/shared.h"

namespace sdlhost {

// The windows' class, X11's WM_CLASS and Wayland's app_id, named after the desktop id, so that a
// dock puts the window with its menu entry; before SDL's video starts, which reads it then. A
// class the user set (SDL_VIDEO_X11_WMCLASS, SDL_VIDEO_WAYLAND_WMCLASS) stays.
void NameWindowClass();

class Video {
 public:
  explicit Video(Shared& shared) : shared_(shared) {}

  // ---- The window ----
  // The "BLORP" window, resizable, at the size, display and fullscreen of shared.window (a size
  // larger than the display's usable part made to fit, with a line on standard error); false
  // when it cannot be made.
  bool Open();
  // Why no window could show the picture here (SDL's words: a visual of 8 bits a pixel has no
  // surface to draw on and no renderer), or empty: a hidden window is made and given up.
  static std::string Unusable();
  void Close();  // drops a pending frame and wakes a Present waiting for it
  bool IsOpen() const { return window_ != nullptr; }
  void NoteWindow();  // its size in a window, fullscreen and display into shared.window

  // ---- Frames ----
  // Takes the pending frame when the one shown has had its refresh, and draws it. Call with
  // `mutex` not held.
  void TakeFrame();
  // Milliseconds until a pending frame may be taken, at most `longestMs`; `mutex` held.
  int FrameWaitMs(int longestMs) const;
  void Redraw() { needRedraw_ = wholeWindow_ = true; }  // exposed, resized, restored
  void RedrawIfNeeded() {
    if (needRedraw_ && haveFrame_) Draw();
  }

  // ---- Keys the window keeps ----
  void ToggleFullscreen();  // window / desktop fullscreen
  // The frame shown, as the next free blorpNNNN.png in the configured folder; where it went,
  // or why it did not, on standard error.
  void Screenshot();

 private:
  bool FitTexture(int pictureWidth, int pictureHeight);  // the picture's size on the output
  bool Hidden() const;
  void Draw();
  // Each false when nothing was drawn.
  bool DrawSurface();  // into the window's surface
  bool DrawTexture();  // through the renderer

  Shared& shared_;
  SDL_Window* window_ = nullptr;
  // The window's own surface, drawn into when no renderer is used; SDL makes it anew on a
  // resize. What it had when its bars were last filled and the whole of it put on screen:
  bool useSurface_ = false;
  SDL_Surface* surface_ = nullptr;
  int surfaceWidth_ = 0, surfaceHeight_ = 0, surfacePitch_ = 0;
  SDL_Surface* staging_ = nullptr;  // 32-bit pixels for a surface of another depth, blitted
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The size asked for and the one it was made to fit the screen: a window left at the fitted
  // size keeps the one asked for, which a larger screen may have room for next time.
  int askedWidth_ = 0, askedHeight_ = 0, fittedWidth_ = 0, fittedHeight_ = 0;
  int textureAskedWidth_ = 0, textureAskedHeight_ = 0;  // asked for last; the scaler has the made
  frontend::PictureScaler scaler_;
  frontend::PictureRedraw redraw_;  // what the surface shows; the texture is drawn whole
  frontend::RefreshPacer pacer_;
  frontend::Frame shown_;
  bool haveFrame_ = false, needRedraw_ = false;
  bool wholeWindow_ = true;  // the bars too are to be drawn and put, not just the picture
};

}  // namespace sdlhost
