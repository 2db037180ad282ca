// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The window under X11: a window destroyed by another client (xdotool windowclose) is a close,
// not a fault; so is the connection itself lost (xdotool windowkill, the server gone). Xlib's
// default handlers would end the program at the next call on the window, or at once from the
// window thread when the connection goes, under the machine's feet. And the window thread's
// wait on that connection, cheaper than SDL's own.
#pragma once

#include <SDL.h>

#include "sdl/shared.h"

namespace sdlhost {

// ---- Watching (the window thread) ----
// Before SDL's video starts: SDL keeps the error handler it found and puts it back to close
// its display connections, where an error about the lost window may still be waiting. A lost
// connection marks `shared` (Shared::LoseDisplay) and parks the thread Xlib found it on for
// good, as Xlib must not get control back; found on another thread than this one, it ends the
// program at once with exit code 1.
void InstallXErrorHandler(Shared& shared);
void WatchXWindow(SDL_Window* window);  // after the renderer: a GL renderer may remake it
void ForgetXWindow();                   // the window was closed by the host itself
// Just before SDL_DestroyWindow on a window that may be lost: SDL hides a window it believes
// shown and waits for the server's word that it is unmapped, which never comes for a window
// already destroyed; a lost window gets that word from us.
void BeforeDestroy(SDL_Window* window);

// ---- The wake count, for the wait: made and closed with the shared state ----
int MakeWakeCount();              // an eventfd, nonblocking; -1 for none
void AddWake(int wakeFd);         // any thread; nothing for -1
void CloseWakeCount(int wakeFd);  // nothing for -1

// ---- Waiting (the window thread) ----
// Waits on the watched window's X connection and on `wakeFd` (an eventfd, emptied here) for
// at most `timeoutMs` (-1: no limit), after flushing what Xlib holds for the server; no wait
// when Xlib has events read already. False, at once, without an X window or a wake count.
bool WaitOnX(int wakeFd, int timeoutMs);

// ---- Asking (any thread) ----
bool XWindowGone();  // the watched window was destroyed under us

}  // namespace sdlhost
