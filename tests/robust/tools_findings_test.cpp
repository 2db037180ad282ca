// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the fuzzers found in the packer, kept as regression tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"
#include "tests/support/data_files.h"
#include "tests/support/png_files.h"
#include "tools/image.h"
#include "tools/library_file.h"
#include "tools/manifest.h"

namespace {

// fuzz_packlib: a damaged library whose entry name holds control bytes (here a line feed) gave
// an error message of two lines; blorppack promises one line on standard error. Every failure
// reason for a header, whatever bytes the name holds, stays on one line.
TEST(PackerFindings, DamagedEntryNameGivesOneLineError) {
  struct Case {
    const char* what;
    std::string name;
    int32_t length;
    size_t cut;  // bytes of the file kept (0: all)
  };
  const Case cases[] = {
      {"a length past the end", std::string("\n\xff\xff\xff", 4), 0x7FFFFFFF, 0},
      {"a carriage return and a line feed", "A\r\nB", 1000, 0},
      {"a length past the end of a cut file", "X\nY", 10, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::Entry e{c.name, 0, std::vector<uint8_t>(8, 1)};
    e.overrideLength = true;
    e.dataLength = c.length;
    std::vector<uint8_t> bytes = fixtures::LibraryBytes({e});
    if (c.cut) bytes.resize(c.cut);
    std::vector<pack::LibraryEntry> entries;
    std::string error;
    EXPECT_FALSE(pack::ParseLibrary(bytes, entries, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
  }
}

}  // namespace

namespace {

// A PNG of an indexed header claiming `width` x `height` and 8-bit indices, a palette of two
// colours, and an IDAT stream of one stored block holding `scanLines` (filter bytes included).
std::vector<uint8_t> HandMadePng(uint32_t width, uint32_t height,
                                 const std::vector<uint8_t>& scanLines) {
  fixtures::RawPng png;
  png.width = width;
  png.height = height;
  png.scanLines = scanLines;
  png.palette = {{0, 0, 0}, {255, 255, 255}};
  return fixtures::RawPngBytes(png);
}

// An 87-byte PNG claiming 1,000,000 x 1,000,000 made the reader take width x height bytes
// before any size check (std::bad_alloc). The size is checked on the header now.
TEST(PackerFindings, HugePngHeaderIsRefusedBeforeDecoding) {
  struct Case {
    const char* what;
    uint32_t width, height;
  } cases[] = {{"a million square", 1000000, 1000000},
               {"40000 square", 40000, 40000},
               {"one column too wide", 321, 1},
               {"one row too tall", 1, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> png = HandMadePng(c.width, c.height, {0, 0});
    pack::IndexedImage image;
    std::string error;
    EXPECT_FALSE(png::ReadIndexedBytes(png.data(), png.size(), pack::kImageLimit, image, error));
    EXPECT_NE(error.find("320 x 200"), std::string::npos) << error;
    EXPECT_TRUE(image.pixels.empty());
  }
  // The same file within the limit reads.
  std::vector<uint8_t> small = HandMadePng(1, 1, {0, 1});
  pack::IndexedImage image;
  std::string error;
  EXPECT_TRUE(png::ReadIndexedBytes(small.data(), small.size(), pack::kImageLimit, image, error))
      << error;
  EXPECT_EQ(image.pixels, std::vector<uint8_t>{1});
}

// Indices beyond the palette were packed without a word and showed in whatever colour the
// table held there.
TEST(PackerFindings, PixelBeyondThePaletteIsRefusedByPlace) {
  std::vector<uint8_t> png = HandMadePng(3, 2, {0, 1, 0, 1, 0, 1, 5, 0});
  pack::IndexedImage image;
  std::string error;
  EXPECT_FALSE(png::ReadIndexedBytes(png.data(), png.size(), pack::kImageLimit, image, error));
  EXPECT_NE(error.find("pixel (1, 1)"), std::string::npos) << error;
  EXPECT_NE(error.find("index 5"), std::string::npos) << error;
}

// A PCX header of 65534 x 65534 in a 70 MB library took 4.27 GB to list or extract: the
// decoder now takes no more than the game shows, and refuses a larger header before it takes
// any memory.
TEST(PackerFindings, HugePcxHeaderIsRefusedBeforeDecoding) {
  std::vector<uint8_t> pcx(128 + 1000 + 769, 0xC1);
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  PutLe16(&pcx[4], 0), PutLe16(&pcx[6], 0);
  PutLe16(&pcx[8], 65533), PutLe16(&pcx[10], 65533), PutLe16(&pcx[66], 65534);
  pcx[pcx.size() - 769] = 12;
  pack::IndexedImage image;
  std::string error;
  EXPECT_FALSE(pack::DecodePcx(pcx, image, error));
  EXPECT_NE(error.find("65534 x 65534"), std::string::npos) << error;
  EXPECT_TRUE(image.pixels.empty());
  int width = 0, height = 0;
  ASSERT_TRUE(pack::PcxSize(pcx, width, height));
  EXPECT_EQ(width, 65534);
  EXPECT_EQ(height, 65534);
}

// The reader took anything that opened: a named pipe blocked for ever and /dev/zero grew
// without end. Only regular files are read, and only up to their limit.
TEST(PackerFindings, OnlyRegularFilesWithinTheirLimitAreRead) {
  fixtures::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir.Write("big.bin", std::vector<uint8_t>(1001, 7));
  struct Case {
    const char* what;
    std::string path;
    uint64_t limit;
    const char* says;
  } cases[] = {{"a named pipe", fifo, 1000, "not a regular file"},
               {"a device", "/dev/zero", 1000, "not a regular file"},
               {"a folder", dir.path().string(), 1000, "not a regular file"},
               {"a file over its limit", big, 1000, "at most 1000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(pack::ReadWholeFile(c.path, c.limit, bytes, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pack::ReadWholeFile(big, 1001, bytes, error)) << error;
  EXPECT_EQ(bytes.size(), 1001u);
}

// Entries over 2 GiB were written with a length that reads as negative, and over 4 GiB with
// one cut to 32 bits. The limits are the format's, checked before anything is written.
TEST(PackerFindings, EntriesAndLibrariesBeyondTheFormatAreRefused) {
  std::vector<pack::LibraryEntry> entries = {{"A", 0, 0, std::vector<uint8_t>(100)},
                                             {"B", 0, 0, std::vector<uint8_t>(50)}};
  std::string error;
  EXPECT_TRUE(pack::FitsLimits(entries, pack::SizeLimits{100, 128 * 2 + 150}, error)) << error;
  EXPECT_FALSE(pack::FitsLimits(entries, pack::SizeLimits{99, 1000}, error));
  EXPECT_NE(error.find("\"A\""), std::string::npos) << error;
  EXPECT_NE(error.find("at most 99"), std::string::npos) << error;
  EXPECT_FALSE(pack::FitsLimits(entries, pack::SizeLimits{100, 128 * 2 + 149}, error));
  EXPECT_NE(error.find("at most 405"), std::string::npos) << error;
  // The real limits are those of a signed 32-bit length.
  EXPECT_EQ(pack::SizeLimits{}.entry, 2147483647u);
  EXPECT_EQ(pack::SizeLimits{}.library, 2147483647u);
}

// The writer renamed over whatever stood at the output: a pipe, a device or a link became a
// regular file, and a private file became 0644.
TEST(PackerFindings, OutputIsARegularFileOrANewNameAndKeepsItsMode) {
  fixtures::TempDir dir;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  std::string error;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(pack::WriteFileAtomically(fifo, bytes, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  const std::string toFifo = (dir.path() / "to-pipe").string();
  ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
  EXPECT_FALSE(pack::WriteFileAtomically(toFifo, bytes, error));

  // A private file stays private; a link is followed and stays a link.
  const std::string secret = dir.Write("secret.dat", {9});
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string link = (dir.path() / "link.dat").string();
  ASSERT_EQ(symlink("secret.dat", link.c_str()), 0);
  ASSERT_TRUE(pack::WriteFileAtomically(link, bytes, error)) << error;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 3);

  // A new file takes the umask.
  const mode_t saved = umask(027);
  const std::string fresh = (dir.path() / "new.dat").string();
  const bool written = pack::WriteFileAtomically(fresh, bytes, error);
  umask(saved);
  ASSERT_TRUE(written) << error;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Names and paths from outside reached the terminal with their control bytes.
TEST(PackerFindings, MessagesEscapeWhatComesFromOutside) {
  std::vector<pack::ManifestLine> lines;
  std::string error;
  const std::string manifests[] = {"A\x1b[2J pcx x.png\n", "A pcx\x07 x.png\n",
                                   "A pcx x.png size=\x1b]0\n", "A pcx x.png\nA\x7f pcx y.png\n"};
  for (const std::string& text : manifests) {
    EXPECT_FALSE(pack::ParseManifest(text, "", lines, error));
    for (char c : error) EXPECT_TRUE(c >= 32 && c < 127) << error;
  }
  pack::ManifestLine line;
  line.line = 1;
  line.name = "A";
  line.kind = "raw";
  line.source = "/nonexistent/\x1b[31m\n";
  EXPECT_FALSE(pack::BuildEntry(line, *std::make_unique<pack::LibraryEntry>(), error));
  for (char c : error) EXPECT_TRUE(c >= 32 && c < 127) << error;
  std::vector<pack::LibraryEntry> entries;
  EXPECT_FALSE(pack::ParseLibrary({}, entries, error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

}  // namespace
