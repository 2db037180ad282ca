// What the packer tests share: a machine in mode 20, indexed images made to order, PNG files
// written straight through libpng (bad ones too), and running the blorppack program.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "library/library.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"
#include "tests/support/mode20.h"
#include "frontend/png.h"
#include "tools/image.h"
#include "tools/library_file.h"

namespace tools_test {

// A fresh machine in mode 20 with an empty library state and font table, and OpenLibrary.
using MachineTest = fixtures::LibraryOnMode20;

// An image whose pixel (x, y) is f(x, y), with a palette of distinct colours.
template <typename F>
pack::IndexedImage MakeImage(int width, int height, F f) {
  pack::IndexedImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(uint8_t(f(x, y)));
  for (int i = 0; i < 256; ++i) {
    image.palette[size_t(3 * i)] = uint8_t(i);
    image.palette[size_t(3 * i + 1)] = uint8_t(255 - i);
    image.palette[size_t(3 * i + 2)] = uint8_t(i * 7);
  }
  return image;
}

inline std::string WriteFile(const fixtures::TempDir& dir, const std::string& name,
                             const std::vector<uint8_t>& bytes) {
  return dir.Write(name, bytes);
}

inline std::string WritePng(const fixtures::TempDir& dir, const std::string& name,
                            const pack::IndexedImage& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pngio::EncodeIndexed(image, bytes, error)) << error;
  return dir.Write(name, bytes);
}

// A PNG of any colour type and depth straight from libpng: `rows` hold packed samples.
// `palette` entries and `trns` alpha values are written when given.
inline std::string WriteRawPng(const fixtures::TempDir& dir, const std::string& name, int width,
                               int height, int colourType, int depth,
                               const std::vector<std::vector<uint8_t>>& rows,
                               const std::vector<png_color>& palette = {},
                               const std::vector<uint8_t>& trns = {}) {
  std::string path = (dir.path() / name).string();
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// ---- The blorppack program ----
struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs blorppack with `args` (already quoted where needed), its output caught in a folder of
// its own. A run that would block (on a named pipe, say) is stopped after a minute, exit 124.
inline RunResult RunPack(const std::string& args) {
  fixtures::TempDir scratch;
  std::string out = (scratch.path() / "stdout.txt").string(), err = (scratch.path() / "stderr.txt").string();
  std::string command =
      std::string("timeout 60 ") + BLORPPACK_PATH + " " + args + " >" + out + " 2>" + err;
  int status = std::system(command.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

}  // namespace tools_test
