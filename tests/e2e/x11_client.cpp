// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tests/e2e/x11_client.h"

// GoogleTest (through wait.h) before X11's headers, whose macros (None, Bool) would meet its
// names.
// clang-format off
#include "tests/support/wait.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>

namespace x11client {

using namespace std::chrono_literals;

namespace {
// A window the test asks about may be gone by then (the game ended meanwhile): the call fails
// and says so, where Xlib's own handler would end the test program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace

void* Open(const std::string& display) {
  XSetErrorHandler(IgnoreError);
  return XOpenDisplay(display.c_str());
}

void Close(void* connection) {
  if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

bool WaitForWindowManager(void* connection, int milliseconds) {
  Display* x = static_cast<Display*>(connection);
  Atom manager = XInternAtom(x, "WM_S0", False);
  const std::chrono::milliseconds limit(milliseconds);
  if (!fixtures::WaitUntil(limit, "a window manager to take the screen",
                           [&] { return XGetSelectionOwner(x, manager) != None; }))
    return false;
  // Owning the screen is not yet managing it: openbox takes the selection early in its start,
  // and a window mapped then is never managed (left unmapped at the root: the game's window
  // was, in one full test run in three, and SDL then waits for its MapNotify for good). A
  // window of our own, mapped anew every 200 ms, shows once windows are managed.
  Window root = DefaultRootWindow(x);
  return bool(fixtures::WaitUntil(
      limit, "the window manager to manage a window",
      [&] {
        Window probe = XCreateSimpleWindow(x, root, 0, 0, 8, 8, 0, 0, 0);
        XMapWindow(x, probe);
        XFlush(x);
        bool managed = bool(fixtures::WaitUntil(200ms, "a mapped window in a frame", [&] {
          return Parent(x, probe) != root && MapState(x, probe) == "viewable";
        }));
        XDestroyWindow(x, probe);
        XSync(x, False);
        return managed;
      },
      0ms));
}

void SendDelete(void* connection, unsigned long window) {
  Display* x = static_cast<Display*>(connection);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

bool Grab(void* connection, unsigned long window, int& width, int& height,
          std::vector<uint32_t>& pixels) {
  Display* x = static_cast<Display*>(connection);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  // Only the part on the screen can be read (X refuses the whole of a window that runs off it).
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(x, window, attributes.root, 0, 0, &left, &top, &child);
  XWindowAttributes screen;
  if (!XGetWindowAttributes(x, attributes.root, &screen)) return false;
  int x0 = std::max(0, -left), y0 = std::max(0, -top);
  int x1 = std::min(width, screen.width - left), y1 = std::min(height, screen.height - top);
  if (x1 <= x0 || y1 <= y0) return false;
  XImage* image =
      XGetImage(x, window, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (!image) return false;
  pixels.assign(size_t(width) * size_t(height), 0);
  auto channel = [](unsigned long value, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return uint32_t(((value >> shift) & mask) * 255 / (mask ? mask : 1));
  };
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) {
      unsigned long v = XGetPixel(image, col - x0, row - y0);
      pixels[size_t(row) * size_t(width) + size_t(col)] = channel(v, image->red_mask) << 16 |
                                                          channel(v, image->green_mask) << 8 |
                                                          channel(v, image->blue_mask);
    }
  XDestroyImage(image);
  return true;
}

bool Size(void* connection, unsigned long window, int& width, int& height) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(static_cast<Display*>(connection), window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool FramePosition(void* connection, unsigned long window, int& x, int& y) {
  Display* d = static_cast<Display*>(connection);
  Window root = DefaultRootWindow(d), top = window;
  for (unsigned long up = Parent(connection, top); up && up != root; up = Parent(connection, up))
    top = up;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, top, &attributes)) return false;
  x = attributes.x;
  y = attributes.y;
  return true;
}

std::string WindowClass(void* connection, unsigned long window) {
  XClassHint hint{};
  if (!XGetClassHint(static_cast<Display*>(connection), window, &hint)) return "";
  std::string both = std::string(hint.res_name ? hint.res_name : "") + " " +
                     (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return both;
}

// A window that is mapped under an unmapped ancestor is unviewable, not viewable.
std::string MapState(void* connection, unsigned long window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(static_cast<Display*>(connection), window, &attributes))
    return "unknown";
  switch (attributes.map_state) {
    case IsUnmapped:
      return "unmapped";
    case IsUnviewable:
      return "unviewable";
    case IsViewable:
      return "viewable";
  }
  return "unknown";
}

unsigned long Parent(void* connection, unsigned long window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(static_cast<Display*>(connection), window, &root, &parent, &children, &count))
    return 0;
  // Xlib allocates the child list even though only the parent is wanted; it stays null for a
  // window without children.
  if (children) XFree(children);
  return parent;
}

std::vector<uint32_t> Icon(void* connection, unsigned long window, int size) {
  Display* x = static_cast<Display*>(connection);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<uint32_t> icon;
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) != Success)
    return icon;
  // Format 32 comes as longs: width, height, then the pixels, for each size in turn.
  const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
    unsigned long w = values[at], h = values[at + 1], pixels = w * h;
    // The loop condition keeps at + 2 within count, so the subtraction cannot wrap. An entry
    // claiming more pixels than remain ends the search.
    if (pixels > count - at - 2) break;
    if (w == unsigned(size) && h == unsigned(size))
      for (unsigned long i = 0; i < pixels; ++i) icon.push_back(uint32_t(values[at + 2 + i]));
    // Steps over the two size values and the pixels: a 16 x 16 icon at 0 puts the next entry at
    // 258.
    at += 2 + pixels;
  }
  if (data) XFree(data);
  return icon;
}

// Without a maximum size among the window's hints this returns false and leaves width and height
// untouched.
bool MaximumSize(void* connection, unsigned long window, int& width, int& height) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(static_cast<Display*>(connection), window, &hints, &supplied) ||
      !(hints.flags & PMaxSize))
    return false;
  width = hints.max_width;
  height = hints.max_height;
  return true;
}

}  // namespace x11client
