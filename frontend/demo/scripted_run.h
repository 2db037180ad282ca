// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A scripted game on the headless host, for the programs that hold one build to another: keys
// by frame, the game run, a demo recorded on the way when asked, and the digest of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "frontend/demo/demo_host.h"
#include "platform/headless.h"

namespace frontend {

// ---- The script ----
struct ScriptedKey {
  int frame = 0;  // delivered once this many frames have been presented
  uint8_t scanCode = 0, charCode = 0;
};
void AddKeys(platform::HeadlessHost& host, std::span<const ScriptedKey> keys);

// ---- Running ----
struct ScriptedRecording {
  std::string demoPath;                // the demo written; never over an existing file
  std::string dataPath = "blorp.dat";  // the data file it is recorded on
  // Called as the game exits, its counters still as it left them, with its digest.
  std::function<void(const DemoDigest& digest)> atExit;
};

struct ScriptedResult {
  int exitCode = 0;   // the game's
  std::string error;  // why the demo could not be made, or writing it stopped; empty if neither
};

// Runs `game` (powered on with `host`) to its end and returns its exit code.
ScriptedResult RunScripted(platform::HeadlessHost& host, const std::function<void()>& game);
// Runs `game` with its answers recorded as `recording` asks.
ScriptedResult RunScripted(platform::HeadlessHost& host, const std::function<void()>& game,
                           const ScriptedRecording& recording);

}  // namespace frontend
