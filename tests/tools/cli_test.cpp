// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The blorppack program: pack, list and extract, the same bytes from the same sources, and
// one line on stderr with no output file for every bad input.
#include <filesystem>

#include "tests/tools/tools_support.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A failed read is recorded with EXPECT rather than ASSERT, since ASSERT cannot be used in a
// function that returns a value. The caller carries on and compares whatever `bytes` then holds.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pack::ReadWholeFile(path, pack::kMaxFileBytes, bytes, error)) << error;
  return bytes;
}

// A tiny BDF font with every code 32 to 126: boxes standing on the baseline.
std::string BoxFont(int firstCode = 32) {
  // The CHARS count has to match the glyphs written below: 127 - 32 = 95 for the full font, 127 -
  // 33 = 94 when the space is left out. A start of 33 gives the font that lacks a glyph the packer
  // needs.
  std::string text =
      "STARTFONT 2.1\nFONT box\nSIZE 6 75 75\nFONTBOUNDINGBOX 4 5 0 0\n"
      "STARTPROPERTIES 1\nPIXEL_SIZE 6\nENDPROPERTIES\nCHARS " +
      std::to_string(127 - firstCode) + "\n";
  // Each glyph is 4 pixels wide and 5 high, one hex byte a row with the leftmost pixel in the top
  // bit: F0 is a full row, 90 only its two edges.
  for (int code = firstCode; code <= 126; ++code)
    text += "STARTCHAR c\nENCODING " + std::to_string(code) +
            "\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 4 5 0 0\nBITMAP\nF0\n90\n90\n90\nF0\nENDCHAR\n";
  return text + "ENDFONT\n";
}

// GoogleTest builds a new fixture object for each test, so each has its own directory, and files
// one test writes are not seen by another.
class Cli : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    // The order of a directory iterator is unspecified; unsorted, two listings of the same files
    // could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
  }
  fixtures::TempDir dir_;
};

