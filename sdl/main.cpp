// blorp: the game in a real window.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "game/game.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace {
void OnStopSignal(int) { sdlhost::SdlHost::NoteStopSignal(); }
}  // namespace

int main() {
  // Started with standard input, output or error closed, the next file opened (the X
  // connection, say) would take its number and receive the game's lines: hold them on
  // /dev/null instead.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  // Output to a closed pipe must not end the game; its writes just fail.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  static sdlhost::SdlHost host;
  platform::PowerOn(&host);
  BlorpMain();
}
