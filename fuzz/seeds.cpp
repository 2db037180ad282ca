// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// fuzz_seeds OUTDIR: small hand-made seeds for the fuzzers, beside those cut from blorp.dat
// (fuzz/make-corpus): a valid font with texts, small PCX and pixel-run images, a small library.
// Writes OUTDIR/<fuzzer>/<name>; the preludes are those the fuzz targets document.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/data_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Set once in main before the first Seed call, since Seed builds its paths from it.
std::filesystem::path out;

// Creating the directory on each call is harmless when it already exists, so seeds can be written
// in any order; a second seed with the same name replaces the first.
void Seed(const std::string& fuzzer, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(out / fuzzer);
  std::ofstream f(out / fuzzer / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The left operand is taken by value, so appending to it leaves the caller's buffer unchanged and
// calls can be nested.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 256-colour PCX of width x height with a gradient, runs and literal bytes of 192 and more.
Bytes Pcx(int width, int height, int bytesPerLine, uint8_t version) {
  fixtures::Pcx pcx;
  pcx.version = version;
  // The maxima are inclusive: a width of 30 is stored as 29.
  pcx.xmax = int16_t(width - 1);
  pcx.ymax = int16_t(height - 1);
  pcx.bytesPerLine = uint16_t(bytesPerLine);
  // Runs end every 5 columns, so a line holds runs and literals both.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < bytesPerLine;) {
      // The sum wraps at 256: column 35 of row 0 gives 245, column 40 gives 280, stored as 24.
      uint8_t v = uint8_t(x * 7 + y);
      int run = 1;
      while (x + run < bytesPerLine && run < 63 && (x + run) / 5 == x / 5) ++run;
      // A count byte has its top two bits set, leaving six for the run, hence the limit of 63. A
      // lone value of 192 or more would itself look like a count, so it gets the prefix 0xC1.
      // Columns 0 to 4 of row 0 become 0xC5, 0.
      if (run > 1 || v >= 192) pcx.encoded.push_back(uint8_t(0xC0 | run));
      pcx.encoded.push_back(v);
      x += run;
    }
  for (size_t i = 0; i < pcx.rgb.size(); ++i) pcx.rgb[i] = uint8_t(i);
  return fixtures::PcxBytes(pcx);
}

// The 16-bit fields sit at odd offsets 1, 3 and 9; byte 11 stays zero. Negative positions keep
// their two's complement bits, so -3 is stored as 65533.
Bytes Prelude(uint8_t type, int16_t x, int16_t y, uint8_t page, uint8_t keep, uint8_t memory,
              uint16_t width) {
  Bytes p(12, 0);
  p[0] = type;
  fixtures::Put16(p, 1, uint16_t(x));
  fixtures::Put16(p, 3, uint16_t(y));
  p[5] = page;
  p[6] = keep;
  p[7] = memory;
  p[8] = 4;
  fixtures::Put16(p, 9, width);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  out = argv[1];

  Bytes font = fixtures::BlockFont();
  auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  // One literal is split after \x0c because the B that follows is a hex digit and would be taken
  // into the escape.
  for (auto [name, h, v, x, y, words] :
       {std::tuple{"centred", 0, 0, 150, 65, std::string("Center joystick now")},
        std::tuple{"start", -1, -1, 0, 199,
                   std::string("A\x7f\x0c"
                               "Bg 12")},
        std::tuple{"end", 1, 1, 319, 0, std::string("Move joystick to Upper")},
        std::tuple{"edge", 0, 0, 14, 193, std::string("-32768")}}) {
    Bytes p(10, 0);
    p[0] = uint8_t(h);
    p[1] = uint8_t(v);
    fixtures::Put16(p, 2, uint16_t(x));
    fixtures::Put16(p, 4, uint16_t(y));
    p[6] = 1;
    p[7] = 9;
    // The length byte marks where the text stops and the font begins: 19 characters after the
    // 10-byte header put the font at offset 29.
    p[8] = uint8_t(words.size());
    Seed("font", name, Cat(Cat(p, text(words)), font));
  }

  // Two bytes of each 32-byte line lie beyond the 30 visible columns.
  Bytes pcx = Pcx(30, 20, 32, 5);
  Seed("image", "pcx", Cat(Prelude(0, 5, 10, 2, 0, 0, 0), pcx));
  Seed("image", "pcx-no-memory", Cat(Prelude(0, 300, 190, 1, 0, 3, 0), Pcx(64, 8, 64, 5)));
  Seed("image", "pcx-version4", Cat(Prelude(0, -3, -2, 0, 1, 0, 0), Pcx(9, 3, 10, 4)));
  Bytes runs = {7, 25, 3, 40, 0, 5, 255, 255, 12, 1};
  Seed("image", "runs", Cat(Prelude(1, 100, 50, 0, 0, 0, 10), runs));
  Seed("image", "runs-fixed-buffer", Cat(Prelude(1, 310, 5, 3, 0, 1, 20), Bytes(600, 9)));
  // Three records of three bytes, where the plain runs above use two-byte records.
  Bytes packed = {90, 3, 2, 0x1F, 200, 1, 0xA5, 0, 9};
  Seed("image", "packed", Cat(Prelude(2, 0, 199, 1, 0, 2, 7), packed));

  std::vector<fixtures::Entry> entries = {
      {"MODERN28.FGF", 0, font},
      {"QVZ7B.PCX", 1, pcx},
      {"RUNS", 2, runs, 10},
      {"STERLG13.FGF", 0, font},
  };
  Bytes library = fixtures::LibraryBytes(entries);
  Seed("library", "small", Cat(Bytes{0, 0, 0}, library));
  Seed("library", "pieces", Cat(Bytes{0, 100, 0}, library));
  Seed("game", "small", Cat(Bytes{0}, library));
  Seed("game", "small-stick", Cat(Bytes{1}, library));
  return 0;
}
