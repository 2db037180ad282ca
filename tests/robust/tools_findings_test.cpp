// What the fuzzers found in the packer, kept as regression tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tools/library_file.h"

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
