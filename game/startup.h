// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Start-up and shut-down: the display test, the data library, the version lines, the speed
// count, both fonts, mode 20 and the random seed; and the way back. Owns the program-wide state.
// Every start-up failure writes its line and ends with exit code 1; the normal ends give 0.
#pragma once

#include <cstdint>

// ---- Messages, each written with DosWriteLine ----
inline constexpr const char* kVideoFailureLine1 = " Fatal error on video initialization ! ";
inline constexpr const char* kVideoFailureLine2 = "  Requires VGA 320x200x256. ";
inline constexpr const char* kOpenFailureLine = " Error ope*ning blorp.dat file ";
inline constexpr const char* kVersionLine = "BLORP Version 1.04 ";
inline constexpr const char* kCopyrightLine = "Copyright (c) 2026 The blorp authors";
inline constexpr const char* kGoodbyeLine = "Goodbye ! ";
inline constexpr const char* kLibraryName = "blorp.dat";
inline constexpr const char* kCalibrationFontEntry = "modern28.fgf";
inline constexpr const char* kScoreFontEntry = "sterlg13.fgf";
inline constexpr int kStartUpFailure = 1;  // exit code of every start-up failure

// ---- Start and end ----
// Returns with the display in mode 20, the library open and both fonts loaded, or ends the
// program with exit code 1 after its message, giving back whatever it had taken.
void StartUp();
// Restores the display mode, closes the library, frees the font blocks and says goodbye.
// Gives back only what was taken, so it is safe from a quit request at any point.
void ShutDown();
// The one way out of a started game: the leaving tone, the shut-down, exit code 0. Escape, both
// joystick buttons and, as the quit handler, the window's close and the stop signals all end
// here; a request that cuts the tone short comes back here and sounds it again in full.
[[noreturn]] void LeaveGame();
inline constexpr int kLeavingHz = 220, kLeavingTicks = 3;  // the leaving tone, Hz and clock ticks

// ---- Program-wide state ----
int SavedVideoMode();      // the mode the program found
uint16_t LibraryHandle();  // the open library, 0 before the open and after the close
uint16_t SpeedCount();     // delay units per clock tick
int16_t JoystickStatus();  // JoyInit(1): 0 when joystick 1 is present
void SetJoystickStatus(int16_t status);
int16_t JoystickCentreX();  // the stick's centred X reading (the calibration sets it)
void SetJoystickCentreX(int16_t reading);
int16_t CalibrationFontSlot();  // the font slot of modern28.fgf
int16_t ScoreFontSlot();        // the font slot of sterlg13.fgf

// Stall(times x SpeedCount), split into several waits when the product would not fit the
// 16-bit count, so the delay stays `times` ticks' worth on any speed count.
void StallTicksWorth(int times);

// ---- For tests ----
uint32_t RandomSeed();               // the time of day the generator was seeded with
void SetSpeedCount(uint16_t count);  // as if MeasureSpeed had given it
void ResetStartUp();
