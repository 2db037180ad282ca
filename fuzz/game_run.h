// One short game under the headless host on whatever blorp.dat the current folder holds: a few
// frames, shots, a step each way, Escape (with the stick: the three calibration screens first),
// a quit request as a backstop, and a time limit. Reports how the game ended and whether it left
// anything behind: a window open, the speaker sounding, memory blocks or files still held.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

struct GameEnding {
  int exitCode = 0;
  bool timedOut = false;       // still running at the time limit: a hang
  std::string output;          // standard output, as written
  int frames = 0;              // frames presented
  bool displayOpen = false;    // the window still open at the end
  bool speakerOn = false;      // the speaker still sounding at the end
  int blocks = 0;              // memory blocks not given back
  int files = 0;               // files not closed
};

// Runs BlorpMain once from a clean start (machine, library, fonts and game state reset).
// `stick`: joystick 1 connected, so the calibration runs first.
GameEnding RunShortGame(bool stick);

// The first and the last line of standard output, without their line ends ("" when none).
std::string FirstLine(const std::string& output);
std::string LastLine(const std::string& output);

// The endings a game may have, whatever its data file holds: it plays and says goodbye (exit
// 0), or it stops at start-up with its message (exit 1). Gives "" for those, else what is wrong.
std::string FaultIn(const GameEnding& ending);

}  // namespace fuzz
