// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Demos from the command line: --record plays in the window and writes the demo, --play replays
// one in the window or headless (--headless, --timedemo), with frames to PNG and a digest.
#pragma once

#include <optional>
#include <string>

#include "frontend/config/options.h"
#include "sdl/sdl_host.h"

namespace sdlhost {

// ---- The program's demo modes ----
// Runs what the demo options ask for (ParseOptions has refused the ones that do not go
// together); the exit code, or none when no demo option was given and the game runs as usual.
// With --record it does not return: the game ends the process. A replay in a window hands
// the player's changes to the window to config.end when it ends, as a game does.
// Where the report goes: standard output when the game's own lines are not printed (a
// headless replay), else standard error, so standard output is always one text.
// `config` is the window host's, as the settings and the command line made it; `dataPath` the
// data file the search found (the game opens it, and a demo is recorded on and checked against
// it), or blorp.dat itself when the search found none.
std::optional<int> RunDemoMode(const frontend::Options& options, const HostConfig& config,
                               const std::string& dataPath);

}  // namespace sdlhost
