// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Damaged copies of a real blorp.dat, and a runner that plays the game on each in a process of
// its own. The copies are made by rule (cuts at every kind of boundary, flipped bits, lying
// lengths, wrong types, missing and doubled entries, broken PCX and font fields) and then at
// random from a fixed seed, so the same original always gives the same copies.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fuzz {

struct DamagedCopy {
  std::string what;  // how it was damaged, e.g. "cut at 12345: PCX palette of QVZ7B.PCX"
  std::vector<uint8_t> bytes;
};

// The copies by rule, then random ones until there are at least `atLeast`.
std::vector<DamagedCopy> MakeDamagedCopies(const std::vector<uint8_t>& original, size_t atLeast,
                                           uint32_t seed = 1);

struct CopyOutcome {
  std::string ending;  // "exit 0: BLORP Version 1.04  .. Goodbye ! " and the like
  std::string fault;   // "" when the game ended as it may
};

// Plays the short game (fuzz/game_run.h) on each copy, `jobs` processes at a time, each copy in
// a folder of its own under `workFolder`; with `stick` the game runs once more with the
// joystick (and its calibration). A game still running after `gameSeconds` of its own time is
// hung; a process that dies, is stopped by the wall-clock limit (`seconds`) or ends with a
// sanitizer report is a fault. The folder of a faulty copy (its blorp.dat and log) is kept.
std::vector<CopyOutcome> PlayCopies(const std::vector<DamagedCopy>& copies, int jobs, bool stick,
                                    unsigned seconds, const std::string& workFolder,
                                    double gameSeconds = 30);

}  // namespace fuzz
