// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Drawing on the active page in the planar layout of mode 20: lines, filled rectangles, pixel
// reads, image capture and display, whole-page copies and erases, and the dissolve.
// No pixel off the 320 x 200 page is ever touched, so no coordinate reaches another row or page.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/video_state.h"

namespace {

using platform::internal::ActivePage;
using platform::internal::ClipRect;
using platform::internal::video;

bool OnPage(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }
bool InClip(int x, int y, const ClipRect& c) {
  return x >= c.minx && x <= c.maxx && y >= c.miny && y <= c.maxy;
}

// The byte of pixel (x, y), on the page, in its plane.
uint8_t& Pixel(int page, int x, int y) { return VgaPlane(x & 3)[VgaPixelOffset(page, x, y)]; }

// The order of the dissolve: group 0, then a maximal 14-bit Galois LFSR (period 16,383),
// leaving out the values past the page. Every group comes once, the same order every run.
const std::array<uint16_t, kPageBytes>& DissolveOrder() {
  static const std::array<uint16_t, kPageBytes> order = [] {
    std::array<uint16_t, kPageBytes> o{};
    size_t n = 0;
    o[n++] = 0;
    uint16_t lfsr = 1;
    do {
      if (lfsr < kPageBytes) o[n++] = lfsr;
      lfsr = (lfsr & 1) ? uint16_t((lfsr >> 1) ^ 0x3802) : uint16_t(lfsr >> 1);
    } while (lfsr != 1);
    return o;
  }();
  return order;
}

// Draws an ImageBuffer at the cursor, leaving out colour 0 and pixels outside `clip` (and off the
// page).
void Blit(const uint8_t* buffer, int16_t width, int16_t height, const ClipRect& clip) {
  if (buffer == nullptr || width <= 0 || height <= 0) return;
  const int page = ActivePage(), x0 = video.cursorX, y0 = video.cursorY;
  bool drew = false;
  for (int row = 0; row < height; ++row) {
    const int y = y0 - row;
    if (y < clip.miny || y > clip.maxy) continue;
    const uint8_t* src = buffer + size_t(row) * size_t(width);
    for (int col = 0; col < width; ++col) {
      const int x = x0 + col;
      if (src[col] == 0 || x < clip.minx || x > clip.maxx) continue;
      Pixel(page, x, y) = src[col];
      drew = true;
    }
  }
  if (drew) platform::internal::MarkPageWritten(page);
}

// The page itself as a clip rectangle.
ClipRect PageClip() { return ClipRect{0, kScreenWidth - 1, 0, kScreenHeight - 1}; }
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
  return ClipRect{std::max(a.minx, b.minx), std::min(a.maxx, b.maxx), std::max(a.miny, b.miny),
                  std::min(a.maxy, b.maxy)};
}

}  // namespace

void LineTo(int16_t x, int16_t y) {
  const ClipRect clip = Intersect(video.clip, PageClip());
  const int page = ActivePage();
  int cx = video.cursorX, cy = video.cursorY;
  const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
  const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
  int err = dx + dy;
  bool drew = false;
  for (;;) {
    if (InClip(cx, cy, clip)) {
      Pixel(page, cx, cy) = video.colour;
      drew = true;
    }
    if (cx == x && cy == y) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
  video.cursorX = x;
  video.cursorY = y;
  if (drew) platform::internal::MarkPageWritten(page);
}

void FillRect(int16_t minx, int16_t maxx, int16_t miny, int16_t maxy) {
  const ClipRect r = Intersect(ClipRect{minx, maxx, miny, maxy}, PageClip());
  if (r.minx > r.maxx || r.miny > r.maxy) return;
  const int page = ActivePage();
  // Plane by plane, each row's bytes of that plane are one run: the play area's clear every
  // frame is 4 x 187 short fills instead of 60,000 single pixels.
  for (int p = 0; p < 4; ++p) {
    const int first = r.minx + ((p - r.minx) & 3), last = r.maxx - ((r.maxx - p) & 3);
    if (first > last) continue;
    const size_t count = size_t((last >> 2) - (first >> 2) + 1);
    uint8_t* plane = VgaPlane(p) + VgaPageStart(page) + (first >> 2);
    for (int y = r.miny; y <= r.maxy; ++y) std::memset(plane + y * kRowBytes, video.colour, count);
  }
  platform::internal::MarkPageWritten(page);
}

uint8_t GetPixel(int16_t x, int16_t y) { return OnPage(x, y) ? Pixel(ActivePage(), x, y) : 0; }

void GetImage(uint8_t* buffer, int16_t width, int16_t height) {
  if (buffer == nullptr || width <= 0 || height <= 0) return;
  const int page = ActivePage(), x0 = video.cursorX, y0 = video.cursorY;
  for (int row = 0; row < height; ++row) {
    uint8_t* dst = buffer + size_t(row) * size_t(width);
    for (int col = 0; col < width; ++col) {
      const int x = x0 + col, y = y0 - row;
      dst[col] = OnPage(x, y) ? Pixel(page, x, y) : 0;
    }
  }
}

void PutImage(const uint8_t* buffer, int16_t width, int16_t height) {
  Blit(buffer, width, height, PageClip());
}

void DrawImage(const uint8_t* buffer, int16_t width, int16_t height) {
  Blit(buffer, width, height, Intersect(video.clip, PageClip()));
}

void CopyPage(int source, int destination) {
  if (source < 0 || source >= kPageCount || destination < 0 || destination >= kPageCount) return;
  if (source != destination)
    for (int p = 0; p < 4; ++p)
      std::memcpy(VgaPlane(p) + VgaPageStart(destination), VgaPlane(p) + VgaPageStart(source),
                  kPageBytes);
  platform::internal::PresentAt(platform::internal::PresentMoment::kPageCopied, destination);
}

void ErasePage() {
  const int page = ActivePage();
  for (int p = 0; p < 4; ++p) std::memset(VgaPlane(p) + VgaPageStart(page), 0, kPageBytes);
  platform::internal::MarkPageWritten(page);
}

void DissolveToColor(uint16_t delay) {
  // 32 steps of 500 groups, each step held to 1/64 s: half a second however fast the machine.
  constexpr int kSteps = 32;
  constexpr int kGroupsPerStep = kPageBytes / kSteps;
  constexpr platform::Cycles kStepCycles = platform::kTimerHz / 64;
  const auto& order = DissolveOrder();
  const uint16_t start = VgaPageStart(platform::internal::VisualPage());
  uint8_t* planes[4] = {VgaPlane(0), VgaPlane(1), VgaPlane(2), VgaPlane(3)};
  for (int step = 0; step < kSteps; ++step) {
    const platform::Cycles stepStart = platform::CurrentHost().Now();
    for (int i = 0; i < kGroupsPerStep; ++i) {
      // Straight into the planes, not through VgaWrite: the stalls between groups would
      // otherwise present every group. The step is presented as a whole.
      const size_t offset = size_t(start) + order[size_t(step * kGroupsPerStep + i)];
      for (uint8_t* plane : planes) plane[offset] = video.colour;
      Stall(delay);
    }
    platform::internal::PresentAt(platform::internal::PresentMoment::kDissolveStep);
    platform::internal::WaitUntil(stepStart + kStepCycles);
  }
}
