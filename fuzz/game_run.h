// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// One short game under the headless host on whatever blorp.dat the current folder holds: a few
// frames, shots, a step each way, Escape (with the stick: the three calibration screens first),
// a quit request as a backstop, and a time limit. Reports how the game ended and whether it left
// anything behind: a window open, the speaker sounding, memory blocks or files still held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace fuzz {

struct GameEnding {
  int exitCode = 0;
  bool timedOut = false;             // still running at the time limit: a hang
  std::string output;                // standard output, as written
  int frames = 0;                    // frames presented
  bool displayOpen = false;          // the window still open at the end
  bool speakerOn = false;            // the speaker still sounding at the end
  int blocks = 0;                    // memory blocks not given back
  int files = 0;                     // files not closed
  double lastToneHz = 0;             // the last tone sounded (the leaving tone on every way out)
  std::vector<int16_t> cursorX;      // the GraphicsCursor's x at every presented frame: the cannon
  std::vector<uint64_t> frameTimes;  // when each frame was presented, timer cycles
};

struct GameScript {
  bool stick = false;        // joystick 1 connected, centred, from the start
  bool shortGame = true;     // the short game's keys (else only what `more` adds)
  double start = 1.0;        // seconds before the short game's first key
  double limitSeconds = 30;  // virtual time after which a run counts as hung
  std::function<void(platform::HeadlessHost&)> more;  // further scripted input
};

// Runs BlorpMain once from a clean start (machine, library, fonts and game state reset).
GameEnding RunGame(const GameScript& script);
// The short game; `stick`: with the joystick, so the calibration runs first.
GameEnding RunShortGame(bool stick, double limitSeconds = 30, double start = 1.0);

// The first and the last line of standard output, without their line ends ("" when none).
std::string FirstLine(const std::string& output);
std::string LastLine(const std::string& output);

// The endings a game may have, whatever its data file holds: it plays and says goodbye (exit
// 0), or it stops at start-up with its message (exit 1). Gives "" for those, else what is wrong.
std::string FaultIn(const GameEnding& ending);

}  // namespace fuzz
