// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The data library: lookup of entries by name, raw reads, and the display of image entries
// (PCX and the two pixel-run formats) on the active page in mode 20.
#include "library/library.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace {

// ---- Lookup state, shared with the image display ----
uint8_t gHeader[kEntryHeaderSize];  // the last header read
uint8_t gName[kEntryNameSize];      // the requested name, upper-cased, with its NUL

// ---- Image display state ----
constexpr int kReadBufferSize = 2048;  // encoded PCX data, and the PCX header and palette block
constexpr int kLineBufferSize = kPcxLineBufferSize;  // one decoded scan line and a run's surplus
constexpr int kFixedRunBufferSize = 240;    // the pixel-run buffer when no memory can be had
constexpr uint32_t kRunRequestCap = 65519;  // largest pixel-run working block asked for
// A header takes under a microsecond to pass, so a stop request waits well under a frame.
constexpr uint32_t kHeadersPerBreakCheck = 1024;

uint8_t gRead[kReadBufferSize];
uint8_t gLine[kLineBufferSize];
uint8_t gFixedRuns[kFixedRunBufferSize];

int32_t gRemaining = 0;    // bytes of the entry being shown that are still to come
int gReadFill = 0;         // usable bytes in gRead
int gReadPos = 0;          // next byte of gRead to take
int32_t gEncodedLeft = 0;  // encoded PCX bytes of the entry not yet in gRead

