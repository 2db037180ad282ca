// The window under X11: a window destroyed by another client (xdotool windowclose) is a close,
// not a fault. Xlib's default handler would end the program at the next call on it.
#pragma once

#include <SDL.h>

namespace sdlhost {

// ---- Watching (the window thread) ----
// Before SDL's video starts: SDL keeps the handler it found and puts it back to close its
// display connections, where an error about the lost window may still be waiting.
void InstallXErrorHandler();
void WatchXWindow(SDL_Window* window);  // after the renderer: a GL renderer may remake it
void ForgetXWindow();                   // the window was closed by the host itself
// Just before SDL_DestroyWindow on a window that may be lost: SDL hides a window it believes
// shown and waits for the server's word that it is unmapped, which never comes for a window
// already destroyed; a lost window gets that word from us.
void BeforeDestroy(SDL_Window* window);

// ---- Asking (any thread) ----
bool XWindowGone();  // the watched window was destroyed under us

}  // namespace sdlhost
