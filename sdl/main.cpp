// blorp: the game in a real window.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <variant>

#include "frontend/options.h"
#include "game/game.h"
#include "platform/machine.h"
#include "sdl/demos.h"
#include "sdl/sdl_host.h"

namespace {
void OnStopSignal(int) { sdlhost::SdlHost::NoteStopSignal(); }
}  // namespace

int main(int argc, char** argv) {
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
  auto parsed = frontend::ParseOptions(argc, argv);
  if (const auto* request = std::get_if<frontend::ExitRequest>(&parsed)) {
    std::fputs(request->out.c_str(), stdout);
    std::fputs(request->err.c_str(), stderr);
    return request->code;
  }
  if (std::optional<int> code = sdlhost::RunDemoMode(std::get<frontend::Options>(parsed)))
    return *code;
  static sdlhost::SdlHost host;
  platform::PowerOn(&host);
  BlorpMain();
}
