// The window on the window thread: opening and closing it, the renderer and the texture the
// picture is scaled into, drawing each frame at most once a refresh, redrawing the kept frame
// on expose and resize, fullscreen, and the screenshot of what is shown.
#pragma once

#include <SDL.h>

#include "frontend/handover.h"
#include "frontend/scaler.h"
#include "sdl/shared.h"

namespace sdlhost {

class Video {
 public:
  explicit Video(Shared& shared) : shared_(shared) {}

  // ---- The window ----
  // The "BLORP" window, resizable, at the size, display and fullscreen of shared.window; false
  // when it cannot be made.
  bool Open();
  void Close();  // drops a pending frame and wakes a Present waiting for it
  bool IsOpen() const { return window_ != nullptr; }
  void NoteWindow();  // its size in a window, fullscreen and display into shared.window

  // ---- Frames ----
  // Takes the pending frame when the one shown has had its refresh, and draws it. Call with
  // `mutex` not held.
  void TakeFrame();
  // Milliseconds until a pending frame may be taken, at most `longestMs`; `mutex` held.
  int FrameWaitMs(int longestMs) const;
  void Redraw() { needRedraw_ = true; }        // exposed, resized, restored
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

  Shared& shared_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureAskedWidth_ = 0, textureAskedHeight_ = 0;  // asked for last; the scaler has the made
  frontend::PictureScaler scaler_;
  frontend::RefreshPacer pacer_;
  frontend::Frame shown_;
  bool haveFrame_ = false, needRedraw_ = false;
};

}  // namespace sdlhost
