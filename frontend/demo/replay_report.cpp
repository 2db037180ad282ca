// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What a replay came to: its exit code and its report.
#include "frontend/demo/replay_report.h"

#include <cstdio>
#include <utility>

namespace frontend {

// Turns a finished replay's numbers into text and an exit code. ScoredGame wraps the game so that
// its counters land in a Score, which ReplayReport later prints through DigestText, so the wrapped
// game has to end before the report is made.
std::string DigestText(uint64_t digest, const Score& score) {
  char text[96];
  std::snprintf(text, sizeof text, "digest %016llx\nshots %d hits %d\n",
                static_cast<unsigned long long>(digest), score.shots, score.hits);
  return text;
}

std::function<void()> ScoredGame(std::function<void()> game, std::function<Score()> counters,
                                 Score& score) {
  // `score` is held by reference, so it has to outlive the returned function.
  return [game = std::move(game), counters = std::move(counters), &score] {
    // A destructor takes the counters, so they are kept whether game() returns or an exception
    // unwinds it.
    struct Keep {
      const std::function<Score()>& counters;
      Score& score;
      ~Keep() { score = counters(); }
    } keep{counters, score};
    game();
  };
}

int ReplayExitCode(const ReplayStats& stats, const Demo& demo) {
  switch (stats.outcome) {
    case ReplayOutcome::kFinished:
      return stats.exitCode;
    case ReplayOutcome::kLeft:
      return 0;
    case ReplayOutcome::kDemoEnded:
      return demo.complete ? 1 : 0;
    default:
      return 1;
  }
}

std::string ReplayReport(const ReplayStats& stats, const Score& score, bool timing, bool digest) {
  std::string text = stats.message + "\n";
  if (timing) {
    char line[200];
    // 600 frames in 0.5 s give 1200 a second; a wall time of 0 gives 0 instead of a division by
    // zero.
    double perSecond = stats.wallSeconds > 0 ? double(stats.digest.frames) / stats.wallSeconds : 0;
    std::snprintf(line, sizeof line,
                  "%llu frames, %.2f s of game time in %.3f s: %.1f times as fast, %.0f frames a "
                  "second\n",
                  static_cast<unsigned long long>(stats.digest.frames), stats.gameSeconds,
                  stats.wallSeconds, stats.speedUp, perSecond);
    text += line;
  }
  if (digest) text += DigestText(stats.digest.value, score);
  return text;
}

}  // namespace frontend
