#include "tools/manifest.h"

#include <charconv>
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/font_render.h"
#include "tools/image.h"

namespace pack {

namespace {

bool ParseInt(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= low && value <= high;
}

bool KnownKind(const std::string& kind) {
  return kind == "font" || kind == "pcx" || kind == "runs" || kind == "packed-runs" || kind == "raw";
}

}  // namespace

bool ParseManifest(const std::string& text, const std::string& folder,
                   std::vector<ManifestLine>& lines, std::string& error) {
  lines.clear();
  std::istringstream in(text);
  std::string raw;
  std::set<std::string> names;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> fields;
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
      error = where + "entry \"" + line.name + "\" appears twice";
      return false;
    }
    if (!KnownKind(line.kind)) {
      error = where + "unknown kind \"" + line.kind + "\" (font, pcx, runs, packed-runs, raw)";
      return false;
    }
    std::filesystem::path source(fields[2]);
    line.source = source.is_absolute() || folder.empty() ? source.string()
                                                          : (std::filesystem::path(folder) / source).string();
    for (size_t i = 3; i < fields.size(); ++i) {
      size_t eq = fields[i].find('=');
      std::string key = fields[i].substr(0, eq), value = eq == std::string::npos ? "" : fields[i].substr(eq + 1);
      bool ok = eq != std::string::npos;
      if (ok && key == "size" && line.kind == "font") ok = ParseInt(value, 1, 255, line.size);
      else if (ok && key == "spacing" && line.kind == "font") ok = ParseInt(value, -64, 64, line.spacing);
      else if (ok && key == "package") {
        line.package = value;
        ok = !value.empty();
      }
      else ok = false;
      if (!ok) {
        error = where + "bad option \"" + fields[i] + "\" for kind " + line.kind;
        return false;
      }
    }
    if (line.kind == "font" && line.size == 0) {
      error = where + "a font needs size=PIXELS";
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

bool BuildEntry(const ManifestLine& line, LibraryEntry& entry, std::string& error) {
  entry = LibraryEntry{};
  entry.name = UpperCase(line.name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(line.source, ec)) {
    error = "line " + std::to_string(line.line) + ": missing source " + line.source;
    if (!line.package.empty()) error += " (install the Debian package " + line.package + ")";
    return false;
  }
  std::string why;
  bool ok = true;
  if (line.kind == "font") {
    ok = RenderFont(line.source, FontOptions{line.size, line.spacing}, entry.data, why);
  } else if (line.kind == "raw") {
    ok = ReadWholeFile(line.source, entry.data, why);
  } else {
    IndexedImage image;
    ok = ReadIndexedPng(line.source, image, why);
    if (ok && line.kind == "pcx") {
      entry.type = 1;
      ok = EncodePcx(image, entry.data, why);
    } else if (ok) {
      if (image.width > 65535) {
        ok = false;
        why = "a pixel-run image is at most 65535 pixels wide";
      }
      entry.type = line.kind == "runs" ? 2 : 3;
      entry.imageWidth = uint16_t(image.width);
      if (ok && entry.type == 2) entry.data = EncodePixelRuns(image);
      else if (ok) ok = EncodePackedPixelRuns(image, entry.data, why);
    }
  }
  if (!ok) error = "line " + std::to_string(line.line) + " (" + entry.name + "): " + why;
  return ok;
}

}  // namespace pack
