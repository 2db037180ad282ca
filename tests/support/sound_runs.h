// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Runs of sound in 48 kHz samples, as a listener tells tones apart: stretches of non-zero
// samples, 10 ms of exact silence or more apart.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace fixtures {

// Each run's first sample and one past its last.
inline std::vector<std::pair<size_t, size_t>> SoundRuns(const std::vector<float>& s) {
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) continue;
    if (runs.empty() || i - runs.back().second > 480)
      runs.push_back({i, i + 1});
    else
      runs.back().second = i + 1;
  }
  return runs;
}

}  // namespace fixtures
