// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The play loop: controls, frames, shots, hits and their tones.
#include "game/play.h"

#include "game/score.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "platform/bios.h"
#include "platform/kit.h"
#include "platform/random.h"

namespace {

constexpr int16_t kPageWidth = 320;

struct State {
  int16_t shots = 0;
  int16_t hits = 0;
  FireState fireState = kHoldFire;
  bool hitFlag = false;
  Target target1{0, 0};
  Target target2{0, 0};
  Target shotOrigin{0, 0};
};

State state;
// A test's, set before the run it watches: the power-on at the run's start leaves it alone.
FrameHook frameHook = nullptr;

void MoveCannon(int16_t step) { MoveTo(int16_t(GetX() + step), GetY()); }

// Erases the beam on page 1 and puts the cannon position back in the cursor. A cannon off
// the side has its beam column off the page too: then there is no beam and nothing to erase.
void EraseBeam() {
  SetColor(0);
  MoveTo(state.shotOrigin.x, state.shotOrigin.y);
  int16_t column = int16_t(state.shotOrigin.x + kBeamOffsetX);
  if (column >= kPlayMinX && column <= kPlayMaxX)
    FillRect(column, column, 0, int16_t(state.shotOrigin.y - kBeamOffsetY));
}

// Tests one target against the beam; on a hit marks it and plays the hit effects.
void TestTarget(const Target& target) {
  if (!BeamHitsTarget(kBeamColour, target.x, target.y, kHitScanCount)) return;
  state.hitFlag = true;
  MoveTo(target.x, target.y);
  DrawImage(HitImage(), kSpriteWidth, kSpriteHeight);
  PlayHitSequence();
  FlushKeys();
}

void Shoot() {
  SetColor(kBeamColour);
  state.shotOrigin = {GetX(), GetY()};
  int16_t column = int16_t(state.shotOrigin.x + kBeamOffsetX);
  MoveTo(column, int16_t(state.shotOrigin.y - kBeamOffsetY));
  LineTo(column, 0);
  Tone(kShotHz, kShotTicks);
  // After a hit on the first target the beam is already erased, so the second finds none.
  TestTarget(state.target1);
  TestTarget(state.target2);
  // Past 32,767 the count wraps to -32,768; at the 65,536th shot it goes on from 1, not 0.
  state.shots = int16_t(state.shots + 1);
  if (state.shots == 0) state.shots = 1;
  CopyPage(1, 0);
  EraseBeam();
  CopyPage(1, 0);
  DrawScoreLine();
  state.fireState = kHoldFire;
  // The hit marker stays on screen through this pause.
  if (state.hitFlag) StallTicksWorth(kHitTicksWorth);
  state.hitFlag = false;
}

}  // namespace

void PlayLoop() {
  state.hitFlag = false;
  state.hits = 0;
  state.shots = 0;
  state.fireState = kHoldFire;
  SetClip(kPlayMinX, kPlayMaxX, kPlayMinY, kPlayMaxY);
  MoveTo(kCannonStartX, kCannonStartY);
  for (int frame = 0;; ++frame) {
    if (frameHook != nullptr) frameHook(frame);
    SetActivePage(kDrawingPage);
    ReadControls();
    SetColor(0);
    FillRect(kPlayMinX, kPlayMaxX, kPlayMinY, kPlayMaxY);
    DrawImage(CannonImage(), kCannonWidth, kCannonHeight);
    PlaceTarget(state.target1);
    PlaceTarget(state.target2);
    CopyPage(1, 0);
    if (state.fireState == kHoldFire) {
      StallTicksWorth(kIdleTicksWorth);
      continue;
    }
    if (state.fireState == kLeavePlay) break;
    Shoot();
  }
}

void ReadControls() {
  int16_t key = 0, aux = 0;
  PollKey(key, aux);
  if (JoystickStatus() == 0) {
    // Signed comparisons: an unreadable stick (-1) reads as far left of any centre above 34.
    int16_t jx = JoyX(1);
    int16_t centre = JoystickCentreX();
    state.fireState = FireState(JoyButtons(1));  // 0 to 3
    if (jx < centre - kStickFarZone) MoveCannon(-kStickFarStep);
    if (jx > centre + kStickFarZone) MoveCannon(kStickFarStep);
    if (jx < centre - kStickDeadZone) MoveCannon(-kStickStep);
    if (jx > centre + kStickDeadZone) MoveCannon(kStickStep);
  }
  // Letters come in key, never in aux, so they never move or fire.
  if (aux == kRightScan) {
    MoveCannon(kKeyStep);
  } else if (aux == kLeftScan) {
    MoveCannon(int16_t(-kKeyStep));
  } else if (aux == kDownScan) {
    MoveTo(kCannonStartX, kCannonStartY);
  } else if (aux == kUpScan) {
    state.fireState = kFireButton1;
  } else if (key == kEscapeChar) {
    LeaveGame();
  }
  FlushKeys();
}

void PlaceTarget(Target& target) {
  int16_t x = GetX(), y = GetY();
  target.x = int16_t(kTargetMinX + Random(kTargetRangeX));
  target.y = int16_t(kTargetMinY + Random(kTargetRangeY));
  MoveTo(target.x, target.y);
  DrawImage(TargetImage(), kSpriteWidth, kSpriteHeight);
  MoveTo(x, y);
}

bool BeamHitsTarget(int colour, int16_t x, int16_t y, int16_t count) {
  for (int32_t column = int32_t(x) + 1; column <= int32_t(x) + count; ++column) {
    // A target near the right edge reaches past column 319; those columns are not on the
    // page and hold no beam (reading on into the next row would let a beam near the left
    // edge score on a target at the right edge).
    if (column < 0 || column >= kPageWidth) continue;
    if (GetPixel(int16_t(column), y) == colour) {
      state.hits = int16_t(state.hits + 1);
      FlushKeys();
      return true;
    }
  }
  return false;
}

void PlayHitSequence() {
  CopyPage(1, 0);
  // The erase leaves a black column through the hit marker where the beam crossed it.
  EraseBeam();
  CopyPage(1, 0);
  int f = kFallStartHz;
  do {
    f -= kFallStepHz;
    Tone(f, 1);
  } while (f >= kFallEndHz);
}

void FlushKeys() {
  uint16_t keystroke = 0;
  while (BiosKeyWaiting(keystroke)) BiosReadKey();
}

int16_t Shots() { return state.shots; }
int16_t Hits() { return state.hits; }
void SetShots(int16_t shots) { state.shots = shots; }
FireState CurrentFireState() { return state.fireState; }
Target Target1() { return state.target1; }
Target Target2() { return state.target2; }

void SetFrameHook(FrameHook hook) { frameHook = hook; }
void ResetPlay() { state = State{}; }
