// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// web_shot: the desktop's side of the browser's screenshots.
//
//   web_shot desktop PAGE OUT.png   writes the desktop's screenshot of PAGE (320 x 200 colour
//                                   indices, then the 768-byte 6-bit colour table)
//   web_shot decode FILE.png        prints what a PNG decodes to with the desktop's reader:
//                                   its size, then its palette and its indices in hex
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/picture/screenshot.h"
#include "frontend/png/png_reader.h"

namespace {

constexpr size_t kPixels = 320 * 200;

void PrintHex(const char* label, const uint8_t* bytes, size_t count) {
  std::printf("%s ", label);
  for (size_t i = 0; i < count; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
}

int Desktop(const char* pagePath, const char* out) {
  std::ifstream in(pagePath, std::ios::binary);
  std::vector<uint8_t> page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.size() != kPixels + 768) {
    std::fprintf(stderr, "web_shot: %s: not %zu bytes\n", pagePath, kPixels + 768);
    return 1;
  }
  if (!frontend::WriteIndexedPng(out, page.data(), page.data() + kPixels)) {
    std::fprintf(stderr, "web_shot: %s: cannot write\n", out);
    return 1;
  }
  return 0;
}

int Decode(const char* path) {
  png::IndexedImage image;
  std::string error;
  if (!png::ReadIndexed(path, png::SizeLimit{4096, 4096}, image, error)) {
    std::fprintf(stderr, "web_shot: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::printf("size %d %d\n", image.width, image.height);
  PrintHex("palette", image.palette.data(), image.palette.size());
  PrintHex("pixels", image.pixels.data(), image.pixels.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "desktop") == 0) return Desktop(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
  std::fprintf(stderr, "usage: web_shot desktop PAGE OUT.png | web_shot decode FILE.png\n");
  return 2;
}
