// X errors about the host's own window, lost to another client.
#include "sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace sdlhost {
namespace {

// Written by the window thread and Xlib's error handler (which runs on it), read by any.
std::atomic<bool> g_windowGone{false};
std::atomic<unsigned long> g_xWindow{0};
XErrorHandler g_previousXHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_windowGone) return 0;  // every later call on the lost window fails the same way
  if (error->resourceid != 0 && error->resourceid == g_xWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_windowGone = true;
    return 0;
  }
  return g_previousXHandler ? g_previousXHandler(display, error) : 0;
}

}  // namespace

void InstallXErrorHandler() { g_previousXHandler = XSetErrorHandler(OnXError); }

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_xWindow = info.info.x11.window;
  g_windowGone = false;
}

void ForgetXWindow() { g_xWindow = 0; }

void BeforeDestroy(SDL_Window* window) {
  if (!g_windowGone) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (info.info.x11.window != g_xWindow) return;
  // Whether SDL asks the server first reads the lost window's attributes, which fail, so it
  // may or may not wait; when it does not, SDL drops the event as one for a window it lost.
  XEvent event{};
  event.type = UnmapNotify;
  event.xunmap.display = info.info.x11.display;
  event.xunmap.event = info.info.x11.window;
  event.xunmap.window = info.info.x11.window;
  XPutBackEvent(info.info.x11.display, &event);
}

bool XWindowGone() { return g_windowGone; }

}  // namespace sdlhost
