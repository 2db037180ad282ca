// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Lookup of entries by name, and raw reads of the entry found.

#include <array>

#include "tests/library/library_support.h"
#include "tests/support/posix_calls.h"

namespace {

using fixtures::Entry;

class Lookup : public LibraryTest {
 protected:
  // The entry's bytes as LibRead gives them right after the lookup.
  std::vector<uint8_t> ReadFound(int32_t length) {
    std::vector<uint8_t> bytes(size_t(length), 0xEE);
    EXPECT_EQ(LibRead(bytes.data(), uint16_t(length), handle_), 0);
    return bytes;
  }
};

TEST_F(Lookup, FoldsOnlyTheRequestedNamesLetters) {
  ASSERT_NE(Open({{"QVZ7B.PCX", 1, {1}},
                  {"MODERN28.FGF", 0, {2, 2}},
                  {"Abc", 0, {3, 3, 3}},
                  {"\xE9T\xC9", 0, {4, 4, 4, 4}}}),
            0);
  struct Case {
    const char* request;
    int32_t result;
  };
  const Case cases[] = {
      {"qvz7b.pcx", 1}, {"Modern28.fgf", 2}, {"MODERN28.FGF", 2},
      {"Abc", -2},      {"abc", -2},         {"ABC", -2},  // a stored lower-case name is lost
      {"\xE9t\xC9", 4}, {"\xC9T\xC9", -2},  // bytes of 128 and above pass as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    int32_t found = LibFind(c.request, handle_);
    ASSERT_EQ(found, c.result);
    if (found > 0) {
      EXPECT_EQ(ReadFound(found), std::vector<uint8_t>(size_t(found), uint8_t(found)));
    }
  }
}

TEST_F(Lookup, PrefixesMatchNeitherWay) {
  ASSERT_NE(Open({{"MODERN28.FGF", 0, {1}}, {"STERLG", 0, {2}}}), 0);
  for (const char* name : {"MODERN28", "MODERN28.FG", "MODERN28.FGF2", "STERLG13.FGF", "STERL"}) {
    EXPECT_EQ(LibFind(name, handle_), -2) << name;
  }
  EXPECT_EQ(LibFind("sterlg", handle_), 1);
}

TEST_F(Lookup, EmptyFileHoldsNothing) {
  ASSERT_NE(Open(std::vector<uint8_t>{}), 0);
  EXPECT_EQ(LibFind("QVZ7B.PCX", handle_), -2);
  EXPECT_EQ(LibFind("", handle_), -2);
}

TEST_F(Lookup, TrailingPieceShorterThanAHeaderIsNoEntry) {
  std::vector<uint8_t> bytes = fixtures::LibraryBytes({{"A", 0, {1}}});
  const std::vector<uint8_t> piece = {'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.end(), piece.begin(), piece.end());
  ASSERT_NE(Open(bytes), 0);
  EXPECT_EQ(LibFind("T", handle_), -2);
  EXPECT_EQ(LibFind("A", handle_), 1);
}

TEST_F(Lookup, CutShortLastEntryIsFoundAndReadsWhatExists) {
  // B claims 300 bytes but the file ends 138 bytes after its header; the header of C that lies
  // inside B's claimed data is not an entry.
  Entry b{"B", 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
  b.overrideLength = true;
  b.dataLength = 300;
  std::vector<uint8_t> bytes = fixtures::LibraryBytes({{"A", 0, {1, 2, 3, 4}}, b});
  const std::vector<uint8_t> c = fixtures::LibraryBytes({{"C", 0, {}}});
  bytes.insert(bytes.end(), c.begin(), c.end());
  ASSERT_NE(Open(bytes), 0);

  EXPECT_EQ(LibFind("C", handle_), -2);
  ASSERT_EQ(LibFind("B", handle_), 300);
  std::vector<uint8_t> got(300, 0xEE);
  EXPECT_EQ(LibRead(got.data(), 300, handle_), -2);
  std::vector<uint8_t> want(b.data);
  want.insert(want.end(), c.begin(), c.end());
  want.resize(300, 0xEE);
  EXPECT_EQ(got, want);
  EXPECT_EQ(LibFind("A", handle_), 4);
}

TEST_F(Lookup, ZeroLengthEntryAndTheOneAfterIt) {
  ASSERT_NE(Open({{"EMPTY", 0, {}}, {"NEXT", 0, {5, 6}}}), 0);
  EXPECT_EQ(LibFind("EMPTY", handle_), 0);
  EXPECT_EQ(Position(), 128);
  ASSERT_EQ(LibFind("NEXT", handle_), 2);
  EXPECT_EQ(Position(), 256);
  EXPECT_EQ(ReadFound(2), (std::vector<uint8_t>{5, 6}));
  EXPECT_EQ(LibHeaderBuffer()[0], 'N');
}

TEST_F(Lookup, FirstOfTwoSameNamedEntriesWins) {
  ASSERT_NE(Open({{"D", 0, {1}}, {"X", 0, {}}, {"D", 7, {2, 2}}}), 0);
  ASSERT_EQ(LibFind("d", handle_), 1);
  EXPECT_EQ(ReadFound(1), std::vector<uint8_t>{1});
  EXPECT_EQ(LibHeaderBuffer()[kEntryTypeOffset], 0);
}

TEST_F(Lookup, RepeatedLookupsGiveTheSameResultAndPosition) {
  ASSERT_NE(Open({{"A", 0, {1, 2, 3}}, {"B", 0, {4, 5, 6, 7, 8}}}), 0);
  ASSERT_EQ(LibFind("B", handle_), 5);
  const int32_t at = Position();
  EXPECT_EQ(at, 128 + 3 + 128);
  uint8_t two[2];
  ASSERT_EQ(LibRead(two, 2, handle_), 0);
  EXPECT_EQ(LibFind("B", handle_), 5);  // starts again from the file's start
  EXPECT_EQ(Position(), at);
  EXPECT_EQ(ReadFound(5), (std::vector<uint8_t>{4, 5, 6, 7, 8}));
}

TEST_F(Lookup, ReadsOfNothingInPiecesAndPastTheEnd) {
  ASSERT_NE(Open({{"A", 0, {1, 2, 3, 4, 5}}}), 0);
  ASSERT_EQ(LibFind("A", handle_), 5);
  std::array<uint8_t, 8> got{};
  got.fill(0xEE);
  EXPECT_EQ(LibRead(got.data(), 0, handle_), 0);
  EXPECT_EQ(Position(), 128);
  EXPECT_EQ(LibRead(got.data(), 2, handle_), 0);  // pieces continue where the last stopped
  EXPECT_EQ(LibRead(got.data() + 2, 6, handle_), -2);
  EXPECT_EQ(got, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(LibRead(got.data(), 1, handle_), -2);
}

TEST_F(Lookup, FailedReadsAreReported) {
  ASSERT_NE(Open({{"A", 0, {1, 2, 3}}}), 0);
  ASSERT_EQ(LibFind("A", handle_), 3);
  platform::FailReadsAfter(0);
  uint8_t got[3];
  EXPECT_EQ(LibRead(got, 3, handle_), -1);
  EXPECT_EQ(LibFind("A", handle_), -2);  // the header read fails
  platform::FailReadsAfter(-1);
  EXPECT_EQ(LibFind("A", handle_), 3);
}

TEST_F(Lookup, FailedRewind) {
  ASSERT_NE(Open({{"A", 1, {1, 2, 3}}}), 0);
  platform::FailSeeks(1);
  EXPECT_EQ(LibFind("A", handle_), -1);
  EXPECT_EQ(LibFind("A", handle_), 3);
  platform::FailSeeks(1);
  EXPECT_EQ(LibShowImage("A", 0, handle_), -1);
  EXPECT_EQ(LibShowImage("NONE", 0, handle_), -2);
  EXPECT_EQ(LibFind("A", 0), -1);  // 0 is never a handle
}

TEST_F(Lookup, OpenAndClose) {
  fixtures::InDirectory here(dir_.path());
  EXPECT_EQ(LibOpen("blorp.dat"), 0);
  dir_.Write("blorp.dat", fixtures::LibraryBytes({{"A", 0, {1}}}));
  uint16_t handle = LibOpen("blorp.dat");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(LibFind("a", handle), 1);
  EXPECT_EQ(LibClose(handle), 0);
  EXPECT_EQ(LibFind("a", handle), -1);  // closed
  EXPECT_EQ(LibClose(handle), 0);       // closing again is not reported
}

TEST_F(Lookup, NameLongerThanAStoredNameCanHoldFindsNothingAtOnce) {
  ASSERT_NE(Open({{"A", 0, {1, 2}}, {"ABCDEFGHIJKLM", 0, {7}}}), 0);
  EXPECT_EQ(LibFind("abcdefghijklm", handle_), 1);
  ASSERT_EQ(LibFind("A", handle_), 2);
  uint8_t one;
  ASSERT_EQ(LibRead(&one, 1, handle_), 0);
  EXPECT_EQ(LibFind("ABCDEFGHIJKLMN", handle_), -2);
  EXPECT_EQ(Position(), 129);  // the file was not touched
  EXPECT_EQ(LibShowImage("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, handle_), -2);
}

TEST_F(Lookup, NegativeLengthEndsEveryLookup) {
  // -128 would lead the scan back onto the same header, -256 back onto the first one.
  for (int32_t length : {-128, -256, -1, INT32_MIN}) {
    SCOPED_TRACE(length);
    Entry bad{"NEG", 0, {}};
    bad.overrideLength = true;
    bad.dataLength = length;
    ASSERT_NE(Open({{"A", 0, {1}}, bad, {"B", 0, {2}}}), 0);
    EXPECT_EQ(LibFind("B", handle_), -2);
    EXPECT_EQ(LibFind("NEG", handle_), -2);
    EXPECT_EQ(LibShowImage("B", 0, handle_), -2);
    EXPECT_EQ(LibFind("A", handle_), 1);
    LibClose(handle_);
  }
  handle_ = 0;
}

// A library of empty headers as big as a sparse file makes it, without writing its bytes.
std::string SparseLibrary(const fixtures::TempDir& dir, off_t bytes) {
  std::string path = dir.Write("big.dat", {});
  EXPECT_EQ(truncate(path.c_str(), bytes), 0);
  return path;
}

// Two million empty headers: a stop request asked for before the scan ends the program within
// its first thousand or so headers, as a quit at a wait does.
TEST(LookupOfManyHeaders, AStopRequestEndsTheScanWithinAThousandHeaders) {
  fixtures::TempDir dir;
  const std::string path = SparseLibrary(dir, off_t(256) << 20);
  platform::HeadlessHost host;
  host.QuitAt(0);
  uint16_t handle = 0;
  bool returned = false;
  EXPECT_EQ(host.Run([&] {
    handle = LibOpen(path.c_str());
    LibFind("MODERN28.FGF", handle);
    returned = true;
  }),
            0);
  EXPECT_FALSE(returned);
  ASSERT_NE(handle, 0);
  EXPECT_LE(DosSeek(handle, 0, kSeekCurrent), 1024 * kEntryHeaderSize);
}

// Without a request the same checks change nothing: the scan reads to the file's end.
TEST(LookupOfManyHeaders, WithoutARequestTheScanEndsAtTheFilesEnd) {
  fixtures::TempDir dir;
  const off_t size = off_t(4) << 20;
  const std::string path = SparseLibrary(dir, size);
  platform::HeadlessHost host;
  int32_t found = 0, position = 0;
  EXPECT_EQ(host.Run([&] {
    uint16_t handle = LibOpen(path.c_str());
    found = LibFind("MODERN28.FGF", handle);
    position = DosSeek(handle, 0, kSeekCurrent);
  }),
            0);
  EXPECT_EQ(found, -2);
  EXPECT_EQ(position, int32_t(size));
}

}  // namespace