// The lookup that LibFind and LibShowImage share: the entry's dataLength with the file on its
// first data byte and its header in gHeader; -1 the rewind failed; -2 not found.
int32_t Lookup(const char* name, uint16_t handle) {
  // No stored name is longer than 13 characters, so a longer request cannot match anything.
  size_t length = 0;
  while (name[length] != '\0') {
    if (++length >= size_t(kEntryNameSize)) return -2;
  }
  if (DosSeek(handle, 0, kSeekStart) < 0) return -1;
  for (size_t i = 0; i <= length; ++i) {
    uint8_t c = uint8_t(name[i]);
    gName[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c;
  }
  // The scan ends only at the file's end (at most 2 GiB, what DOS offsets reach): millions of
  // headers in a big file, so a window closed or a stop signal meanwhile is let in as it goes.
  for (uint32_t passed = 1;; ++passed) {
    if (passed % kHeadersPerBreakCheck == 0) DosCheckBreak();
    if (DosRead(handle, gHeader, kEntryHeaderSize) != kEntryHeaderSize) return -2;
    int32_t dataLength = int32_t(GetLe32(gHeader + kDataLengthOffset));
    // A negative length would send the scan backwards, perhaps onto the same header forever;
    // such a library is broken from that entry on.
    if (dataLength < 0) return -2;
    // The stored name is compared as it is, through its NUL: it is never upper-cased.
    if (std::memcmp(gHeader, gName, length + 1) == 0) return dataLength;
    if (DosSeek(handle, dataLength, kSeekCurrent) < 0) return -2;
  }
}

// ---- PCX display ----

// The next encoded byte into `byte`; false when the entry's bytes are used up or a read fails.
bool NextEncoded(uint16_t handle, uint8_t& byte) {
  if (gReadPos == gReadFill) {
    if (gEncodedLeft <= 0) return false;
    // A refill may read past the entry; only the entry's own bytes are used.
    int32_t got = DosRead(handle, gRead, kReadBufferSize);
    if (got <= 0) return false;
    gReadFill = int(std::min(got, gEncodedLeft));
    gEncodedLeft -= gReadFill;
    gReadPos = 0;
  }
  byte = gRead[gReadPos++];
  return true;
}

// Decodes one scan line of `length` bytes into gLine; a run's surplus past the line's end
// stays after the line. Bytes past the line buffer are dropped (a scan line of up to
// 65,535 x 255 bytes decodes in step, but only its first 640 bytes are kept).
bool DecodeLine(uint16_t handle, uint32_t length) {
  uint32_t at = 0;
  while (at < length) {
    uint8_t byte = 0;
    if (!NextEncoded(handle, byte)) return false;
    uint32_t count = 1;
    if (byte >= 192) {
      count = byte & 63u;
      if (!NextEncoded(handle, byte)) return false;
    }
    for (uint32_t i = 0; i < count; ++i, ++at) {
      if (at < uint32_t(kLineBufferSize)) gLine[at] = byte;
    }
  }
  return true;
}

// Writes gLine's first `groups` groups of four to row y from x0 (a multiple of 4) on, one
// write through the plane mask per distinct colour of a group. Groups off the page are
// skipped, so nothing spills onto the next row or page.
void WriteLine(int page, int x0, int y, int groups) {
  if (y < 0 || y >= kScreenHeight) return;
  for (int g = 0; g < groups; ++g) {
    int x = x0 + 4 * g;
    if (x < 0) continue;
    if (x >= kScreenWidth) break;
    const uint8_t* pixels = gLine + 4 * g;
    uint16_t offset = VgaPixelOffset(page, x, y);
    uint8_t done = 0;
    for (int i = 0; i < 4; ++i) {
      if (done & (1 << i)) continue;
      uint8_t mask = 0;
      for (int j = i; j < 4; ++j) {
        if (pixels[j] == pixels[i]) mask = uint8_t(mask | (1 << j));
      }
      VgaWrite(offset, mask, pixels[i]);
      done = uint8_t(done | mask);
    }
  }
}

// Loads the palette block that ends the entry, when it is there; then puts the file back
// after the PCX header. False only when the file could not be put back.
bool LoadPalette(uint16_t handle, int32_t dataLength) {
  int32_t resume = DosSeek(handle, 0, kSeekCurrent);
  if (resume < 0) return true;  // nothing moved
  int32_t toBlock = dataLength - kPcxHeaderSize - kPcxPaletteBlockSize;
  if (DosSeek(handle, toBlock, kSeekCurrent) >= 0 &&
      DosRead(handle, gRead, kPcxPaletteBlockSize) == kPcxPaletteBlockSize &&
      gRead[0] == kPcxPaletteMarker) {
    for (int i = 1; i < kPcxPaletteBlockSize; ++i) gRead[i] = uint8_t(gRead[i] >> 2);
    BiosSetDacBlock(0, 256, gRead + 1);
  }
  return DosSeek(handle, resume, kSeekStart) >= 0;
}

// False when the entry is not a PCX image that can be shown; then nothing has been drawn
// and the colour table is unchanged.
bool ShowPcx(int16_t keepPalette, uint16_t handle) {
  const int32_t dataLength = gRemaining;
  if (dataLength < kPcxHeaderSize) return false;  // no whole PCX header in the entry
  if (DosRead(handle, gRead, kPcxHeaderSize) != kPcxHeaderSize) return false;
  if (gRead[kPcxManufacturerOffset] != kPcxManufacturer) return false;

  const int8_t version = int8_t(gRead[kPcxVersionOffset]);
  int16_t rows = int16_t(GetLe16(gRead + kPcxYmaxOffset) - GetLe16(gRead + kPcxYminOffset) + 1);
  int16_t columns = int16_t(GetLe16(gRead + kPcxXmaxOffset) - GetLe16(gRead + kPcxXminOffset) + 1);
  if (rows <= 0 || columns <= 0) return false;  // Xmax below Xmin or Ymax below Ymin
  rows = std::min<int16_t>(rows, kScreenHeight);
  columns = std::min<int16_t>(columns, kScreenWidth);
  const uint32_t lineLength =
      uint32_t(gRead[kPcxPlanesOffset]) * GetLe16(gRead + kPcxBytesPerLineOffset);
  const int groups = (columns + 3) / 4;

  const int x0 = GetX() & ~3;
  const int y0 = GetY();
  const int page = GetActivePage();

  // The colours go in before the first pixel, so the picture never shows in the old ones.
  // An entry too short to hold the block has none: no seek may land before the entry.
  if (keepPalette == 0 && version >= 5 && dataLength >= kPcxHeaderSize + kPcxPaletteBlockSize) {
    if (!LoadPalette(handle, dataLength)) return true;  // lost its place: nothing to decode
  }

  gReadFill = gReadPos = 0;
  gEncodedLeft = dataLength - kPcxHeaderSize;
  for (int r = 0; r < rows; ++r) {
    const int y = y0 + r;
    if (y >= kScreenHeight) break;  // every later row is below the page too
    // Where the groups need more than the scan line holds, the extra pixels show a run's
    // surplus or else colour 0, never what an earlier line left behind.
    if (lineLength < uint32_t(4 * groups)) {
      std::fill(gLine + lineLength, gLine + 4 * groups, uint8_t(0));
    }
    // Data that ends early, or a failed read, stops the picture before the unfinished line.
    if (!DecodeLine(handle, lineLength)) break;
    WriteLine(page, x0, y, groups);
  }
  return true;
}

// ---- Pixel-run display ----

void ShowPixelRuns(uint16_t imageWidth, uint8_t type, uint16_t handle) {
  const uint8_t savedColour = GetColor();
  const int16_t cursorX = GetX();
  const int16_t cursorY = GetY();
  const int recordSize = type == PixelRunImage ? 2 : 3;

  uint32_t request = std::min<uint32_t>(uint32_t(gRemaining), kRunRequestCap);
  request = (request / 16 + 1) * 16;
  uint8_t* block = static_cast<uint8_t*>(DosAllocate(request));
  uint32_t size = request;
  if (block == nullptr) {
    // A read takes at most 65,535 bytes, so more than the request is of no use.
    size = std::min(DosLargestFree(), request);
    if (size >= uint32_t(recordSize)) block = static_cast<uint8_t*>(DosAllocate(size));
  }
  uint8_t* buffer = block;
  if (buffer == nullptr) {
    buffer = gFixedRuns;
    size = kFixedRunBufferSize;
  }
  const uint16_t chunk = uint16_t(size - size % uint32_t(recordSize));

  const int32_t left = cursorX;
  const int32_t right = left + int32_t(imageWidth) - 1;
  int32_t x = left;
  int32_t y = cursorY;
  // An image 0 pixels wide has nowhere to put a pixel; rows only ever climb, so once above
  // row 0 nothing more can land on the page.
  bool drawing = imageWidth > 0;
  while (drawing && gRemaining > 0) {
    int32_t got = DosRead(handle, buffer, chunk);
    if (got <= 0) break;
    int32_t usable = std::min(got, gRemaining);  // nothing past the entry's end
    gRemaining -= got;
    usable -= usable % recordSize;  // a partial record at the end is ignored
    for (int32_t at = 0; drawing && at < usable; at += recordSize) {
      const uint8_t* record = buffer + at;
      uint8_t colours[2];
      uint8_t counts[2];
      int runs = 1;
      if (type == PixelRunImage) {
        colours[0] = record[0];
        counts[0] = record[1];
      } else {
        colours[0] = uint8_t(record[0] >> 4);
        colours[1] = uint8_t(record[0] & 15);
        counts[0] = record[1];
        counts[1] = record[2];
        runs = 2;
      }
      for (int run = 0; run < runs && drawing; ++run) {
        SetColor(colours[run]);
        int32_t pixels = counts[run];
        while (pixels > 0) {
          const int32_t end = std::min(x + pixels - 1, right);
          const int32_t from = std::max<int32_t>(x, 0);
          const int32_t to = std::min<int32_t>(end, kScreenWidth - 1);
          if (y < kScreenHeight && from <= to) {
            FillRect(int16_t(from), int16_t(to), int16_t(y), int16_t(y));
          }
          pixels -= end - x + 1;
          x = end + 1;
          if (x > right) {
            x = left;
            if (--y < 0) {
              drawing = false;
              break;
            }
          }
        }
      }
    }
  }

  DosFree(block);
  MoveTo(cursorX, cursorY);
  SetColor(savedColour);
}

}  // namespace

