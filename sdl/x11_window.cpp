// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// X errors about the host's own window, lost to another client, and the connection lost.
#include "sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace sdlhost {
namespace {

// Written by the window thread and Xlib's error handler (which runs on it), read by any.
std::atomic<bool> g_windowGone{false};
std::atomic<unsigned long> g_xWindow{0};
Display* g_display = nullptr;  // the watched window's connection; the window thread's own
XErrorHandler g_previousXHandler = nullptr;
// Set once, before SDL's video starts, on the window thread.
Shared* g_shared = nullptr;
std::thread::id g_windowThread;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_windowGone) return 0;  // every later call on the lost window fails the same way
  if (error->resourceid != 0 && error->resourceid == g_xWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_windowGone = true;
    return 0;
  }
  return g_previousXHandler ? g_previousXHandler(display, error) : 0;
}

// Xlib's default ends the process from this thread, running the host's teardown while the
// machine's thread still uses it. Returning is no better: Xlib then exits all the same.
int OnXIOError(Display*) {
  if (std::this_thread::get_id() != g_windowThread) {
    // Another thread (the machine's, waking the window thread through SDL): the game cannot
    // take its leave from here, so it ends now.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  g_shared->LoseDisplay();
  for (;;) pause();
}

}  // namespace

void InstallXErrorHandler(Shared& shared) {
  g_shared = &shared;
  g_windowThread = std::this_thread::get_id();
  g_previousXHandler = XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_xWindow = info.info.x11.window;
  g_display = info.info.x11.display;
  g_windowGone = false;
}

void ForgetXWindow() {
  g_xWindow = 0;
  g_display = nullptr;
}

int MakeWakeCount() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void AddWake(int wakeFd) {
  if (wakeFd < 0) return;
  uint64_t one = 1;
  ssize_t ignored = write(wakeFd, &one, sizeof one);
  (void)ignored;  // a full count wakes it all the same
}

void CloseWakeCount(int wakeFd) {
  if (wakeFd >= 0) close(wakeFd);
}

bool WaitOnX(int wakeFd, int timeoutMs) {
  Display* display = g_display;
  if (!display || wakeFd < 0) return false;
  // Events Xlib has already taken off the socket would not wake the poll: they are SDL's to
  // fetch now. XPending also sends what Xlib still holds, as SDL's own wait does.
  if (XPending(display) > 0) timeoutMs = 0;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  while (poll(fds, 2, timeoutMs) < 0 && errno == EINTR) {
  }
  if (fds[1].revents & POLLIN) {
    uint64_t count;
    ssize_t ignored = read(wakeFd, &count, sizeof count);
    (void)ignored;  // nonblocking: another reader could only have emptied it first
  }
  return true;
}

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
