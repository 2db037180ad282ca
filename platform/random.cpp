// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The random generator: PCG32 (64-bit state, 32-bit output), drawn without modulo bias.
#include "platform/random.h"

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;
uint64_t state = 0x853C49E6748FEA9Bull;

uint32_t Next() {
  uint64_t old = state;
  state = old * kMultiplier + kIncrement;
  uint32_t xorshifted = uint32_t(((old >> 18) ^ old) >> 27);
  uint32_t rot = uint32_t(old >> 59);
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace

void SeedRandom(uint32_t seed) {
  state = 0;
  Next();
  state += seed;
  Next();
}

int Random(int n) {
  if (n <= 1) return 0;
  const uint32_t range = uint32_t(n);
  // Values below `threshold` would favour the low results; they are drawn again.
  const uint32_t threshold = uint32_t(-range) % range;
  for (;;) {
    uint32_t r = Next();
    if (r >= threshold) return int(r % range);
  }
}
