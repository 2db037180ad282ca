// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// When a sound device may rest: once the speaker has been quiet, its last tone faded out, a
// set time, as the device's own buffers found it. A tone cancels a rest not yet due. Not
// thread-safe.
#pragma once

#include <optional>

#include "frontend/speaker/synth.h"
#include "platform/host.h"

namespace frontend {

class SoundRest {
 public:
  explicit SoundRest(double seconds) : seconds_(seconds) {}  // quiet this long, it may rest

  // ---- The device ----
  // (Re)opened or woken: the quiet it found before counts no more.
  void Restart() { quietSeen_ = false; }
  // It rendered a buffer at `now` (timer cycles), which left `synth` as it is. True when the
  // speaker has just fallen quiet: the first quiet buffer in a row, from which the rest counts.
  bool Rendered(platform::Cycles now, const SpeakerSynth& synth);

  // ---- The rest ----
  // Seconds from `now` until the device may rest, 0 once it may; none while the speaker
  // sounds or a change waits, or while no buffer has found it quiet since.
  std::optional<double> SecondsLeft(platform::Cycles now, const SpeakerSynth& synth) const;
  bool Due(platform::Cycles now, const SpeakerSynth& synth) const {
    return SecondsLeft(now, synth) == 0.0;
  }

 private:
  double seconds_;
  bool quietSeen_ = false;           // the last buffer found the speaker quiet ...
  platform::Cycles quietSince_ = 0;  // ... and the first of them in a row was rendered then
};

}  // namespace frontend
