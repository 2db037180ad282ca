// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tools/manifest.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/font_render.h"
#include "tools/glyphs.h"
#include "tools/image.h"

namespace pack {

namespace {

// Succeeds only when the whole text is one number inside low..high: "12px" stops short of `end`,
// and from_chars accepts neither an empty text, a leading blank nor a plus sign. `value` may
// already be overwritten when the result is false, as with 300 against 1..255, so callers must go
// by the result.
bool ParseInt(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// A kind added here needs its own branch in BuildEntry or BuildImage as well: BuildImage packs
// whatever is neither "pcx" nor "runs" as packed pixel runs.
bool KnownKind(const std::string& kind) {
  return kind == "font" || kind == "glyphs" || kind == "pcx" || kind == "runs" ||
         kind == "packed-runs" || kind == "raw";
}

// The size test comes first because std::equal would otherwise read past the end of a source
// shorter than eight bytes.
bool IsPng(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// An indexed image from the PNG `bytes`, no larger than the game shows.
bool ReadImage(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string& why) {
  if (!IsPng(bytes)) {
    why = "the source is not a PNG file; this kind takes an indexed PNG";
    return false;
  }
  return png::ReadIndexedBytes(bytes.data(), bytes.size(), kImageLimit, image, why);
}

// The entry of an image kind: a PCX from an indexed PNG, or a PCX file taken as it is; pixel
// runs from an indexed PNG.
bool BuildImage(const ManifestLine& line, const std::vector<uint8_t>& bytes, LibraryEntry& entry,
                std::string& why) {
  IndexedImage image;
  if (line.kind == "pcx") {
    entry.type = PcxImage;
    // Decoding serves only as a check here: the decoded `image` is dropped and the entry keeps the
    // source's own bytes.
    if (LooksLikePcx(bytes)) {
      // Taken byte for byte, so it must be a picture the game shows whole.
      if (!DecodePcx(bytes, image, why)) return false;
      entry.data = bytes;
      return true;
    }
    if (!IsPng(bytes)) {
      why = "the source is neither an indexed PNG nor a PCX file";
      return false;
    }
    return ReadImage(bytes, image, why) && EncodePcx(image, entry.data, why);
  }
  if (!ReadImage(bytes, image, why)) return false;
  entry.type = line.kind == "runs" ? PixelRunImage : PackedPixelRunImage;
  // The narrowing loses nothing, as ReadImage has already held the picture to the game's size. The
  // PCX branch returned earlier and leaves imageWidth at 0.
  entry.imageWidth = uint16_t(image.width);
  if (entry.type == PixelRunImage) {
    entry.data = EncodePixelRuns(image);
    return true;
  }
  return EncodePackedPixelRuns(image, entry.data, why);
}

}  // namespace

// Stops at the first bad line. `lines` then still holds the entries before it, so a caller must
// not use them after a false result.
bool ParseManifest(const std::string& text, const std::string& folder,
                   std::vector<ManifestLine>& lines, std::string& error) {
  lines.clear();
  std::istringstream in(text);
  std::string raw;
  // Holds upper-case names, the form they are stored in, so "Title" and "TITLE" count as the same
  // entry.
  std::set<std::string> names;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // file.
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // The cut is at the first '#' anywhere, even inside a word, so a source path cannot contain
    // one.
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> fields;
    // Splitting on whitespace also drops the carriage return of a CRLF line, and means a source
    // path cannot contain blanks.
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.empty()) continue;
    if (fields.size() < 3) {
      error = where + "expected NAME KIND SOURCE [options]";
      return false;
    }
    ManifestLine line;
    line.line = number;
    line.name = fields[0];
    line.kind = fields[1];
    std::string why;
    if (!ValidEntryName(line.name, why)) {
      error = where + why;
      return false;
    }
    if (!names.insert(UpperCase(line.name)).second) {
      error = where + "entry " + Quoted(line.name) + " appears twice";
      return false;
    }
    if (!KnownKind(line.kind)) {
      error = where + "unknown kind " + Quoted(line.kind) +
              " (font, glyphs, pcx, runs, packed-runs, raw)";
      return false;
    }
    std::filesystem::path source(fields[2]);
    line.source = source.is_absolute() || folder.empty()
                      ? source.string()
                      : (std::filesystem::path(folder) / source).string();
    for (size_t i = 3; i < fields.size(); ++i) {
      // Only the first '=' splits, so "package=a=b" gives the value "a=b". Without one, the whole
      // word becomes the key and `ok` starts false.
      size_t eq = fields[i].find('=');
      std::string key = fields[i].substr(0, eq),
                  value = eq == std::string::npos ? "" : fields[i].substr(eq + 1);
      bool ok = eq != std::string::npos;
      // The kind is part of each test, so size=16 on a pcx line falls through to the final else
      // and is refused. A repeated option overwrites the earlier value.
      if (ok && key == "size" && line.kind == "font")
        ok = ParseInt(value, 1, 255, line.size);
      else if (ok && key == "spacing" && line.kind == "font")
        ok = ParseInt(value, -64, 64, line.spacing);
      else if (ok && key == "package") {
        line.package = value;
        ok = !value.empty();
      } else
        ok = false;
      if (!ok) {
        error = where + "bad option " + Quoted(fields[i]) + " for kind " + line.kind;
        return false;
      }
    }
    // Zero can only mean that no size was given, since ParseInt refuses anything below 1.
    if (line.kind == "font" && line.size == 0) {
      error = where + "a font needs size=PIXELS";
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

bool BuildEntry(const ManifestLine& line, LibraryEntry& entry, std::string& error) {
  // The reset also sets type 0, which font, glyphs and raw entries keep; only BuildImage changes
  // it.
  entry = LibraryEntry{};
  entry.name = UpperCase(line.name);
  const std::string where = "line " + std::to_string(line.line) + " (" + entry.name + "): ";
  std::error_code ec;
  // With `ec` passed, a path that cannot be examined is reported as missing instead of throwing.
  if (!std::filesystem::exists(line.source, ec)) {
    error = "line " + std::to_string(line.line) + ": missing source " + Quoted(line.source);
    if (!line.package.empty())
      error += " (install the Debian package " + Quoted(line.package) + ")";
    return false;
  }
  std::string why;
  bool ok = true;
  if (line.kind == "font") {
    // RenderFont gets the path, not bytes, so a font bypasses ReadWholeFile and its refusal of
    // folders and devices; this test stands in for it.
    ok = std::filesystem::is_regular_file(line.source, ec);
    if (!ok) why = Quoted(line.source) + " is not a regular file";
    if (ok) ok = RenderFont(line.source, FontOptions{line.size, line.spacing}, entry.data, why);
  } else {
    std::vector<uint8_t> bytes;
    ok = ReadWholeFile(line.source, kMaxFileBytes, bytes, why);
    if (ok && line.kind == "raw") {
      // A picture packed raw would be read as font or data bytes by the game.
      if (IsPng(bytes) || LooksLikePcx(bytes)) {
        ok = false;
        why = Quoted(line.source) + " holds a " + (IsPng(bytes) ? "PNG" : "PCX") +
              " image; pack it as pcx, runs or packed-runs";
      } else {
        entry.data = std::move(bytes);
      }
    } else if (ok && line.kind == "glyphs") {
      ok = ParseGlyphText(std::string(bytes.begin(), bytes.end()), entry.data, why);
      if (!ok) why = Quoted(line.source) + " " + why;
    } else if (ok) {
      ok = BuildImage(line, bytes, entry, why);
      // Adds the path only when the message lacks it, so it is not named twice.
      if (!ok && why.find(Quoted(line.source)) == std::string::npos)
        why = Quoted(line.source) + ": " + why;
    }
  }
  if (!ok) error = where + why;
  return ok;
}

}  // namespace pack
