// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// VGA memory of mode 20: four 64 KiB planes behind the map mask, the DAC colour table and the
// default table the BIOS loads, and whether the shown page changed since it was last presented.
#include "platform/vga.h"

#include <array>
#include <cstring>

#include "platform/internal.h"

namespace {

std::array<std::array<uint8_t, 65536>, 4> planes;
std::array<uint8_t, 768> dac;
uint16_t visualStart = 0;  // the CRTC start address: the shown page
bool visualDirty = false;

void SetEntry(int index, int r, int g, int b) {
  dac[3 * index] = uint8_t(r);
  dac[3 * index + 1] = uint8_t(g);
  dac[3 * index + 2] = uint8_t(b);
}

}  // namespace

uint16_t VgaPageStart(int page) { return uint16_t((page & 3) * kPageBytes); }

uint16_t VgaPixelOffset(int page, int x, int y) {
  return uint16_t(VgaPageStart(page) + y * kRowBytes + x / 4);
}

void VgaWrite(uint16_t offset, uint8_t mask, uint8_t value) {
  if ((mask & 0x0F) == 0) return;
  for (int p = 0; p < 4; ++p)
    if (mask & (1 << p)) planes[p][offset] = value;
  if (uint16_t(offset - visualStart) < kPageBytes) visualDirty = true;
}

uint8_t VgaRead(int plane, uint16_t offset) { return planes[plane & 3][offset]; }

uint8_t* VgaPlane(int plane) { return planes[plane & 3].data(); }

void BiosSetDacBlock(int first, int count, const uint8_t* rgb) {
  if (rgb == nullptr || count <= 0) return;
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    long entry = long(first) + i;
    if (entry > 255) break;
    if (entry < 0) continue;
    for (int c = 0; c < 3; ++c) dac[3 * entry + c] = rgb[3 * i + c] & 63;
    changed = true;
  }
  if (changed) visualDirty = true;
}

const uint8_t* VgaDac() { return dac.data(); }

namespace platform::internal {

void ResetVga() {
  for (auto& plane : planes) plane.fill(0);
  dac.fill(0);
  visualStart = 0;
  visualDirty = false;
}

int VisualPage() { return visualStart / kPageBytes; }
void ShowPage(int page) { visualStart = VgaPageStart(page); }
void MarkVisualDirty() { visualDirty = true; }
void MarkPageWritten(int page) {
  if (page == VisualPage()) visualDirty = true;
}
bool VisualDirty() { return visualDirty; }
void ClearVisualDirty() { visualDirty = false; }

void SetDefaultDac() {
  static constexpr uint8_t kStandard[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  // Nine blocks of 24 hues: three intensities, each at high, medium and low saturation.
  static constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int i = 0; i < 16; ++i) SetEntry(i, kStandard[i][0], kStandard[i][1], kStandard[i][2]);
  for (int i = 0; i < 16; ++i) SetEntry(16 + i, kGreys[i], kGreys[i], kGreys[i]);
  int n = 32;
  for (const auto& l : kLevels) {
    const int lo = l[0], hi = l[4];
    const int up[4] = {l[0], l[1], l[2], l[3]};    // lo, a, b, c
    const int down[4] = {l[4], l[3], l[2], l[1]};  // hi, c, b, a
    for (int v : up) SetEntry(n++, v, lo, hi);     // blue to magenta
    for (int v : down) SetEntry(n++, hi, lo, v);   // magenta to red
    for (int v : up) SetEntry(n++, hi, v, lo);     // red to yellow
    for (int v : down) SetEntry(n++, v, hi, lo);   // yellow to green
    for (int v : up) SetEntry(n++, lo, hi, v);     // green to cyan
    for (int v : down) SetEntry(n++, lo, v, hi);   // cyan to blue
  }
  // The kit sets the last eight entries black and white in turn.
  for (int i = 248; i < 256; ++i) {
    int v = (i & 1) ? 63 : 0;
    SetEntry(i, v, v, v);
  }
  visualDirty = true;
}

}  // namespace platform::internal
