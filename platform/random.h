// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The random generator: uniform integers, seeded once from the time of day.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
int Random(int n);  // uniform 0 to n - 1; 0 when n is 1 or less
