// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A small X client for the window tests, kept apart so X11's macros meet no other header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11client {

// A connection to `display` (":N"), or nullptr.
void* Open(const std::string& display);
void Close(void* connection);
// Waits up to `milliseconds` until a window manager has taken the screen and manages windows:
// a small window of the test's own, mapped, is put in a frame and shown; it is gone after.
bool WaitForWindowManager(void* connection, int milliseconds);
// Sends WM_DELETE_WINDOW to `window`, as a window manager does when the close button is used.
void SendDelete(void* connection, unsigned long window);

// The window's contents as 0xRRGGBB, row by row, any part off the screen black; false when it
// cannot be read.
bool Grab(void* connection, unsigned long window, int& width, int& height,
          std::vector<uint32_t>& pixels);
// The window's size as X has it; false when it cannot be read.
bool Size(void* connection, unsigned long window, int& width, int& height);
// Where the window manager's frame around `window` (or the window itself, if none) is on the
// screen, its upper-left corner in the root window's pixels; false when it cannot be read.
bool FramePosition(void* connection, unsigned long window, int& x, int& y);
// The window's WM_CLASS, "instance class"; empty when it has none.
std::string WindowClass(void* connection, unsigned long window);
// "unmapped", "unviewable" (mapped, a parent not), "viewable", or "unknown".
std::string MapState(void* connection, unsigned long window);
// The window's parent, or 0.
unsigned long Parent(void* connection, unsigned long window);
// The window's icon of `size` x `size` pixels from _NET_WM_ICON, as 0xAARRGGBB, row by row;
// empty when it has none of that size.
std::vector<uint32_t> Icon(void* connection, unsigned long window, int size);
// The largest size the window asks the window manager for (WM_NORMAL_HINTS); false if none.
bool MaximumSize(void* connection, unsigned long window, int& width, int& height);

}  // namespace x11client
