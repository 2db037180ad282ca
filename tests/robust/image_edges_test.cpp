// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The image display's off-page promise at the extremes fuzz_image drives: image widths that would
// wrap rows (0, 1, 320, 400, 32,768, 65,535), cursors at the page's corners and at the ends of
// the 16-bit range, pages 0 and 3 (the last, with the spare plane bytes after it).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "library/library.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"

namespace {

// Nothing outside the active page changes: no other page, not the spare plane bytes.
TEST(ImageEdges, PixelRunsNeverLeaveTheActivePage) {
  struct Case {
    uint8_t type;
    uint16_t width;
    int16_t x, y;
    int page;
    bool draws;  // whether any of its pixels lands on the page
  };
  const Case cases[] = {
      {2, 0xFFFF, 300, 199, 3, true},       {2, 400, -100, 0, 3, true},
      {3, 320, 319, 199, 0, true},          {2, 1, 319, 5, 3, true},
      {3, 0x8000, -32768, 32767, 3, false}, {2, 0, 10, 10, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " width " << c.width << " at ("
                                      << c.x << ", " << c.y << ") page " << c.page);
    std::vector<uint8_t> runs;
    for (int i = 0; i < 300; ++i) runs.insert(runs.end(), {uint8_t(1 + i % 250), 255, 255});
    fixtures::TempDir dir;
    fixtures::Entry e{"RUNS", c.type, runs, c.width};
    std::string path = dir.Write("lib.dat", fixtures::LibraryBytes({e}));
    platform::HeadlessHost host;
    host.Run([&] {
      SetMode(20);
      std::array<std::vector<uint8_t>, 4> before;
      for (int p = 0; p < 4; ++p) {
        std::memset(VgaPlane(p), 0x77, 65536);
        before[p].assign(VgaPlane(p), VgaPlane(p) + 65536);
      }
      uint16_t handle = LibOpen(path.c_str());
      ASSERT_NE(handle, 0);
      SetActivePage(c.page);
      MoveTo(c.x, c.y);
      EXPECT_EQ(LibShowImage("runs", 0, handle), 0);
      uint32_t start = VgaPageStart(c.page);
      bool changed = false;
      for (int p = 0; p < 4; ++p)
        changed |= std::memcmp(VgaPlane(p) + start, before[p].data() + start, kPageBytes) != 0;
      EXPECT_EQ(changed, c.draws);
      for (int p = 0; p < 4; ++p) {
        for (uint32_t i = 0; i < 65536; ++i) {
          if (i >= start && i < start + kPageBytes) continue;
          ASSERT_EQ(VgaPlane(p)[i], before[p][i]) << "plane " << p << " offset " << i;
        }
      }
      EXPECT_EQ(GetX(), c.x);
      EXPECT_EQ(GetY(), c.y);
      EXPECT_EQ(platform::OutstandingBlocks(), 0);
      LibClose(handle);
    });
  }
}

}  // namespace
