// SPDX-License-Identifier: CC0-1.0
// SPDX-FileCopyrightText: 2026 The blorp authors
// icon_tool: the desktop and window icon, cut from the art sheet and scaled by whole numbers.
//   icon_tool cut ART.png X0 Y0 X1 Y1 OUT.png   the inclusive box as a small indexed PNG
//   icon_tool png ICON.png SIZE OUT.png         SIZE x SIZE RGBA, for the icon theme
//   icon_tool cpp ICON.png SIZE OUT.cpp         the same pixels behind IconRgba() and IconSize()
//   icon_tool ico ICON.png SIZE,SIZE... OUT.ico  a Windows icon of those sizes (1 to 256)
// data/icon.png is the committed output of `cut` on the saucer (126 7 156 32); the build makes
// every icon from it. Colour 0 is the sheet's transparent colour and stays transparent.
// Pixel art stays sharp: each source pixel becomes a whole block (or, below the source's size,
// a whole block of source pixels becomes one), and the rest of the square is transparent.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "frontend/png/png_reader.h"
#include "frontend/png/png_writer.h"

namespace {

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes a pixel: red, green, blue, alpha
};

constexpr png::SizeLimit kMaxSize{4096, 4096};

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The box of the sheet with only the colours it uses, renumbered from 1; index 0 stays the
// transparent colour.
bool Cut(const png::IndexedImage& sheet, int x0, int y0, int x1, int y1, const char* path) {
  if (x0 < 0 || y0 < 0 || x1 >= sheet.width || y1 >= sheet.height || x0 > x1 || y0 > y1)
    return false;
  png::IndexedImage icon;
  icon.width = x1 - x0 + 1;
  icon.height = y1 - y0 + 1;
  int colours = 1;
  std::map<uint8_t, uint8_t> renumbered;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      uint8_t index = sheet.pixels[size_t(y * sheet.width + x)];
      if (index != 0 && !renumbered.count(index)) {
        renumbered[index] = uint8_t(colours);
        std::copy_n(&sheet.palette[size_t(3 * index)], 3, &icon.palette[size_t(3 * colours)]);
        ++colours;
      }
      icon.pixels.push_back(index == 0 ? 0 : renumbered[index]);
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  return png::EncodeIndexed(icon, bytes, error) && WriteBytes(path, bytes);
}

// One source index for a `step` x `step` block: the colour most of its opaque pixels have, or
// transparent when fewer than half of them are opaque. Ties go to the first seen.
int BlockIndex(const png::IndexedImage& icon, int bx, int by, int step) {
  int counts[256] = {};
  int opaque = 0, best = -1;
  for (int y = by * step; y < std::min((by + 1) * step, icon.height); ++y) {
    for (int x = bx * step; x < std::min((bx + 1) * step, icon.width); ++x) {
      uint8_t index = icon.pixels[size_t(y * icon.width + x)];
      if (index == 0) continue;
      ++opaque;
      if (++counts[index] > (best < 0 ? 0 : counts[best])) best = index;
    }
  }
  return 2 * opaque < step * step ? -1 : best;
}

// The icon centred on a transparent `size` x `size` square: each pixel a whole `size / side`
// block when it fits, else each `ceil(side / size)` block of pixels one pixel.
Rgba Square(const png::IndexedImage& icon, int size) {
  int side = std::max(icon.width, icon.height);
  int grow = std::max(1, size / side);
  int shrink = side > size ? (side + size - 1) / size : 1;
  int width = (icon.width + shrink - 1) / shrink, height = (icon.height + shrink - 1) / shrink;
  int left = (size - width * grow) / 2, top = (size - height * grow) / 2;
  Rgba out{size, size, std::vector<uint8_t>(size_t(size) * size_t(size) * 4, 0)};
  for (int y = 0; y < height * grow; ++y) {
    for (int x = 0; x < width * grow; ++x) {
      int index = BlockIndex(icon, x / grow, y / grow, shrink);
      if (index < 0) continue;
      uint8_t* pixel = &out.pixels[(size_t(top + y) * size_t(size) + size_t(left + x)) * 4];
      std::copy_n(&icon.palette[size_t(3 * index)], 3, pixel);
      pixel[3] = 255;
    }
  }
  return out;
}

bool WritePng(const Rgba& icon, const char* path) {
  std::vector<uint8_t> bytes;
  std::string error;
  return png::EncodeRgba(icon.width, icon.height, icon.pixels, bytes, error) &&
         WriteBytes(path, bytes);
}

