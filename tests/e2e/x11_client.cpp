#include "tests/e2e/x11_client.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace x11client {

void* Open(const std::string& display) { return XOpenDisplay(display.c_str()); }

void Close(void* connection) {
  if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

bool WaitForWindowManager(void* connection, int milliseconds) {
  Display* x = static_cast<Display*>(connection);
  Atom manager = XInternAtom(x, "WM_S0", False);
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (XGetSelectionOwner(x, manager) != None) return true;
    usleep(10000);
  }
  return XGetSelectionOwner(x, manager) != None;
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
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

}  // namespace x11client
