// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The program's standard streams and command line, as each system hands them over: on Windows
// blorp.exe is a program of the GUI subsystem, with no console of its own.
#pragma once

#include <string>
#include <vector>

namespace sdlhost {

// ---- Before anything is opened or written (main) ----
// POSIX: a standard stream started closed is held on /dev/null, so that the next file opened
// (the X connection, say) cannot take its number and receive the game's lines. Windows: a
// stream handed over (a file, a pipe, a terminal) is kept as it is; one missing is the console
// of the program that started this one, if it has one (AttachConsole), and stays missing
// otherwise. The streams are binary, so the game's lines end as on every host.
void PrepareStandardStreams();

// The command line in UTF-8: POSIX argv as given; Windows the wide command line
// (CommandLineToArgvW), whatever the code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace sdlhost
