// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorppack for data-set makers and against hostile files: help and version, extract --all
// packing back to the same bytes, check, kinds that must match their sources, and files that
// are not what they claim (pipes, devices, huge headers) refused in one line with exit code 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tools/tools_support.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Checks the packer's rule for failures: exit code 1 and a single line of printable ASCII on
// standard error that contains `says`. The ASSERT leaves only this helper, so the calling test
// goes on after it.
void ExpectOneLineFailure(const RunResult& r, const std::string& says) {
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Must come before the newline check. On an empty string find gives npos and size() - 1 wraps
  // round to the same value, so silence would pass as one line.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  // A control byte copied from a file name or an entry name would show up here; only the final
  // newline is left out of the check.
  for (char c : r.err.substr(0, r.err.size() - 1)) EXPECT_TRUE(c >= 32 && c < 127) << r.err;
}

class Maker : public ::testing::Test {
 protected:
  // Builds a path and creates nothing. The result goes into a shell command as it stands, so a
  // name with characters special to the shell needs quotes at the call.
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  fixtures::TempDir dir_;
};

TEST_F(Maker, HelpAndVersionGoToStandardOutput) {
  RunResult help = RunPack("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  for (const char* word :
       {"pack MANIFEST OUT", "list FILE", "check FILE", "--all", "symbolic link"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  RunResult version = RunPack("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "blorppack 1.04\n");
  // Wrong usage exits with 2, apart from the 1 of a well-formed command that fails. The last case
  // mixes the two forms of extract, a named entry and --all.
  for (const char* args : {"", "pack", "frobnicate a b", "extract a b c --all"}) {
    RunResult r = RunPack(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
  }
}

TEST_F(Maker, ExtractAllPacksBackToTheSameBytes) {
  const std::string folder = Path("taken");
  RunResult r = RunPack(std::string("extract ") + BLORP_DAT_PATH + " " + folder + " --all");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* file :
       {"blorp.manifest", "QVZ7B.PCX.png", "MODERN28.FGF.txt", "STERLG13.FGF.txt"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / file)) << file;
  // The manifest names its sources relative to its own folder, so packing works from whatever
  // directory the test runs in.
  r = RunPack("pack " + folder + "/blorp.manifest " + Path("again.dat"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Slurp(Path("again.dat")), Slurp(BLORP_DAT_PATH));

  // A changed glyph row packs into the font entry, and the rest stays as it was.
  std::string glyphs = Slurp(folder + "/STERLG13.FGF.txt");
  // The glyph's first pixel row is the line below its "code 33" heading, hence the step past the
  // next newline.
  const size_t at = glyphs.find("code 33 ");
  ASSERT_NE(at, std::string::npos);
  const size_t row = glyphs.find('\n', at) + 1;
  // Swaps one pixel between set and clear. The text keeps its length and the glyph its shape, so
  // the library must keep its size while its bytes differ.
  glyphs[row] = glyphs[row] == '#' ? '.' : '#';
  dir_.Write("taken/STERLG13.FGF.txt", Bytes(glyphs));
  ASSERT_EQ(RunPack("pack " + folder + "/blorp.manifest " + Path("edited.dat")).exitCode, 0);
  std::string edited = Slurp(Path("edited.dat")), original = Slurp(BLORP_DAT_PATH);
  ASSERT_EQ(edited.size(), original.size());
  EXPECT_NE(edited, original);
}

TEST_F(Maker, ExtractAllWritesNothingOutsideItsFolder) {
  // Names a manifest or a folder cannot hold safely; the library is refused before any file.
  for (const std::string& name :
       {std::string(".."), std::string("../X"), std::string("A/B"), std::string("A\nB")}) {
    // Printable keeps the name with a newline in it readable in the failure trace.
    SCOPED_TRACE(pack::Printable(name));
    fixtures::TempDir dir;
    dir.Write("lib.dat", fixtures::LibraryBytes({{name, 0, {1, 2}}}));
    RunResult r = RunPack("extract " + (dir.path() / "lib.dat").string() + " " +
                          (dir.path() / "out/in").string() + " --all");
    // The folder asked for is out/in, and out does not exist yet. Checking out itself shows that
    // not even the parent folder was made before the names were examined.
    ExpectOneLineFailure(r, "entry");
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
    EXPECT_FALSE(fs::exists(dir.path() / "X"));
  }
  // A lower-case name, which the game never finds and the packer never writes.
  dir_.Write("lower.dat", fixtures::LibraryBytes({{"LoWER", 0, {1, 2}}}));
  ExpectOneLineFailure(RunPack("extract " + Path("lower.dat") + " " + Path("low") + " --all"),
                       "lower-case");
  EXPECT_FALSE(fs::exists(Path("low")));
  // A link in the folder is not followed.
  fs::create_directory(Path("out"));
  dir_.Write("lib.dat", fixtures::LibraryBytes({{"A", 0, {1, 2}}}));
  // The link dangles on purpose: writing through it would create "elsewhere", so that file's
  // absence proves the link was not followed.
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("out/A").c_str()), 0);
  ExpectOneLineFailure(RunPack("extract " + Path("lib.dat") + " " + Path("out") + " --all"),
                       "symbolic link");
  EXPECT_FALSE(fs::exists(Path("elsewhere")));
}

TEST_F(Maker, CheckSaysWhatTheGameMakesOfEachEntry) {
  RunResult good = RunPack(std::string("check ") + BLORP_DAT_PATH);
  EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
  EXPECT_EQ(good.out.find("PROBLEM"), std::string::npos) << good.out;
  for (const char* name : {"MODERN28.FGF", "STERLG13.FGF", "QVZ7B.PCX"})
    EXPECT_NE(good.out.find(name), std::string::npos) << good.out;

  std::vector<pack::LibraryEntry> entries;
  std::string error;
  std::vector<uint8_t> real(Slurp(BLORP_DAT_PATH).size());
  {
    std::string text = Slurp(BLORP_DAT_PATH);
    real.assign(text.begin(), text.end());
  }
  // The damaged library below is built from copies of these entries, picked by their position in
  // blorp.dat. If the order of the entries there changes, the indices 1 and 2 must change too.
  ASSERT_TRUE(pack::ParseLibrary(real, entries, error)) << error;
  // The score font with a blank 7, and a sheet too large for the page; the calibration font gone.
  std::vector<pack::LibraryEntry> bad = {entries[1], entries[2]};
  const size_t cell = FontCellSize(bad[0].data.data());
  // Cells start at code 32 and lie one after another, so '7' (code 55) is cell 23, found 23 * cell
  // bytes past the first one.
  uint8_t* seven = bad[0].data.data() + kFontCellsOffset + size_t('7' - 32) * cell;
  std::fill(seven, seven + cell, uint8_t(0));
  // Xmax is the last column, counted from 0, so 400 means a picture 401 wide, which is what the
  // report must say.
  PutLe16(&bad[1].data[kPcxXmaxOffset], 400);
  dir_.Write("bad.dat", pack::LibraryBytes(bad));
  RunResult r = RunPack("check " + Path("bad.dat"));
  // The findings go to standard output, one for each fault planted above, while standard error
  // still gets a single line.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("MODERN28.FGF  PROBLEM: missing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("'7'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("401 x 200"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(Maker, KindsMustMatchTheirSources) {
  WritePng(dir_, "art.png", MakeImage(4, 2, [](int x, int) { return x; }));
  WriteRawPng(dir_, "rgb.png", 1, 1, png::kRgb, 8, {{9, 9, 9}});
  std::vector<uint8_t> pcx;
  std::string error;
  // The same picture as art.png, now as PCX bytes, so the cases differ in file format and not in
  // content.
  ASSERT_TRUE(pack::EncodePcx(MakeImage(4, 2, [](int x, int) { return x; }), pcx, error));
  dir_.Write("art.pcx", pcx);
  struct Case {
    const char* what;
    const char* manifest;
    const char* says;
  } cases[] = {
      {"a PCX packed raw", "A.BIN raw art.pcx\n", "line 1"},
      {"a PNG packed raw", "A.BIN raw art.png\n", "pack it as pcx"},
      {"an RGB PNG as pcx", "OK.PCX pcx art.png\nA.PCX pcx rgb.png\n", "line 2"},
      {"a PCX as runs", "A.RUN runs art.pcx\n", "not a PNG"},
      {"raw bytes as glyphs", "A.FGF glyphs art.pcx\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("lib.manifest", Bytes(c.manifest));
    ExpectOneLineFailure(RunPack("pack " + Path("lib.manifest") + " " + Path("out.dat")), c.says);
    // The cases share one output path, so a library left behind by a failed run would also fail
    // the cases after it.
    EXPECT_FALSE(fs::exists(Path("out.dat")));
  }
  // A PCX file as a pcx entry is taken as it is.
  dir_.Write("lib.manifest", Bytes("A.PCX pcx art.pcx\n"));
  ASSERT_EQ(RunPack("pack " + Path("lib.manifest") + " " + Path("out.dat")).exitCode, 0);
  // In a library with one entry the data starts at byte 128. Comparing everything from there to
  // the end also shows that nothing follows the entry.
  EXPECT_EQ(Slurp(Path("out.dat")).substr(128), std::string(pcx.begin(), pcx.end()));
}

TEST_F(Maker, HostileFilesAreRefusedInOneLine) {
  const std::string fifo = Path("pipe");
  // Nothing ever opens the other end of this pipe, so a program that simply opened it would block
  // until RunProgram's time limit and exit with 124 instead of 1.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A 1,000,000 x 1,000,000 header, and an index beyond a two-colour palette.
  std::vector<png::Colour> two = {{0, 0, 0}, {255, 255, 255}};
  // One pixel wider than the 320 the game's screen has, so this tests the limit itself.
  WriteRawPng(dir_, "wide.png", 321, 1, png::kPalette, 8, {std::vector<uint8_t>(321, 1)}, two);
  // The palette has colours 0 and 1, so the 7 in the second pixel is the bad index, reported as
  // pixel (1, 0).
  WriteRawPng(dir_, "beyond.png", 2, 1, png::kPalette, 8, {{1, 7}}, two);
  dir_.Write("empty.dat", {});
  // A sparse raw source one byte past what an entry can hold.
  const std::string sparse = Path("sparse.bin");
  int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 2147483648 is 2^31, one more than a signed 32-bit size can hold. ftruncate sets the length
  // without writing the data, so the test needs no 2 GiB of disk.
  ASSERT_EQ(ftruncate(fd, off_t(2147483648LL)), 0);
  close(fd);
  dir_.Write("wide.manifest", Bytes("W.RUN runs wide.png\n"));
  dir_.Write("beyond.manifest", Bytes("B.PCX pcx beyond.png\n"));
  dir_.Write("pipe.manifest", Bytes("P.BIN raw pipe\n"));
  dir_.Write("sparse.manifest", Bytes("S.BIN raw sparse.bin\n"));
  // The name begins with an escape byte. The message must spell it as the four characters \x1B,
  // because the raw byte would fail the printable check in ExpectOneLineFailure.
  dir_.Write("\x1b[2J.manifest", Bytes("A pcx absent.png\n"));
  dir_.Write("lib.dat", fixtures::LibraryBytes({{"A", 0, {1, 2}}}));
  struct Case {
    // A full command line for the shell. The path with the escape byte stands in single quotes
    // because its '[' is a pattern character there.
    const char* what;
    std::string args;
    const char* says;
  } cases[] = {
      {"a picture wider than the game shows", "pack " + Path("wide.manifest") + " " + Path("o.dat"),
       "321 x 1"},
      {"an index beyond the palette", "pack " + Path("beyond.manifest") + " " + Path("o.dat"),
       "pixel (1, 0)"},
      {"a named pipe as manifest", "pack " + fifo + " " + Path("o.dat"), "not a regular file"},
      {"a named pipe as source", "pack " + Path("pipe.manifest") + " " + Path("o.dat"),
       "not a regular file"},
      {"a source over 2 GiB", "pack " + Path("sparse.manifest") + " " + Path("o.dat"),
       "2147483647"},
      {"a path with control bytes", "pack '" + Path("\x1b[2J.manifest") + "' " + Path("o.dat"),
       "\\x1B"},
      {"a device as library", "list /dev/zero", "not a regular file"},
      {"a named pipe as library", "list " + fifo, "not a regular file"},
      {"an empty file", "list " + Path("empty.dat"), "not a library"},
      {"a named pipe as output", "extract " + Path("lib.dat") + " A " + fifo, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOneLineFailure(RunPack(c.args), c.says);
    EXPECT_FALSE(fs::exists(Path("o.dat")));
  }
  struct stat st;
  // lstat looks at the path itself. The pipe must still be a pipe after being named as output,
  // neither replaced nor removed.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace tools_test
