// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// blorppack: builds the game's data library from a manifest, lists, checks and takes entries
// out of one. Every failure is one line on stderr and exit code 1 with no output file left;
// a command line it does not understand is exit code 2.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "game/calibration.h"
#include "game/sprites.h"
#include "game/startup.h"
#include "tools/glyphs.h"
#include "tools/image.h"
#include "tools/library_file.h"
#include "tools/manifest.h"

namespace {

namespace fs = std::filesystem;

// Turns one command line into one job on a data library held wholly in memory. main picks the
// command by its word and argument count, and what the command returns is the exit code. Listing
// and both kinds of extraction go through Load, which refuses a library at its first fault, while
// Check walks the headers itself so that it can report more than one. Functions that can fail hand
// back false and a reason in a string, which the command passes to Fail. Output goes through
// WriteFileAtomically once its bytes are complete.
constexpr const char* kUsage =
    "usage: blorppack pack MANIFEST OUT       build a library from a manifest\n"
    "       blorppack list FILE               list a library's entries\n"
    "       blorppack check FILE              say what the game will make of a library\n"
    "       blorppack extract FILE NAME OUT   take one entry out (OUT.png: a PCX as PNG)\n"
    "       blorppack extract FILE DIR --all  every entry and DIR/blorp.manifest, which\n"
    "                                         packs back to the same bytes\n"
    "       blorppack --help | --version\n"
    "Every output is written beside its target and renamed over it at the end; it must be a\n"
    "new name or a regular file. A symbolic link is followed to the file it names (extract\n"
    "--all refuses links in DIR). Exit codes: 0 done, 1 failed, 2 bad command line.\n";

constexpr const char* kManifestName = "blorp.manifest";

int Usage() {
  std::fputs("blorppack: bad command line; blorppack --help says what it takes\n", stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "blorppack: %s\n", message.c_str());
  return 1;
}

// Only the text is folded to lower case, so the tail must be given in lower case: OUT.PNG ends
// with .png, but a tail of .PNG would match nothing.
bool EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

// Builds all entries in memory in manifest order and touches the output only in the last step, so
// a bad line or an oversized library leaves an existing file at out as it was.
int Pack(const std::string& manifestPath, const std::string& out) {
  std::vector<uint8_t> text;
  std::string error;
  if (!pack::ReadWholeFile(manifestPath, pack::kMaxManifestBytes, text, error)) return Fail(error);
  const std::string folder = fs::path(manifestPath).parent_path().string();
  const std::string where = pack::Quoted(manifestPath) + ": ";
  std::vector<pack::ManifestLine> lines;
  if (!pack::ParseManifest(std::string(text.begin(), text.end()), folder, lines, error))
    return Fail(where + error);
  // Zero entries would make a file of zero bytes, which ParseLibrary refuses to read back.
  if (lines.empty()) return Fail(where + "no entries");
  std::vector<pack::LibraryEntry> entries(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    if (!pack::BuildEntry(lines[i], entries[i], error)) return Fail(where + error);
  // This has to come before LibraryBytes, which stores each length in 32 bits without checking it.
  if (!pack::FitsLimits(entries, pack::SizeLimits{}, error)) return Fail(where + error);
  if (!pack::WriteFileAtomically(out, pack::LibraryBytes(entries), error)) return Fail(error);
  return 0;
}

// Messages from ReadWholeFile name the path already and those from ParseLibrary do not, so only
// the latter get it put in front. After a failure entries may hold the ones parsed before the
// fault.
bool Load(const std::string& path, std::vector<pack::LibraryEntry>& entries, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!pack::ReadWholeFile(path, pack::kMaxFileBytes, bytes, error)) return false;
  if (!pack::ParseLibrary(bytes, entries, error)) {
    error = pack::Quoted(path) + ": " + error;
    return false;
  }
  return true;
}

int List(const std::string& path) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (!Load(path, entries, error)) return Fail(error);
  for (const pack::LibraryEntry& e : entries) {
    std::printf("%-13s type %u  %8zu bytes", pack::Printable(e.name).c_str(), unsigned(e.type),
                e.data.size());
    // Sizes from the header or the runs only: nothing is decoded for a listing.
    int width = 0, height = 0;
    pack::IndexedImage image;
    std::string why;
    // The header of a pixel-run entry gives only a width, so its height has to come from its runs.
    // When no size can be found, the line is printed without one and the listing goes on.
    if (e.type == PcxImage && pack::PcxSize(e.data, width, height))
      std::printf("  %d x %d", width, height);
    else if ((e.type == PixelRunImage || e.type == PackedPixelRunImage) && e.imageWidth > 0 &&
             pack::DecodePixelRuns(e.data, e.type, e.imageWidth, image, why))
      std::printf("  %d x %d", image.width, image.height);
    std::printf("\n");
  }
  return 0;
}