bool WriteSource(const Rgba& icon, const char* path) {
  FILE* file = std::fopen(path, "w");
  if (!file) return false;
  std::fprintf(file,
               "// Made by icon_tool from data/icon.png at build time: the window icon.\n"
               "#include \"data/icon.h\"\n\nnamespace {\nconst uint8_t kRgba[] = {");
  for (size_t i = 0; i < icon.pixels.size(); ++i)
    std::fprintf(file, "%s%u,", i % 16 == 0 ? "\n    " : " ", unsigned(icon.pixels[i]));
  std::fprintf(file,
               "\n};\n}  // namespace\n\n"
               "const uint8_t* IconRgba() { return kRgba; }\nint IconSize() { return %d; }\n",
               icon.width);
  return std::fclose(file) == 0;
}

// The Windows icon file: a directory of images, each here a PNG of one size (valid since
// Windows Vista). All numbers little-endian.
//   header, 6 bytes: reserved 0 (2), type 1 = icon (2), image count (2)
//   an entry an image, 16 bytes: width, height (1 each, 0 standing for 256), colour count 0,
//     reserved 0, colour planes 1 (2), bits a pixel 32 (2), the image's length (4), its
//     offset from the file's start (4)
//   the images, in the entries' order
constexpr size_t kIcoHeaderBytes = 6, kIcoEntryBytes = 16;
constexpr int kIcoMaxSize = 256;

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

bool WriteIco(const png::IndexedImage& source, const std::vector<int>& sizes, const char* path) {
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) {
    Rgba icon = Square(source, size);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!png::EncodeRgba(icon.width, icon.height, icon.pixels, bytes, error)) return false;
    images.push_back(std::move(bytes));
  }
  std::vector<uint8_t> out;
  PutLittle(out, 0, 2);
  PutLittle(out, 1, 2);
  PutLittle(out, uint32_t(sizes.size()), 2);
  size_t offset = kIcoHeaderBytes + kIcoEntryBytes * sizes.size();
  for (size_t i = 0; i < sizes.size(); ++i) {
    PutLittle(out, uint32_t(sizes[i] % kIcoMaxSize), 1);
    PutLittle(out, uint32_t(sizes[i] % kIcoMaxSize), 1);
    PutLittle(out, 0, 1);
    PutLittle(out, 0, 1);
    PutLittle(out, 1, 2);
    PutLittle(out, 32, 2);
    PutLittle(out, uint32_t(images[i].size()), 4);
    PutLittle(out, uint32_t(offset), 4);
    offset += images[i].size();
  }
  for (const std::vector<uint8_t>& image : images)
    out.insert(out.end(), image.begin(), image.end());
  return WriteBytes(path, out);
}

// "16,32,48": sizes of 1 to `most`; empty for anything else.
std::vector<int> SizeList(const std::string& text, int most) {
  std::vector<int> sizes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(start, end - start);
    int size =
        one.empty() || one.size() > 4 || one.find_first_not_of("0123456789") != std::string::npos
            ? 0
            : std::atoi(one.c_str());
    if (size < 1 || size > most) return {};
    sizes.push_back(size);
    start = end + 1;
  }
  return sizes;
}

int Usage() {
  std::fprintf(stderr,
               "usage: icon_tool cut ART.png X0 Y0 X1 Y1 OUT.png | png ICON.png SIZE OUT.png"
               " | cpp ICON.png SIZE OUT.cpp | ico ICON.png SIZE,SIZE... OUT.ico\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool cut = args.size() == 7 && args[0] == "cut";
  bool square = args.size() == 4 && (args[0] == "png" || args[0] == "cpp" || args[0] == "ico");
  if (!cut && !square) return Usage();
  png::IndexedImage source;
  std::string error;
  if (!png::ReadIndexed(argv[2], kMaxSize, source, error)) {
    std::fprintf(stderr, "icon_tool: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  const char* out = argv[argc - 1];
  bool written = false;
  if (cut) {
    written = Cut(source, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                  std::atoi(argv[6]), out);
  } else if (args[0] == "ico") {
    std::vector<int> sizes = SizeList(argv[3], kIcoMaxSize);
    if (sizes.empty()) return Usage();
    written = WriteIco(source, sizes, out);
  } else {
    int size = std::atoi(argv[3]);
    if (size < 1 || size > 1024) return Usage();
    Rgba icon = Square(source, size);
    written = args[0] == "png" ? WritePng(icon, out) : WriteSource(icon, out);
  }
  if (!written) {
    std::fprintf(stderr, "icon_tool: cannot write %s%s\n", out,
                 cut ? " (or the box is not inside the picture)" : "");
    return 1;
  }
  return 0;
}