// ---- Entries ----

uint16_t LibOpen(const char* name) { return DosOpen(name); }

int32_t LibFind(const char* name, uint16_t handle) { return Lookup(name, handle); }

int16_t LibRead(void* buffer, uint16_t count, uint16_t handle) {
  if (count == 0) return 0;
  int32_t got = DosRead(handle, buffer, count);
  if (got < 0) return -1;
  return got < count ? -2 : 0;
}

int16_t LibClose(uint16_t handle) {
  DosClose(handle);  // a failure to close changes nothing for the caller
  return 0;
}

// ---- Images ----

int16_t LibShowImage(const char* name, int16_t keepPalette, uint16_t handle) {
  int32_t found = Lookup(name, handle);
  if (found < 0) return int16_t(found);
  gRemaining = found;
  switch (gHeader[kEntryTypeOffset]) {
    case PcxImage:
      return ShowPcx(keepPalette, handle) ? 0 : -3;
    case PixelRunImage:
    case PackedPixelRunImage:
      ShowPixelRuns(GetLe16(gHeader + kImageWidthOffset), gHeader[kEntryTypeOffset], handle);
      return 0;
    default:
      return -3;
  }
}

// ---- Power-on ----

// A second game in the same process must not find the last one's header or buffers.
const bool kLibraryResetRegistered = platform::AddLayerReset(LibraryReset);

void LibraryReset() {
  std::memset(gHeader, 0, sizeof gHeader);
  std::memset(gName, 0, sizeof gName);
  std::memset(gRead, 0, sizeof gRead);
  std::memset(gLine, 0, sizeof gLine);
  std::memset(gFixedRuns, 0, sizeof gFixedRuns);
  gRemaining = 0;
  gReadFill = gReadPos = 0;
  gEncodedLeft = 0;
}

// ---- For tests ----

const uint8_t* LibHeaderBuffer() { return gHeader; }
