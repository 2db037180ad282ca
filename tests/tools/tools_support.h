// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the packer tests share: a machine in mode 20, indexed images made to order, PNG files
// of any kind (bad ones too), and running the blorppack program and the icon tool.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "frontend/png/png_reader.h"
#include "library/library.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"
#include "tests/support/mode20.h"
#include "tests/support/png_files.h"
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
  EXPECT_TRUE(png::EncodeIndexed(image, bytes, error)) << error;
  return dir.Write(name, bytes);
}

// A PNG of any colour type and depth, built chunk by chunk: `rows` hold packed samples.
// `palette` entries and `trns` alpha values are written when given.
inline std::string WriteRawPng(const fixtures::TempDir& dir, const std::string& name, int width,
                               int height, int colourType, int depth,
                               const std::vector<std::vector<uint8_t>>& rows,
                               const std::vector<png::Colour>& palette = {},
                               const std::vector<uint8_t>& trns = {}) {
  fixtures::RawPng png;
  png.width = uint32_t(width);
  png.height = uint32_t(height);
  png.depth = uint8_t(depth);
  png.colourType = uint8_t(colourType);
  png.scanLines = fixtures::Unfiltered(rows);
  png.palette = palette;
  png.trns = trns;
  return dir.Write(name, fixtures::RawPngBytes(png));
}

// ---- The programs: blorppack, icon_tool ----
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

// Runs `program` with `args` (already quoted where needed), its output caught in a folder of
// its own. A run that would block (on a named pipe, say) is stopped after a minute, exit 124.
inline RunResult RunProgram(const std::string& program, const std::string& args) {
  fixtures::TempDir scratch;
  std::string out = (scratch.path() / "stdout.txt").string(),
              err = (scratch.path() / "stderr.txt").string();
  std::string command = "timeout 60 " + program + " " + args + " >" + out + " 2>" + err;
  int status = std::system(command.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

inline RunResult RunPack(const std::string& args) { return RunProgram(BLORPPACK_PATH, args); }

}  // namespace tools_test
