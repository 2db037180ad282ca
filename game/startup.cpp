// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Start-up and shut-down, and the program-wide state they own.
#include "game/startup.h"

#include <initializer_list>

#include "fonts/fonts.h"
#include "library/library.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/random.h"

namespace {

constexpr int kGameMode = 20;
constexpr int kGamePages = 4;
constexpr int32_t kLongestFont = 32767;  // the font record keeps its length in 16 signed bits

struct FontRecord {
  int16_t length = 0;
  uint8_t* block = nullptr;  // nullptr until taken and after it is given back
  int16_t slot = 0;
};

struct State {
  int savedVideoMode = 0;
  bool modeSet = false;  // mode 20 is in force and must be undone
  uint16_t libraryHandle = 0;
  uint16_t speedCount = 0;
  int16_t joystickStatus = -1;
  int16_t joystickCentreX = 0;
  FontRecord calibrationFont;
  FontRecord scoreFont;
  uint32_t randomSeed = 0;
  bool leavingToneSounded = false;
};

State state;

void GiveBackFonts() {
  // Each block is marked free before it goes back, so a shut-down that is entered again
  // never frees a block twice.
  for (FontRecord* font : {&state.calibrationFont, &state.scoreFont}) {
    uint8_t* block = font->block;
    font->block = nullptr;
    DosFree(block);
  }
}

void CloseLibrary() {
  uint16_t handle = state.libraryHandle;
  state.libraryHandle = 0;
  if (handle != 0) LibClose(handle);
}

// The font entry cannot be used: everything taken is given back, and the display has not
// been touched yet, since mode 20 comes only after both fonts are in.
[[noreturn]] void FontFailure(const char* entry) {
  GiveBackFonts();
  CloseLibrary();
  char line[64] = " Error reading ";
  int at = 15;
  for (const char* part : {entry, " from ", kLibraryName, " "})
    for (const char* c = part; *c != '\0' && at < int(sizeof line) - 1; ++c) line[at++] = *c;
  line[at] = '\0';
  DosWriteLine(line);
  DosExit(kStartUpFailure);
}

void LoadFont(FontRecord& font, const char* entry) {
  int32_t length = LibFind(entry, state.libraryHandle);
  if (length < 0 || length > kLongestFont) FontFailure(entry);
  font.length = int16_t(length);
  font.block = static_cast<uint8_t*>(DosAllocate(uint32_t(length)));
  if (font.block == nullptr) FontFailure(entry);
  if (LibRead(font.block, uint16_t(length), state.libraryHandle) != 0) FontFailure(entry);
  if (!FontImageValid(font.block, size_t(length))) FontFailure(entry);
  // A full table gives slot 0: the font cannot be drawn with, as if the entry were unusable.
  font.slot = int16_t(FontLoad(font.block));
  if (font.slot == 0) FontFailure(entry);
}

}  // namespace

void StartUp() {
  state.savedVideoMode = GetMode();
  if (TestMode(kGameMode, kGamePages) == 0) {
    DosWriteLine(kVideoFailureLine1);
    DosWriteLine(kVideoFailureLine2);
    DosExit(kStartUpFailure);
  }
  state.libraryHandle = LibOpen(kLibraryName);
  if (state.libraryHandle == 0) {
    DosWriteLine(kOpenFailureLine);
    DosExit(kStartUpFailure);
  }
  DosWriteLine(kVersionLine);
  DosWriteLine(kCopyrightLine);
  state.speedCount = MeasureSpeed();
  LoadFont(state.calibrationFont, kCalibrationFontEntry);
  LoadFont(state.scoreFont, kScoreFontEntry);
  SetMode(kGameMode);
  state.modeSet = true;
  state.randomSeed = BiosTicks();
  SeedRandom(state.randomSeed);
}

void ShutDown() {
  if (state.modeSet) {
    state.modeSet = false;
    SetMode(state.savedVideoMode);
  }
  CloseLibrary();
  GiveBackFonts();
  DosWriteLine(kGoodbyeLine);
}

void LeaveGame() {
  // Marked only once it has sounded in full, so a request that cut it short sounds it again.
  if (!state.leavingToneSounded) {
    Tone(kLeavingHz, kLeavingTicks);
    state.leavingToneSounded = true;
  }
  ShutDown();
  DosExit(0);
}

int SavedVideoMode() { return state.savedVideoMode; }
uint16_t LibraryHandle() { return state.libraryHandle; }
uint16_t SpeedCount() { return state.speedCount; }
int16_t JoystickStatus() { return state.joystickStatus; }
void SetJoystickStatus(int16_t status) { state.joystickStatus = status; }
int16_t JoystickCentreX() { return state.joystickCentreX; }
void SetJoystickCentreX(int16_t reading) { state.joystickCentreX = reading; }
int16_t CalibrationFontSlot() { return state.calibrationFont.slot; }
int16_t ScoreFontSlot() { return state.scoreFont.slot; }

void StallTicksWorth(int times) {
  uint32_t total = uint32_t(times) * state.speedCount;
  if (total <= 0xFFFF) {
    Stall(uint16_t(total));
    return;
  }
  // A machine fast enough to count more than 65,535 units in `times` ticks gets the same
  // delay as one wait per tick's worth.
  for (int i = 0; i < times; ++i) Stall(state.speedCount);
}

uint32_t RandomSeed() { return state.randomSeed; }
void SetSpeedCount(uint16_t count) { state.speedCount = count; }
void ResetStartUp() { state = State{}; }
