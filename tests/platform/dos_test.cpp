// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// DOS: read-only files on handles, seeks, injected faults, and the memory budget.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/machine.h"
#include "tests/platform/platform_support.h"
#include "tests/support/data_files.h"

namespace {

using platform_test::Mode20;

// Gives each test a 300-byte file in its own temporary directory, so the handle tests know which
// byte belongs at each offset.
class Files : public Mode20 {
 protected:
  void SetUp() override {
    Mode20::SetUp();
    bytes.resize(300);
    // The values wrap at 256: offset 255 holds 255, offset 256 holds 0 and offset 299 holds 43. A
    // read from the wrong offset therefore shows up unless it is off by exactly 256.
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    path = dir.Write("data.bin", bytes);
  }
  fixtures::TempDir dir;
  std::vector<uint8_t> bytes;
  std::string path;
};

TEST_F(Files, OpenGivesZeroForWhatIsNotARegularFile) {
  EXPECT_EQ(DosOpen((dir.path() / "missing.dat").string().c_str()), 0);
  EXPECT_EQ(DosOpen(dir.path().string().c_str()), 0);
  EXPECT_EQ(DosOpen(""), 0);
  EXPECT_EQ(DosOpen(nullptr), 0);
}

// At the end of the file a read returns 0, while a closed handle or handle 0 gives -1, so callers
// can tell the two apart.
TEST_F(Files, ReadsInPiecesToTheEnd) {
  uint16_t h = DosOpen(path.c_str());
  ASSERT_GE(h, 5);
  std::vector<uint8_t> got(300, 0xEE);
  EXPECT_EQ(DosRead(h, got.data(), 128), 128);
  // Asks for 1000 bytes with 172 left (300 - 128); the short count is the result, not an error.
  EXPECT_EQ(DosRead(h, got.data() + 128, 1000), 172);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(DosRead(h, got.data(), 10), 0);
  EXPECT_TRUE(DosClose(h));
  EXPECT_FALSE(DosClose(h));
  EXPECT_EQ(DosRead(h, got.data(), 10), -1);
  EXPECT_EQ(DosRead(0, got.data(), 10), -1);
}

TEST_F(Files, SeeksFromStartCurrentAndEnd) {
  uint16_t h = DosOpen(path.c_str());
  struct Case {
    int32_t offset;
    DosSeekFrom from;
    int32_t position;  // -1: refused, position unchanged
  };
  // The cases share one handle and run in order, and the one-byte read after each seek moves the
  // position too. After the seek to 10 the read leaves 11, so 5 from current lands on 16; the
  // refused -20 then starts from 17 and would reach -3.
  const Case cases[] = {{10, kSeekStart, 10}, {5, kSeekCurrent, 16}, {-20, kSeekCurrent, -1},
                        {-1, kSeekEnd, 299},  {50, kSeekEnd, 350},   {-400, kSeekEnd, -1},
                        {0, kSeekStart, 0},   {-1, kSeekStart, -1},  {7, kSeekCurrent, 9}};
  int32_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << int(c.from));
    EXPECT_EQ(DosSeek(h, c.offset, c.from), c.position);
    if (c.position >= 0) expected = c.position;
    uint8_t b = 0xEE;
    int32_t n = DosRead(h, &b, 1);
    if (expected < 300) {
      EXPECT_EQ(n, 1);
      EXPECT_EQ(b, bytes[size_t(expected)]);
      ++expected;
    } else {
      EXPECT_EQ(n, 0);  // beyond the end: nothing to read
    }
    // Puts the file back in step with expected, so one failed case does not upset the relative
    // seeks after it.
    DosSeek(h, expected, kSeekStart);
  }
  EXPECT_EQ(DosSeek(0, 0, kSeekStart), -1);
}

// Handles run from 5 to 24, and a twenty-first open is refused with 0. A closed number is given
// out again, here 12.
TEST_F(Files, TwentyHandlesAtOnceAndPowerOnClosesThem) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 20; ++i) handles.push_back(DosOpen(path.c_str()));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(handles[size_t(i)], 5 + i);
  EXPECT_EQ(DosOpen(path.c_str()), 0);
  EXPECT_TRUE(DosClose(12));
  EXPECT_EQ(DosOpen(path.c_str()), 12);
  platform::PowerOn(&host);
  EXPECT_FALSE(DosClose(5));
  EXPECT_EQ(DosOpen(path.c_str()), 5);
}

