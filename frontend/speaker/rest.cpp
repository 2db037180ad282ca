// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "frontend/speaker/rest.h"

#include <algorithm>

#include "platform/machine.h"

namespace frontend {

bool SoundRest::Rendered(platform::Cycles now, const SpeakerSynth& synth) {
  if (!synth.Quiet()) {
    quietSeen_ = false;
    return false;
  }
  // Later quiet buffers keep the first one's time; moving it on would put the rest off at every
  // buffer.
  if (quietSeen_) return false;
  quietSeen_ = true;
  quietSince_ = now;
  return true;
}

std::optional<double> SoundRest::SecondsLeft(platform::Cycles now,
                                             const SpeakerSynth& synth) const {
  // A change queued since the last buffer ends the quiet before Rendered() can clear quietSeen_.
  if (!synth.Quiet() || !quietSeen_) return std::nullopt;
  double quiet = now > quietSince_ ? double(now - quietSince_) / platform::kTimerHz : 0.0;
  // Held at exactly 0 once overdue, which Due() tests by equality.
  return std::max(0.0, seconds_ - quiet);
}

}  // namespace frontend
