// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The play loop: each frame reads the controls, draws the cannon and two freshly placed
// targets on page 1 and copies it to page 0; a shot draws the beam, tests both targets, plays
// the hit effects and updates the score line. The cannon position is the GraphicsCursor.
#pragma once

#include <cstdint>

// ---- Constants (pixels, Hz, clock ticks, delay units of SpeedCount) ----
inline constexpr int16_t kPlayMinX = 0, kPlayMaxX = 319, kPlayMinY = 0, kPlayMaxY = 186;
inline constexpr int16_t kCannonStartX = 138, kCannonStartY = 187;
inline constexpr int16_t kBeamOffsetX = 17;  // beam column: cannon x + 17
inline constexpr int16_t kBeamOffsetY = 35;  // beam starts at cannon y - 35, runs to row 0
inline constexpr int kBeamColour = 4;
inline constexpr int kTargetMinX = 20, kTargetRangeX = 280;  // x 20 to 299
inline constexpr int kTargetMinY = 26, kTargetRangeY = 10;   // y 26 to 35
inline constexpr int16_t kHitScanCount = 30;  // columns x + 1 to x + 30 of the bottom row
inline constexpr int16_t kKeyStep = 10;
inline constexpr int16_t kStickDeadZone = 8, kStickFarZone = 35;
inline constexpr int16_t kStickStep = 3, kStickFarStep = 6;
inline constexpr int kIdleTicksWorth = 3, kHitTicksWorth = 7;
inline constexpr int kShotHz = 6500, kShotTicks = 3;
inline constexpr int kFallStartHz = 6000, kFallStepHz = 400, kFallEndHz = 1000;  // 5600 .. 800

// Keystrokes the controls know: scan codes in aux, the Escape character in key.
inline constexpr int16_t kRightScan = 77, kLeftScan = 75, kDownScan = 80, kUpScan = 72;
inline constexpr int16_t kEscapeChar = 27;

struct Target {
  int16_t x, y;  // lower-left corner as drawn in the current frame
};

// What the controls asked of the frame: the joystick's button bits as they are, or the Up key's
// shot; reset to kHoldFire after every shot.
enum FireState : int16_t {
  kHoldFire = 0,     // no shot: the idle delay, then the next frame
  kFireButton1 = 1,  // button 1 or the Up arrow: the shot runs this frame
  kFireButton2 = 2,  // button 2: the same shot
  kLeavePlay = 3,    // both buttons: the loop ends after this frame
};

// ---- Operations ----
void PlayLoop();                   // returns when both joystick buttons are held
void ReadControls();               // one key per frame; Escape leaves the game (LeaveGame)
void PlaceTarget(Target& target);  // a fresh random place, drawn; the cursor kept
// Scans row y from column x + 1 for `count` columns for the colour; a find counts a hit.
// Columns off the page are no hit.
bool BeamHitsTarget(int colour, int16_t x, int16_t y, int16_t count);
void PlayHitSequence();  // shows the marker, erases the beam, the falling tones
void FlushKeys();        // empties the BIOS keyboard buffer

// ---- Game state ----
int16_t Shots();
int16_t Hits();
void SetShots(int16_t shots);  // for tests: the counter as if that many shots were fired
FireState CurrentFireState();
Target Target1();
Target Target2();

// ---- For tests ----
// Called at the start of every frame, before the controls are read, with the frame number
// from 0: a test reads the state a frame starts from, and scripts the frame's input on its
// host, here.
using FrameHook = void (*)(int frame);
void SetFrameHook(FrameHook hook);
void ResetPlay();
