// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What a replay came to, as the program tells it: the exit code, the report's lines and the
// digest with the game's counters, which the caller reads since the front end has no game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/demo/demo_file.h"
#include "frontend/demo/demo_host.h"

namespace frontend {

// ---- What a game came to ----
struct Score {
  int shots = 0;  // the status bar's counts when the game ended
  int hits = 0;
};
// "digest 0123456789abcdef\nshots 12 hits 3\n": what --digest prints, live and replayed alike.
std::string DigestText(uint64_t digest, const Score& score);
// `game` that notes `counters()` into `score` as the replay's end unwinds it (the next
// power-on puts the game's counters back to 0).
std::function<void()> ScoredGame(std::function<void()> game, std::function<Score()> counters,
                                 Score& score);

// ---- The replay's end ----
// A finished replay ends as the game did; one the player left, or that ran to the end of a
// demo known to be cut short, has done all it could; a replay out of step with its demo, or a
// complete demo that ran out early, failed.
int ReplayExitCode(const ReplayStats& stats, const Demo& demo);
// What ended the replay, one line; with `timing` the frames, game and wall seconds and the
// speed-up; with `digest` the DigestText.
std::string ReplayReport(const ReplayStats& stats, const Score& score, bool timing, bool digest);

}  // namespace frontend