int ExtractOne(const std::string& path, const std::string& name, const std::string& out) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (!Load(path, entries, error)) return Fail(error);
  // The game upper-cases the name it asks for and finds the first entry of that name.
  const std::string wanted = pack::UpperCase(name);
  // The first match ends the search. Stored names are compared as they stand, so an entry stored
  // with lower-case letters is not found under any spelling.
  for (const pack::LibraryEntry& e : entries) {
    if (e.name != wanted) continue;
    std::vector<uint8_t> bytes = e.data;
    if (EndsWith(out, ".png")) {
      pack::IndexedImage image;
      if (e.type != PcxImage)
        return Fail(pack::Quoted(wanted) + " is not a PCX entry; only those come out as PNG");
      if (!pack::DecodePcx(e.data, image, error) || !png::EncodeIndexed(image, bytes, error))
        return Fail(pack::Quoted(wanted) + ": " + error);
    }
    if (!pack::WriteFileAtomically(out, bytes, error)) return Fail(error);
    return 0;
  }
  return Fail(pack::Quoted(path) + ": no entry " + pack::Quoted(wanted));
}

// One entry as a file of the folder and its manifest line.
struct Extracted {
  std::string file;
  std::string kind;
  std::vector<uint8_t> bytes;
};

// The form in which `e` packs back to the same bytes; false, with the reason, when it has none.
bool ExtractedForm(const pack::LibraryEntry& e, Extracted& x, std::string& why) {
  pack::IndexedImage image;
  std::vector<uint8_t> again;
  std::string ignored;
  if (e.type == PcxImage) {
    if (!pack::DecodePcx(e.data, image, why)) return false;
    // The same picture can be run-length encoded in many ways, so PNG is chosen only when encoding
    // the decoded picture again gives the very bytes of the entry. Otherwise packing the PNG would
    // change the library.
    if (pack::EncodePcx(image, again, ignored) && again == e.data) {
      x = {e.name + ".png", "pcx", {}};
      return png::EncodeIndexed(image, x.bytes, why);
    }
    x = {e.name, "pcx", e.data};  // a PCX made elsewhere, kept as it is
    return true;
  }
  if (e.type == PixelRunImage || e.type == PackedPixelRunImage) {
    if (!pack::DecodePixelRuns(e.data, e.type, e.imageWidth, image, why)) return false;
    bool same = false;
    if (e.type == PixelRunImage)
      same = pack::EncodePixelRuns(image) == e.data;
    else
      same = pack::EncodePackedPixelRuns(image, again, ignored) && again == e.data;
    // Unlike a PCX, a pixel-run entry has no form here that keeps its bytes as they are, so
    // different runs make the whole extraction fail.
    if (!same) {
      why = "its runs are not the ones the packer writes for its picture";
      return false;
    }
    x = {e.name + ".png", e.type == PixelRunImage ? "runs" : "packed-runs", {}};
    return png::EncodeIndexed(image, x.bytes, why);
  }
  if (e.type != 0) {
    why = "a manifest makes entries of type 0 to 3 only, not " + std::to_string(e.type);
    return false;
  }
  std::string text;
  if (pack::GlyphText(e.data, text)) {
    x = {e.name + ".txt", "glyphs", std::vector<uint8_t>(text.begin(), text.end())};
    return true;
  }
  // 137 and P are the first two bytes of the eight-byte PNG signature; the size test also keeps
  // the two reads inside the data.
  if (pack::LooksLikePcx(e.data) || (e.data.size() >= 8 && e.data[0] == 137 && e.data[1] == 'P')) {
    why = "raw bytes that look like a picture cannot be packed raw";
    return false;
  }
  x = {e.name, "raw", e.data};
  return true;
}

