// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_image: LibShowImage of arbitrary image entries at arbitrary cursor places and pages.
// Input: a 12-byte prelude, then the entry's data.
//   0     type: bit 7 clear -> 1 + (value mod 3) (PCX, pixel runs, packed runs); set -> low 7 bits
//   1..4  cursor x, y (16-bit signed)
//   5     active page (values 4 to 7 are not pages and must be ignored)
//   6     keepPalette
//   7     memory: 0 plenty, 1 none, 2 a budget of byte 8 x 16 bytes, 3 reads fail after byte 8 x 64
//   9..10 imageWidth
//   11    dataLength minus the data's size (signed), so lengths lie too
// Promises checked: nothing outside the active page changes (no other page, not the spare bytes);
// the colour table changes only for a PCX with keepPalette 0; the cursor, the colour and the
// active page are as before; the working block is given back; the result is a documented one.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "library/library.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile memory;
  static fuzz::PlaneWatch watch;
  fuzz::Bytes in(data, size);
  uint8_t typeByte = in.U8();
  uint8_t type = (typeByte & 0x80) ? uint8_t(typeByte & 0x7F) : uint8_t(1 + typeByte % 3);
  int16_t x = int16_t(in.U16());
  int16_t y = int16_t(in.U16());
  uint8_t page = in.U8() & 7;
  int16_t keepPalette = in.U8();
  uint8_t memoryMode = in.U8() & 3;
  uint8_t amount = in.U8();
  uint16_t width = in.U16();
  int8_t lie = int8_t(in.U8());

  fixtures::Entry entry;
  entry.name = "PICTURE.PCX";
  entry.type = type;
  entry.data.assign(in.Rest(), in.Rest() + in.RestSize());
  entry.imageWidth = width;
  entry.overrideLength = true;
  entry.dataLength = int32_t(entry.data.size()) + lie;
  // A second entry after the image, so a refill that reads past the image's end finds bytes.
  fixtures::Entry after{"AFTER", 0, std::vector<uint8_t>(300, 0xC1)};
  std::vector<uint8_t> file = fixtures::LibraryBytes({entry, after});

  fuzz::FreshMachine();
  SetMode(20);
  uint16_t handle = LibOpen(memory.Write(file));
  FUZZ_CHECK(handle != 0);

  watch.Fill(uint8_t(size));
  SetActivePage(page);
  int active = GetActivePage();
  FUZZ_CHECK(active == (page < 4 ? page : 0));
  MoveTo(x, y);
  SetColor(typeByte ^ 0x5A);
  uint8_t colour = GetColor();
  std::array<uint8_t, 768> dac;
  std::memcpy(dac.data(), VgaDac(), dac.size());
  watch.Take();

  if (memoryMode == 1) platform::SetFreeMemory(0);
  if (memoryMode == 2) platform::SetFreeMemory(uint32_t(amount) * 16);
  if (memoryMode == 3) platform::FailReadsAfter(int64_t(amount) * 64);

  int16_t result = LibShowImage("picture.pcx", keepPalette, handle);

  if (entry.dataLength < 0)
    FUZZ_CHECK(result == -2);
  else if (memoryMode == 3)  // a failing read may stop the lookup itself
    FUZZ_CHECK(result == 0 || result == -2 || result == -3);
  else if (type < 1 || type > 3)
    FUZZ_CHECK(result == -3);
  else if (type != 1)
    FUZZ_CHECK(result == 0);
  else
    FUZZ_CHECK(result == 0 || result == -3);
  FUZZ_CHECK(watch.OnlyPageChanged(active));
  if (result != 0) FUZZ_CHECK(watch.Unchanged() && !std::memcmp(dac.data(), VgaDac(), dac.size()));
  if (type != 1 || keepPalette != 0) FUZZ_CHECK(!std::memcmp(dac.data(), VgaDac(), dac.size()));
  FUZZ_CHECK(GetX() == x && GetY() == y);
  FUZZ_CHECK(GetColor() == colour);
  FUZZ_CHECK(GetActivePage() == active);
  FUZZ_CHECK(platform::OutstandingBlocks() == 0);

  platform::FailReadsAfter(-1);
  LibClose(handle);
  return 0;
}
