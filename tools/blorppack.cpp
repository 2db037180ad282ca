// blorppack: builds the game's data library from a manifest, lists one, and takes entries
// out of one. Every failure is one line on stderr and exit code 1, with no output file left.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/image.h"
#include "tools/library_file.h"
#include "tools/manifest.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: blorppack pack MANIFEST OUT | list FILE | extract FILE NAME OUT[.png]\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "blorppack: %s\n", message.c_str());
  return 1;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

int Pack(const std::string& manifestPath, const std::string& out) {
  std::vector<uint8_t> text;
  std::string error;
  if (!pack::ReadWholeFile(manifestPath, text, error)) return Fail(error);
  std::string folder = manifestPath.find('/') == std::string::npos
                           ? std::string()
                           : manifestPath.substr(0, manifestPath.rfind('/'));
  std::vector<pack::ManifestLine> lines;
  if (!pack::ParseManifest(std::string(text.begin(), text.end()), folder, lines, error))
    return Fail(manifestPath + ": " + error);
  if (lines.empty()) return Fail(manifestPath + ": no entries");
  std::vector<pack::LibraryEntry> entries(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    if (!pack::BuildEntry(lines[i], entries[i], error)) return Fail(manifestPath + ": " + error);
  if (!pack::WriteFileAtomically(out, pack::LibraryBytes(entries), error)) return Fail(error);
  return 0;
}

bool Load(const std::string& path, std::vector<pack::LibraryEntry>& entries, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!pack::ReadWholeFile(path, bytes, error)) return false;
  if (!pack::ParseLibrary(bytes, entries, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The rows a pixel-run image fills: its runs' pixels over its width, a started row counted.
size_t RunRows(const pack::LibraryEntry& e) {
  size_t pixels = 0;
  if (e.type == 2)
    for (size_t i = 1; i < e.data.size(); i += 2) pixels += e.data[i];
  else
    for (size_t i = 0; i + 2 < e.data.size(); i += 3) pixels += size_t(e.data[i + 1]) + e.data[i + 2];
  return (pixels + e.imageWidth - 1) / e.imageWidth;
}

int List(const std::string& path) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (!Load(path, entries, error)) return Fail(error);
  for (const pack::LibraryEntry& e : entries) {
    std::printf("%-13s type %u  %8zu bytes", pack::Printable(e.name).c_str(), unsigned(e.type), e.data.size());
    pack::IndexedImage image;
    std::string why;
    if (e.type == 1 && pack::DecodePcx(e.data, image, why))
      std::printf("  %d x %d", image.width, image.height);
    else if ((e.type == 2 || e.type == 3) && e.imageWidth > 0)
      std::printf("  %u x %zu", unsigned(e.imageWidth), RunRows(e));
    std::printf("\n");
  }
  return 0;
}

int Extract(const std::string& path, const std::string& name, const std::string& out) {
  std::vector<pack::LibraryEntry> entries;
  std::string error;
  if (!Load(path, entries, error)) return Fail(error);
  // The game upper-cases the name it asks for and finds the first entry of that name.
  const std::string wanted = pack::UpperCase(name);
  for (const pack::LibraryEntry& e : entries) {
    if (e.name != wanted) continue;
    std::vector<uint8_t> bytes = e.data;
    if (EndsWith(out, ".png")) {
      pack::IndexedImage image;
      if (e.type != 1) return Fail(wanted + " is not a PCX entry; only those come out as PNG");
      if (!pack::DecodePcx(e.data, image, error) || !pack::EncodePng(image, bytes, error))
        return Fail(wanted + ": " + error);
    }
    if (!pack::WriteFileAtomically(out, bytes, error)) return Fail(error);
    return 0;
  }
  return Fail(path + ": no entry " + pack::Printable(wanted));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "pack") return Pack(args[1], args[2]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 4 && args[0] == "extract") return Extract(args[1], args[2], args[3]);
  return Usage();
}
