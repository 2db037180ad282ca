// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The speaker straight to the user's PulseAudio server (PipeWire serves the same protocol):
// one mono float stream on the server's clock, kept written well ahead and rewritten where the
// speaker changes, from a thread of its own ("blorp-sound") woken by the server's rare
// requests and by the changes. No server is started; with none there it fails at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frontend/speaker/ahead_stream.h"

namespace sdlhost {

class PulseOutput {
 public:
  // Brings `ahead` up to date (AheadStream::Update with `until` and `most`) and returns what
  // to write: when the server asks for more, and at once after each Poke(). On the output's
  // thread.
  using Update = frontend::AheadStream::Piece (*)(void* user, frontend::AheadStream& ahead,
                                                  int64_t until, int64_t most);
  // The server or the stream has gone, or never answered; nothing is asked for any more. On
  // the output's thread, or on the opening one just before Open returns.
  using Lost = void (*)(void* user);

  // ---- Opening and closing (one thread at a time) ----
  // Connects, opens the stream and starts `ahead` on its clock, in timer cycles counted from
  // the monotonic nanosecond `clockStart`, all on the output's thread. A server that has not
  // taken the stream 200 ms after the start counts as lost. With `awaitAnswer` this waits for
  // the outcome, 200 ms at most: nullptr, soon, when there is no server; a server that did not
  // answer gives an output lost at once. Without, it returns at once, and a failure comes as
  // a loss; a tone meanwhile waits in the synth.
  static std::unique_ptr<PulseOutput> Open(int sampleRate, uint64_t clockStart, Update update,
                                           Lost lost, void* user, bool awaitAnswer = true);
  ~PulseOutput();  // ends the stream, the connection and the thread; `update` has run its last
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // ---- Any thread ----
  void Poke();  // the speaker changed: the update runs on the output's thread at once

  // ---- Timing ----
  double DelaySeconds() const;  // from a speaker change to the server mixing it
  double HeardSeconds() const;  // from a change to its last sample heard, at most

  struct State;

 private:
  explicit PulseOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sdlhost
