// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Where there is no X11 (Windows): no connection to watch or wait on, and no window lost under
// us but by closing it, which SDL tells as an event. The window thread waits through SDL.
#include "sdl/x11_window.h"

namespace sdlhost {

void InstallXErrorHandler(Shared&) {}
void WatchXWindow(SDL_Window*) {}
void ForgetXWindow() {}
void BeforeDestroy(SDL_Window*) {}
int MakeWakeCount() { return -1; }
void AddWake(int) {}
void CloseWakeCount(int) {}
bool WaitOnX(int, int) { return false; }
bool XWindowGone() { return false; }

}  // namespace sdlhost