// Works in two passes: the first settles the file name, kind and bytes of every entry, the second
// writes. An entry that cannot be packed back therefore stops the command before the folder is
// created.
int ExtractAll(const std::string& path, const std::string& dir) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (!Load(path, entries, error)) return Fail(error);
  // Everything is worked out before the first file is written.
  std::vector<Extracted> files(entries.size());
  std::set<std::string> names;
  std::string manifest = "# " + pack::Printable(fs::path(path).filename().string()) +
                         ", taken apart by blorppack extract --all\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const pack::LibraryEntry& e = entries[i];
    std::string why;
    // ParseLibrary takes any name that ends in a NUL, and here the name becomes a file name: one
    // like ../X would lead out of the folder.
    if (!pack::ValidEntryName(e.name, why)) return Fail(pack::Quoted(path) + ": " + why);
    // LibraryBytes writes names in upper case, so a lower-case letter would not come back as the
    // same byte.
    if (e.name != pack::UpperCase(e.name))
      return Fail(pack::Quoted(path) + ": entry " + pack::Quoted(e.name) +
                  " holds lower-case letters, which the game never finds");
    if (!names.insert(e.name).second)
      return Fail(pack::Quoted(path) + ": entry " + pack::Quoted(e.name) +
                  " appears twice; the game finds the first only");
    if (!ExtractedForm(e, files[i], why))
      return Fail(pack::Quoted(path) + ": entry " + pack::Quoted(e.name) + ": " + why);
    // Lines follow the order of the library, since packing lays entries down in manifest order.
    manifest += e.name + "  " + files[i].kind + "  " + files[i].file + "\n";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The error code of create_directories is not looked at, because this test decides.
  // symlink_status does not follow links, so a link to a folder is refused as well.
  if (!fs::is_directory(fs::symlink_status(dir, ec)))
    return Fail("cannot write into " + pack::Quoted(dir) + ": not a folder");
  // Added last, so the manifest is written only once all the files it names are in place.
  files.push_back({kManifestName, "", std::vector<uint8_t>(manifest.begin(), manifest.end())});
  for (const Extracted& x : files) {
    const std::string target = (fs::path(dir) / x.file).string();
    // A link in the folder could send the entry anywhere.
    if (fs::is_symlink(fs::symlink_status(target, ec)))
      return Fail("cannot write " + pack::Quoted(target) + ": a symbolic link");
    if (!pack::WriteFileAtomically(target, x.bytes, error)) return Fail(error);
  }
  return 0;
}

// ---- check ----

struct Report {
  int problems = 0;
  void Say(const std::string& name, const std::string& text, bool problem) {
    std::printf("%-13s %s%s\n", pack::Printable(name).c_str(), problem ? "PROBLEM: " : "",
                text.c_str());
    problems += problem ? 1 : 0;
  }
};

// What the game's text needs of a font: ink for every character it draws, lines that fit.
void CheckFont(const std::string& name, const std::vector<uint8_t>& font,
               const std::vector<std::string>& lines, Report& report) {
  if (font.size() > size_t(kFontMaxImageBytes)) {
    report.Say(name,
               std::to_string(font.size()) + " bytes; the game loads fonts of at most " +
                   std::to_string(kFontMaxImageBytes),
               true);
    return;
  }
  // The reads below rely on the tables and cells lying inside the image, so nothing may be read
  // from the font before this test.
  if (!FontImageValid(font.data(), font.size())) {
    report.Say(name, "not a font image the game can load; the game stops at start-up", true);
    return;
  }
  const size_t cell = FontCellSize(font.data());
  bool fine = true;
  for (const std::string& line : lines) {
    int width = 0;
    for (char c : line) {
      // The position of the character in the tables, which start at code 32, so 'A' is 33. The
      // lines must hold only codes from 32 to 127, as i is used directly as an index.
      const int i = c - kFontFirstCode;
      const uint8_t advance = font[size_t(kFontWidthsOffset + i)];
      width += advance;
      if (c == ' ') continue;
      const uint8_t* bitmap = font.data() + kFontCellsOffset + size_t(i) * cell;
      // Only the bytes this glyph uses are searched, not the whole cell: at (advance >> 3) + 1
      // bytes a row, as RenderFont writes them, an advance of 10 and a height of 12 make 24 bytes.
      const size_t bytes = size_t(FontBytesPerRow(advance)) * font[size_t(kFontHeightsOffset + i)];
      bool ink = false;
      for (size_t k = 0; k < bytes; ++k) ink = ink || bitmap[k] != 0;
      if (!ink || advance == 0) {
        report.Say(
            name,
            std::string("the character '") + c + "' of \"" + line + "\" has no ink or no width",
            true);
        fine = false;
      }
    }
    if (width > kMaxShownWidth) {
      report.Say(name,
                 "\"" + line + "\" is " + std::to_string(width) + " pixels wide; the screen is 320",
                 true);
      fine = false;
    }
  }
  if (fine) report.Say(name, "font: every character the game draws with it has ink", false);
}

void CheckArtSheet(const pack::LibraryEntry& e, Report& report) {
  int width = 0, height = 0;
  if (e.type != PcxImage || !pack::PcxSize(e.data, width, height)) {
    report.Say(e.name, "not a PCX image entry; the game shows no sprites", true);
    return;
  }
  pack::IndexedImage image;
  std::string why;
  // Too large is tested first, so a 640 x 100 picture is reported for its width. The decoder runs
  // only on a sheet of exactly 320 x 200.
  if (width > kMaxShownWidth || height > kMaxShownHeight) {
    report.Say(e.name,
               "a " + std::to_string(width) + " x " + std::to_string(height) +
                   " picture; the game shows 320 x 200 of it",
               true);
  } else if (width < kMaxShownWidth || height < kMaxShownHeight) {
    report.Say(e.name,
               "a " + std::to_string(width) + " x " + std::to_string(height) +
                   " picture; the sprites are cut from a 320 x 200 sheet",
               true);
  } else if (!pack::DecodePcx(e.data, image, why)) {
    report.Say(e.name, "the art sheet cannot be decoded: " + why, true);
  } else {
    report.Say(e.name, "art sheet: 320 x 200, 256 colours", false);
  }
}