TEST_F(Files, ReadsFailAfterTheGivenBytes) {
  uint16_t h = DosOpen(path.c_str());
  std::vector<uint8_t> got(300);
  platform::FailReadsAfter(130);
  EXPECT_EQ(DosRead(h, got.data(), 128), 128);
  // 128 + 128 is 256, past the limit of 130, so the whole read fails instead of returning the 2
  // bytes still allowed.
  EXPECT_EQ(DosRead(h, got.data(), 128), -1);  // would pass the 130th byte
  EXPECT_EQ(DosRead(h, got.data(), 1), -1);    // and from then on every read fails
  platform::FailReadsAfter(-1);
  DosSeek(h, 0, kSeekStart);
  EXPECT_EQ(DosRead(h, got.data(), 300), 300);
  platform::FailReadsAfter(0);
  DosSeek(h, 0, kSeekStart);
  EXPECT_EQ(DosRead(h, got.data(), 1), -1);
}

TEST_F(Files, SeeksFailAsOftenAsAsked) {
  uint16_t h = DosOpen(path.c_str());
  platform::FailSeeks(2);
  EXPECT_EQ(DosSeek(h, 3, kSeekStart), -1);
  EXPECT_EQ(DosSeek(h, 3, kSeekStart), -1);
  EXPECT_EQ(DosSeek(h, 3, kSeekStart), 3);
  platform::FailSeeks(5);
  // The new count replaces the 5 still pending, so the next seek succeeds.
  platform::FailSeeks(0);
  EXPECT_EQ(DosSeek(h, 4, kSeekStart), 4);
}

class Memory : public Mode20 {};

// Requests round up to whole units: 1 byte costs 16 and 100 bytes cost 112, or 7 units.
TEST_F(Memory, BudgetIsChargedInSixteenByteUnits) {
  EXPECT_EQ(DosLargestFree(), 573440u);
  void* a = DosAllocate(1);
  void* b = DosAllocate(100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(DosLargestFree(), 573440u - 16 - 112);
  EXPECT_EQ(platform::OutstandingBlocks(), 2);
  DosFree(a);
  EXPECT_EQ(DosLargestFree(), 573440u - 112);
  DosFree(nullptr);
  EXPECT_EQ(platform::OutstandingBlocks(), 1);
  DosFree(b);
  EXPECT_EQ(DosLargestFree(), 573440u);
  EXPECT_EQ(platform::OutstandingBlocks(), 0);
}

TEST_F(Memory, RefusesZeroAndWhatIsOverBudget) {
  platform::SetFreeMemory(1000);
  EXPECT_EQ(DosLargestFree(), 992u);  // whole 16-byte units
  EXPECT_EQ(DosAllocate(0), nullptr);
  // 993 rounds up to 1008, more than the 992 available.
  EXPECT_EQ(DosAllocate(993), nullptr);
  void* block = DosAllocate(992);
  ASSERT_NE(block, nullptr);
  static_cast<uint8_t*>(block)[991] = 1;  // every byte asked for is there
  EXPECT_EQ(DosLargestFree(), 0u);
  EXPECT_EQ(DosAllocate(1), nullptr);
  // Rounding this size up to 16 in 32 bits would wrap to 0, which would seem to fit even an empty
  // budget.
  EXPECT_EQ(DosAllocate(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(platform::OutstandingBlocks(), 1);
}

// The pointers are dropped on purpose, since PowerOn releases the blocks; it also replaces the
// 5000-byte budget with the default.
TEST_F(Memory, PowerOnFreesWhatIsOutstanding) {
  platform::SetFreeMemory(5000);
  DosAllocate(10);
  DosAllocate(20);
  platform::PowerOn(&host);
  EXPECT_EQ(platform::OutstandingBlocks(), 0);
  EXPECT_EQ(DosLargestFree(), 573440u);
}

}  // namespace
