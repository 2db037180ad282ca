// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The art sheet and its sprites: the sheet is shown on hidden page 2, four rectangles are cut
// out of it into ImageBuffers, and the status bar is put along the bottom of drawing page 1.
// ImageBuffers are bottom row first, each row left to right; colour 0 is transparent.
#pragma once

#include <cstdint>

// ---- The sheet and the rectangles cut from it (pixels; corners are lower-left) ----
inline constexpr const char* kArtSheetEntry = "qvz7b.pcx";
inline constexpr int kArtPage = 2;      // the capture page, blank afterwards
inline constexpr int kDrawingPage = 1;  // every frame is built here
inline constexpr int kStatusBarWidth = 320, kStatusBarHeight = 13;  // rows 187 to 199
inline constexpr int kCannonWidth = 34, kCannonHeight = 35;
inline constexpr int kSpriteWidth = 31, kSpriteHeight = 26;  // hit marker and target

// ---- Operations ----
void CaptureSprites();  // once, after the calibration; leaves page 2 blank
void DrawStatusBar();   // page 1 active, the bar at (0, 199), cursor left there

// ---- The buffers, filled once ----
const uint8_t* StatusBarImage();  // 320 x 13
const uint8_t* CannonImage();     // 34 x 35
const uint8_t* HitImage();        // 31 x 26
const uint8_t* TargetImage();     // 31 x 26

// ---- For tests ----
void ResetSprites();