// Keeps the entries the game could find, then checks those by name. An empty file is not refused:
// it has no entries, so the needed names are reported instead.
int Check(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!pack::ReadWholeFile(path, pack::kMaxFileBytes, bytes, error)) return Fail(error);
  // The game's lookup: headers from the start, the first of a name wins, and a header cut
  // short or a negative length ends the search.
  std::vector<pack::LibraryEntry> entries;
  std::set<std::string> seen;
  Report report;
  size_t at = 0;
  // at never passes the end of the data, because kept is limited to what is there, so this
  // subtraction cannot wrap.
  while (bytes.size() - at >= size_t(kEntryHeaderSize)) {
    const uint8_t* header = bytes.data() + at;
    size_t n = 0;
    while (n < size_t(kEntryNameSize) && header[n] != 0) ++n;
    const uint32_t length = GetLe32(header + kDataLengthOffset);
    pack::LibraryEntry e;
    e.name.assign(reinterpret_cast<const char*>(header), n);
    // The length is read unsigned, so a stored -1 shows up as 4294967295. at is left on this
    // header, and the remark after the loop counts its bytes too.
    if (length > uint32_t(kMaxDataLength)) {
      report.Say(e.name, "a negative length; the game finds nothing from here on", true);
      break;
    }
    e.type = header[kEntryTypeOffset];
    e.imageWidth = GetLe16(header + kImageWidthOffset);
    const size_t available = bytes.size() - at - kEntryHeaderSize;
    // With a length of 1000 and 600 bytes left, 600 are kept and at lands on the end of the file,
    // which ends the loop. The shortened entry is still checked by name below.
    const size_t kept = std::min<size_t>(length, available);
    e.data.assign(header + kEntryHeaderSize, header + kEntryHeaderSize + kept);
    if (length > available)
      report.Say(e.name, "its data is cut short by the end of the file", true);
    // Moves on before the continue statements below; after them, a rejected entry would be read
    // again for ever.
    at += kEntryHeaderSize + kept;
    if (n == size_t(kEntryNameSize) || e.name != pack::UpperCase(e.name)) {
      report.Say(e.name, "a name the game can never find", true);
      continue;
    }
    if (!seen.insert(e.name).second) {
      report.Say(e.name, "a second entry of this name; the game finds the first", true);
      continue;
    }
    entries.push_back(std::move(e));
  }
  if (at < bytes.size())
    report.Say("", std::to_string(bytes.size() - at) + " bytes after the last entry: no entry",
               false);

  std::vector<std::string> calibration;
  for (const CalibrationScreen& screen : kCalibrationScreens)
    for (int i = 0; i < screen.lineCount; ++i) calibration.push_back(screen.lines[i].text);
  const std::vector<std::string> digits = {"0123456789"};
  const std::string fonts[2] = {pack::UpperCase(kCalibrationFontEntry),
                                pack::UpperCase(kScoreFontEntry)};
  const std::string sheet = pack::UpperCase(kArtSheetEntry);
  std::set<std::string> needed = {fonts[0], fonts[1], sheet};
  for (const pack::LibraryEntry& e : entries) {
    if (e.name == fonts[0])
      CheckFont(e.name, e.data, calibration, report);
    else if (e.name == fonts[1])
      CheckFont(e.name, e.data, digits, report);
    else if (e.name == sheet)
      CheckArtSheet(e, report);
    else
      report.Say(e.name, "not used by the game", false);
    // Done even when the entry failed its check, so a broken font is not reported as missing too.
    // For an unused name it does nothing.
    needed.erase(e.name);
  }
  for (const std::string& name : needed)
    report.Say(name, "missing; the game needs it and stops at start-up", true);
  if (report.problems > 0) {
    std::fprintf(stderr, "blorppack: %s: %d problem%s for the game\n", pack::Quoted(path).c_str(),
                 report.problems, report.problems == 1 ? "" : "s");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("blorppack %s\n", BLORP_VERSION);
    return 0;
  }
  if (args.size() == 3 && args[0] == "pack") return Pack(args[1], args[2]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 2 && args[0] == "check") return Check(args[1]);
  // Tested before the single-entry form, which also has four arguments and would take --all as its
  // output name. A file of that name has to be given as ./--all.
  if (args.size() == 4 && args[0] == "extract" && args[3] == "--all")
    return ExtractAll(args[1], args[2]);
  if (args.size() == 4 && args[0] == "extract") return ExtractOne(args[1], args[2], args[3]);
  return Usage();
}