TEST_F(Cli, PackListAndExtractGiveBackWhatWentIn) {
  pack::IndexedImage art = MakeImage(37, 9, [](int x, int y) { return x * 7 + y; });
  // Each row is three runs of four equal pixels, shifted by one colour a row: row 0 is 0000 1111
  // 2222, row 3 is 3333 4444 5555.
  pack::IndexedImage runs = MakeImage(12, 4, [](int x, int y) { return (x / 4 + y) % 16; });
  WritePng(dir_, "art.png", art);
  WritePng(dir_, "runs.png", runs);
  std::vector<uint8_t> blob;
  // The cast wraps modulo 256 (i = 20 gives 260, stored as 4). As 13 is odd, the first 256 bytes
  // take every value once, so zeros, line feeds and high bytes all have to survive.
  for (int i = 0; i < 300; ++i) blob.push_back(uint8_t(i * 13));
  dir_.Write("blob.bin", blob);
  dir_.Write("box.bdf", Bytes(BoxFont()));
  // Names in mixed case, a comment line, a blank line and a trailing comment are all accepted
  // here. The entries must come out in the order of these lines, with their names in upper case.
  dir_.Write("lib.manifest",
             Bytes("# a comment line\n\n"
                   "art.pcx      pcx          art.png\n"
                   "FONT.FGF     font         box.bdf   size=6  # trailing comment\n"
                   "blob.bin     raw          blob.bin\n"
                   "RUNS.2       runs         runs.png\n"
                   "RUNS.3       packed-runs  runs.png\n"));
  // Run from elsewhere: sources are found beside the manifest.
  RunResult packed = RunPack("pack " + Path("lib.manifest") + " " + Path("out.dat"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.err, "");

  std::vector<uint8_t> library = ReadBytes(Path("out.dat"));
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  ASSERT_TRUE(pack::ParseLibrary(library, entries, error)) << error;
  ASSERT_EQ(entries.size(), 5u);
  const char* names[] = {"ART.PCX", "FONT.FGF", "BLOB.BIN", "RUNS.2", "RUNS.3"};
  const uint8_t types[] = {1, 0, 0, 2, 3};
  // `at` is the offset of the current entry's header. An entry is a 128-byte header followed
  // directly by its data, so the 300-byte blob puts the next header 428 bytes further on.
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].type, types[i]);
    // Bytes nobody reads are zero: after the name's NUL, offset 15, the width of non-run
    // entries, and 22 to 127.
    const uint8_t* h = library.data() + at;
    for (size_t k = entries[i].name.size(); k < 14; ++k)
      EXPECT_EQ(h[k], 0) << names[i] << " byte " << k;
    EXPECT_EQ(h[15], 0);
    for (int k = 22; k < 128; ++k) ASSERT_EQ(h[k], 0) << names[i] << " byte " << k;
    // The shift binds tighter than the `|`, so this reads a little-endian 16-bit width: low byte
    // at 20, high byte at 21. The 12 is the width of runs.png, the source of both run entries.
    EXPECT_EQ(h[20] | h[21] << 8, types[i] >= 2 ? 12 : 0) << names[i];
    at += 128 + entries[i].data.size();
  }
  EXPECT_EQ(entries[2].data, blob);

  RunResult list = RunPack("list " + Path("out.dat"));
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::istringstream lines(list.out);
  std::vector<std::string> listed;
  for (std::string line; std::getline(lines, line);) listed.push_back(line);
  ASSERT_EQ(listed.size(), 5u) << list.out;
  for (size_t i = 0; i < 5; ++i) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    EXPECT_EQ(listed[i].rfind(names[i], 0), 0u) << listed[i];
    EXPECT_NE(listed[i].find("type " + std::to_string(types[i])), std::string::npos) << listed[i];
    // The leading space stops a longer number from matching: " 300 bytes" is not found in "1300
    // bytes".
    EXPECT_NE(listed[i].find(" " + std::to_string(entries[i].data.size()) + " bytes"),
              std::string::npos)
        << listed[i];
  }
  EXPECT_NE(listed[0].find("37 x 9"), std::string::npos) << listed[0];
  EXPECT_NE(listed[3].find("12 x 4"), std::string::npos) << listed[3];
  EXPECT_NE(listed[4].find("12 x 4"), std::string::npos) << listed[4];

  // Raw bytes, the PCX as it is, and the PCX as an indexed PNG.
  ASSERT_EQ(RunPack("extract " + Path("out.dat") + " blob.bin " + Path("blob.out")).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path("blob.out")), blob);
  ASSERT_EQ(RunPack("extract " + Path("out.dat") + " ART.PCX " + Path("art.pcx")).exitCode, 0);
  std::vector<uint8_t> pcx;
  // The expected PCX is encoded from the image in memory, so the extracted entry is held to the
  // encoder's exact bytes, not just to the same picture.
  ASSERT_TRUE(pack::EncodePcx(art, pcx, error));
  EXPECT_EQ(ReadBytes(Path("art.pcx")), pcx);
  // The same entry as above, in other letter case; the output's .png ending is what asks for a
  // conversion instead of the stored bytes.
  ASSERT_EQ(RunPack("extract " + Path("out.dat") + " art.pcx " + Path("view.png")).exitCode, 0);
  pack::IndexedImage back;
  ASSERT_TRUE(png::ReadIndexed(Path("view.png"), pack::kImageLimit, back, error)) << error;
  EXPECT_EQ(back.pixels, art.pixels);
  EXPECT_EQ(back.palette, art.palette);

  // The same sources give the same bytes.
  ASSERT_EQ(RunPack("pack " + Path("lib.manifest") + " " + Path("again.dat")).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path("again.dat")), library);
}

// `id` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores; `what` is the readable text for failure messages.
struct BadInput {
  const char* id;
  const char* what;
  const char* manifest;  // nullptr: no manifest file at all
  const char* says;      // a piece of the message
};
// GoogleTest finds this by argument-dependent lookup; without it a case would be printed as the
// raw bytes of its pointers.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

// The sources named here are written by the test body, apart from the deliberately absent ones.
// ABCDEFGHIJ.PCX is 10 + 4 = 14 characters, one over the limit, and A.PCX and a.pcx clash because
// names are compared without regard to case.
const BadInput kBadInputs[] = {
    {"MissingSource", "a missing source", "ART.PCX pcx absent.png\n", "absent.png"},
    {"MissingFontPackage", "a missing font names its package",
     "F.FGF font absent.ttf size=9 package=fonts-foo\n", "fonts-foo"},
    {"RgbPng", "an RGB PNG", "ART.PCX pcx rgb.png\n", "not an indexed"},
    {"PngWithTrns", "an indexed PNG with tRNS", "ART.PCX pcx trns.png\n", "tRNS"},
    {"FontWithoutGlyph", "a font without a needed glyph", "F.FGF font short.bdf size=6\n",
     "code 32"},
    {"NameTooLong", "a name of 14 characters", "ABCDEFGHIJ.PCX pcx good.png\n", "longer than 13"},
    {"UnknownKind", "an unknown kind", "ART.PCX picture good.png\n", "unknown kind"},
    {"NoSource", "a line without its source", "ART.PCX pcx\n", "line 1"},
    {"BadOption", "a bad option", "ART.PCX pcx good.png size=9\n", "bad option"},
    {"BadNumber", "a bad number", "F.FGF font box.bdf size=six\n", "bad option"},
    {"FontWithoutSize", "a font without size", "F.FGF font box.bdf\n", "size="},
    {"SameNameTwice", "the same name twice", "A.PCX pcx good.png\na.pcx pcx good.png\n", "twice"},
    {"BadLineAfterGoodOnes", "a bad line after good ones",
     "A.PCX pcx good.png\nF.FGF font box.bdf size=6\nB.PCX\n", "line 3"},
    {"NoManifest", "no manifest", nullptr, "lib.manifest"},
};

