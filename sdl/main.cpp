// blorp: the game in a real window.
#include <csignal>

#include "game/game.h"
#include "platform/machine.h"
#include "sdl/sdl_host.h"

namespace {
void OnStopSignal(int) { sdlhost::SdlHost::NoteStopSignal(); }
}  // namespace

int main() {
  // Output to a closed pipe must not end the game; its writes just fail.
  std::signal(SIGPIPE, SIG_IGN);
  static sdlhost::SdlHost host;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  platform::Attach(&host);
  BlorpMain();
}
