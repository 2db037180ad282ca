// A small X client for the window tests, kept apart so X11's macros meet no other header.
#pragma once

#include <string>

namespace x11client {

// A connection to `display` (":N"), or nullptr.
void* Open(const std::string& display);
void Close(void* connection);
// Waits up to `milliseconds` until a window manager has taken the screen.
bool WaitForWindowManager(void* connection, int milliseconds);
// Sends WM_DELETE_WINDOW to `window`, as a window manager does when the close button is used.
void SendDelete(void* connection, unsigned long window);

}  // namespace x11client
