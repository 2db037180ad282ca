// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The art sheet and the four sprites cut from it.
#include "game/sprites.h"

#include <cstring>

#include "game/startup.h"
#include "library/library.h"
#include "platform/kit.h"

namespace {

struct Sprites {
  uint8_t statusBar[kStatusBarWidth * kStatusBarHeight];
  uint8_t cannon[kCannonWidth * kCannonHeight];
  uint8_t hit[kSpriteWidth * kSpriteHeight];
  uint8_t target[kSpriteWidth * kSpriteHeight];
};

Sprites sprites;

}  // namespace

void CaptureSprites() {
  SetVisualPage(0);
  SetActivePage(kArtPage);
  MoveTo(0, 0);
  // Nothing checks the result: without the sheet page 2 stays blank, every sprite comes out
  // transparent and the game runs on without them.
  (void)LibShowImage(kArtSheetEntry, 0, LibraryHandle());
  MoveTo(0, 199);
  GetImage(sprites.statusBar, kStatusBarWidth, kStatusBarHeight);
  MoveTo(12, 37);
  GetImage(sprites.cannon, kCannonWidth, kCannonHeight);
  MoveTo(124, 82);
  GetImage(sprites.hit, kSpriteWidth, kSpriteHeight);
  MoveTo(126, 32);
  GetImage(sprites.target, kSpriteWidth, kSpriteHeight);
  ErasePage();
}

void DrawStatusBar() {
  SetActivePage(kDrawingPage);
  MoveTo(0, 199);
  PutImage(sprites.statusBar, kStatusBarWidth, kStatusBarHeight);
}

const uint8_t* StatusBarImage() { return sprites.statusBar; }
const uint8_t* CannonImage() { return sprites.cannon; }
const uint8_t* HitImage() { return sprites.hit; }
const uint8_t* TargetImage() { return sprites.target; }

void ResetSprites() { std::memset(&sprites, 0, sizeof sprites); }
