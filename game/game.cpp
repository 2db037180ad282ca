// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The entry sequence: start-up, the calibration when a joystick is present, the sprites, the
// status bar, the play loop and the way out.
#include "game/game.h"

#include "game/calibration.h"
#include "game/play.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "platform/kit.h"
#include "platform/machine.h"

void BlorpMain() {
  // Closing the window or a signal may come at any wait from here on, calibration included.
  platform::SetQuitHandler(LeaveGame);
  StartUp();
  SetJoystickStatus(int16_t(JoyInit(1)));
  if (JoystickStatus() == 0) JoystickCalibration();
  CaptureSprites();
  DrawStatusBar();
  PlayLoop();
  LeaveGame();
}

// Registered from here, beside BlorpMain, since every game runs through this file.
const bool kGameResetRegistered = platform::AddLayerReset(GameReset);

void GameReset() {
  ResetStartUp();
  ResetSprites();
  ResetPlay();
}