class CliBadInput : public Cli, public ::testing::WithParamInterface<BadInput> {};

TEST_P(CliBadInput, OneLineOnStderrAndNoOutputFile) {
  const BadInput& c = GetParam();
  WriteRawPng(dir_, "rgb.png", 1, 1, png::kRgb, 8, {{9, 9, 9}});
  std::vector<png::Colour> colours = {{0, 0, 0}, {9, 9, 9}};
  WriteRawPng(dir_, "trns.png", 1, 1, png::kPalette, 8, {{1}}, colours, {0});
  WritePng(dir_, "good.png", MakeImage(4, 4, [](int x, int) { return x; }));
  dir_.Write("box.bdf", Bytes(BoxFont()));
  dir_.Write("short.bdf", Bytes(BoxFont(33)));
  if (c.manifest) dir_.Write("lib.manifest", Bytes(c.manifest));
  // Taken after all inputs are written and just before the run, so any file the program adds,
  // temporary ones included, makes the later comparison fail.
  std::vector<std::string> before = Files();

  RunResult r = RunPack("pack " + Path("lib.manifest") + " " + Path("out.dat"));
  EXPECT_NE(r.exitCode, 0) << c.what;
  EXPECT_EQ(r.out, "") << c.what;
  // This must come before the next check: on empty text `find` gives npos and `size() - 1` wraps
  // round to the same value, so silence would pass as one line.
  ASSERT_FALSE(r.err.empty()) << c.what;
  // The first line feed being the last character means exactly one complete line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": " << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  EXPECT_EQ(Files(), before) << c.what << ": no output and no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& p) { return std::string(p.param.id); });

TEST_F(Cli, AFailedPackLeavesAnEarlierOutputAsItWas) {
  // Three bytes are too few for a library, so even a partly written new one would show as a
  // change.
  dir_.Write("out.dat", {1, 2, 3});
  dir_.Write("lib.manifest", Bytes("ART.PCX pcx absent.png\n"));
  EXPECT_NE(RunPack("pack " + Path("lib.manifest") + " " + Path("out.dat")).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path("out.dat")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Cli, ListAndExtractRefuseWhatTheyCannotRead) {
  dir_.Write("cut.dat", std::vector<uint8_t>(100, 0));  // shorter than one header
  dir_.Write("lib.dat", fixtures::LibraryBytes({{"RAW", 0, {1, 2}}}));
  // A damaged header: a line feed in the name and a length past the end of the file.
  fixtures::Entry damagedEntry{"A\nB", 0, {1}};
  // The header then claims 0xFF = 255 bytes of data where only one follows.
  damagedEntry.overrideLength = true;
  damagedEntry.dataLength = 0xFF;
  std::vector<uint8_t> damaged = fixtures::LibraryBytes({damagedEntry});
  dir_.Write("damaged.dat", damaged);
  struct Case {
    const char* what;
    std::string args;
    const char* output;  // must not exist afterwards, or nullptr
  } cases[] = {
      {"a cut library", "list " + Path("cut.dat"), nullptr},
      {"a missing library", "list " + Path("absent.dat"), nullptr},
      {"a damaged header", "list " + Path("damaged.dat"), nullptr},
      {"an unknown entry with a line feed",
       "extract " + Path("lib.dat") + " 'A\nB' " + Path("x.bin"), "x.bin"},
      {"an unknown entry", "extract " + Path("lib.dat") + " NOPE " + Path("x.bin"), "x.bin"},
      {"a raw entry as PNG", "extract " + Path("lib.dat") + " RAW " + Path("x.png"), "x.png"},
      {"a missing argument", "extract " + Path("lib.dat") + " RAW", nullptr},
  };
  // Checks in the loop are EXPECTs, so one failing case does not hide the rest. Two cases share
  // x.bin: a file wrongly left by the first makes the second fail as well.
  for (const Case& c : cases) {
    RunResult r = RunPack(c.args);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_FALSE(r.err.empty()) << c.what;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": " << r.err;
    if (c.output) {
      EXPECT_FALSE(fs::exists(Path(c.output))) << c.what;
    }
  }
}

}  // namespace
}  // namespace tools_test
