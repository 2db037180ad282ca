// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The game: the entry sequence, start-up and shut-down, the joystick calibration, the sprites,
// the play loop and the score line. Plain routines on the game's own state.
#pragma once

// The program: runs the entry sequence and ends it through DosExit; does not return.
[[noreturn]] void BlorpMain();

// Puts every piece of the game's state back to its start; every PowerOn runs it.
void GameReset();
