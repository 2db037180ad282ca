// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The standard streams and command line on Windows, for a program of the GUI subsystem: started
// from a console it writes there, unless its output was sent elsewhere; started from Explorer
// it says nothing.
#include <windows.h>
// After windows.h, whose definitions they use.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/host_files.h"
#include "sdl/console.h"

namespace sdlhost {
namespace {

// A handle that leads somewhere: a file, a pipe, a console or a terminal under wine.
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Puts `handle` behind the C runtime's descriptor `fd` and its stream.
void Adopt(DWORD which, int fd, HANDLE handle, int flags) {
  SetStdHandle(which, handle);
  int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (opened < 0) return;
  if (opened != fd) {
    _dup2(opened, fd);
    _close(opened);
  }
}

}  // namespace

void PrepareStandardStreams() {
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  bool missing = false;
  for (DWORD stream : which) missing = missing || !Usable(GetStdHandle(stream));
  if (missing && AttachConsole(ATTACH_PARENT_PROCESS)) {
    for (int fd = 0; fd <= 2; ++fd) {
      if (Usable(GetStdHandle(which[fd]))) continue;
      HANDLE console =
          CreateFileW(fd == 0 ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (console != INVALID_HANDLE_VALUE)
        Adopt(which[fd], fd, console, fd == 0 ? _O_RDONLY : _O_WRONLY);
    }
  }
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::Utf8Path(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace sdlhost
