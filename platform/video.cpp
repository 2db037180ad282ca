// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The kit's video state: the mode, the active page, the cursor, the current colour and the clip
// rectangle; the shown page is the VGA's start address (vga.cpp).
#include <cstring>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/video_state.h"

namespace {

constexpr int kGraphicsMode = 20;
constexpr int kTextMode = 3;

int mode = kTextMode;
int activePage = 0;

bool ValidPage(int page) { return page >= 0 && page < kPageCount; }

}  // namespace

namespace platform::internal {

VideoState video;

void ResetVideo() {
  mode = kTextMode;
  activePage = 0;
  video = VideoState{};
}

bool GraphicsMode() { return mode == kGraphicsMode; }
int ActivePage() { return activePage; }

}  // namespace platform::internal

using platform::internal::video;

int TestMode(int testedMode, int pages) {
  if (testedMode != kGraphicsMode || pages != kPageCount) return 0;
  return platform::CurrentHost().DisplayAvailable() ? 1 : 0;
}

int GetMode() { return mode; }

void SetMode(int newMode) {
  if (newMode == kGraphicsMode) {
    // Whether the window opened or not, the program goes on drawing into video memory.
    if (mode != kGraphicsMode) platform::CurrentHost().SetDisplay(true);
    mode = kGraphicsMode;
    for (int p = 0; p < 4; ++p) std::memset(VgaPlane(p), 0, 65536);
    platform::internal::SetDefaultDac();
    activePage = 0;
    platform::internal::ShowPage(0);
    video.cursorX = 0;
    video.cursorY = 0;
    video.clip = {0, kScreenWidth - 1, 0, kScreenHeight - 1};
    platform::internal::MarkVisualDirty();
    return;
  }
  if (mode == kGraphicsMode) platform::CurrentHost().SetDisplay(false);
  mode = newMode;
}

void SetActivePage(int page) {
  if (ValidPage(page)) activePage = page;
}

void SetVisualPage(int page) {
  if (!ValidPage(page)) return;
  platform::internal::ShowPage(page);
  platform::internal::PresentAt(platform::internal::PresentMoment::kPageFlipped);
}

int GetActivePage() { return activePage; }
int GetVisualPage() { return platform::internal::VisualPage(); }

void MoveTo(int16_t x, int16_t y) {
  video.cursorX = x;
  video.cursorY = y;
}
int16_t GetX() { return video.cursorX; }
int16_t GetY() { return video.cursorY; }

void SetColor(int index) { video.colour = uint8_t(index & 0xFF); }
uint8_t GetColor() { return video.colour; }

void SetClip(int16_t minx, int16_t maxx, int16_t miny, int16_t maxy) {
  video.clip = {minx, maxx, miny, maxy};
}
