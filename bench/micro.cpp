// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Micro-benchmarks of the hot paths of a frame, each beside a memcpy of the bytes it produces:
// the page copy, the play-area clear, the sprites, the score text, the art sheet, the hit scan
// and the host's present. The machine runs on the headless host in mode 20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "library/library.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/data_files.h"

#if defined(BLORP_BENCH_WINDOW_PALETTE)
#include "frontend/picture/screenshot.h"
#endif

namespace {

// ---- The machine, set up once for every benchmark ----

struct Sprite {
  std::vector<uint8_t> pixels;
  int16_t width = 0, height = 0;
};

struct Bench {
  platform::HeadlessHost host{platform::HeadlessHost::Options{.display = true,
                                                              .timeOfDay = 0x0C0000,
                                                              .timeLimit = ~platform::Cycles(0),
                                                              .keepPixels = false}};
  uint16_t library = 0;    // the real data file, 0 when it is not there
  bool realSheet = false;  // sprites cut from the real art sheet
  bool realFont = false;   // the real score font
  std::vector<uint8_t> fontImage;
  uint16_t fontSlot = 0;
  Sprite statusBar, cannon, hit, target;
};

Sprite Capture(int16_t x, int16_t y, int16_t width, int16_t height) {
  Sprite s;
  s.width = width;
  s.height = height;
  s.pixels.resize(size_t(width) * height);
  MoveTo(x, y);
  GetImage(s.pixels.data(), width, height);
  return s;
}

// A stand-in sprite when the art sheet is missing: about a third of it transparent, as the
// real ones are, so DrawImage skips pixels as it does in play.
Sprite Synthetic(int16_t width, int16_t height) {
  Sprite s;
  s.width = width;
  s.height = height;
  s.pixels.resize(size_t(width) * height);
  for (size_t i = 0; i < s.pixels.size(); ++i)
    s.pixels[i] = (i % 3 == 0) ? 0 : uint8_t(16 + i % 200);
  return s;
}

Bench& Machine() {
  static Bench* bench = [] {
    auto* b = new Bench;
    platform::PowerOn(&b->host);
    SetMode(20);
    b->library = LibOpen(BLORP_DAT_PATH);
    // The sprites are cut from the art sheet exactly where the game cuts them.
    SetActivePage(2);
    MoveTo(0, 0);
    if (b->library != 0 && LibShowImage("qvz7b.pcx", 0, b->library) == 0) {
      b->realSheet = true;
      b->statusBar = Capture(0, 199, 320, 13);
      b->cannon = Capture(12, 37, 34, 35);
      b->hit = Capture(124, 82, 31, 26);
      b->target = Capture(126, 32, 31, 26);
    } else {
      b->statusBar = Synthetic(320, 13);
      b->cannon = Synthetic(34, 35);
      b->hit = Synthetic(31, 26);
      b->target = Synthetic(31, 26);
    }
    ErasePage();
    if (b->library != 0) {
      int32_t length = LibFind("sterlg13.fgf", b->library);
      if (length > 0 && length < 32768) {
        b->fontImage.resize(size_t(length));
        if (LibRead(b->fontImage.data(), uint16_t(length), b->library) == 0 &&
            FontImageValid(b->fontImage.data(), b->fontImage.size()))
          b->realFont = true;
      }
    }
    if (!b->realFont) b->fontImage = fixtures::BlockFont();
    b->fontSlot = FontLoad(b->fontImage.data());
    SetActivePage(1);
    SetClip(0, 319, 0, 186);
    std::fprintf(stderr, "art sheet: %s, score font: %s\n",
                 b->realSheet ? "blorp.dat" : "synthetic", b->realFont ? "blorp.dat" : "synthetic");
    return b;
  }();
  return *bench;
}

// Every operation reports the bytes it produces, so that bytes/s stands beside the memcpy of
// the same count; the run script pairs them by the counter.
void Produces(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["bytes"] = double(bytes);
}

// ---- The reference: memcpy of the same number of bytes ----

void BM_Memcpy(benchmark::State& state, int64_t bytes) {
  static std::vector<uint8_t> from(4 << 20, 0x5A), to(4 << 20);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size_t(bytes));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
}

// ---- Pages ----

// Page 1 onto page 2, which is not shown, so the copy is measured without the present.
void BM_CopyPage(benchmark::State& state, int64_t bytes) {
  Machine();
  for (auto _ : state) {
    CopyPage(1, 2);
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
}

// The clear of the play area that starts every frame.
void BM_FillPlayArea(benchmark::State& state, int64_t bytes) {
  Machine();
  SetActivePage(1);
  SetColor(0);
  for (auto _ : state) {
    FillRect(0, 319, 0, 186);
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
}

// ---- Sprites ----

void DrawSprite(benchmark::State& state, int64_t bytes, const Sprite& sprite, int16_t x, int16_t y,
                bool put) {
  SetActivePage(1);
  for (auto _ : state) {
    MoveTo(x, y);
    if (put)
      PutImage(sprite.pixels.data(), sprite.width, sprite.height);
    else
      DrawImage(sprite.pixels.data(), sprite.width, sprite.height);
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
}

// The cannon at its start, its bottom row clipped away as in play.
void BM_DrawCannon(benchmark::State& state, int64_t bytes) {
  DrawSprite(state, bytes, Machine().cannon, 138, 187, false);
}
void BM_DrawTarget(benchmark::State& state, int64_t bytes) {
  DrawSprite(state, bytes, Machine().target, 150, 30, false);
}
void BM_DrawHitMarker(benchmark::State& state, int64_t bytes) {
  DrawSprite(state, bytes, Machine().hit, 150, 30, false);
}
void BM_PutStatusBar(benchmark::State& state, int64_t bytes) {
  DrawSprite(state, bytes, Machine().statusBar, 0, 199, true);
}

// ---- Text ----

// The pixels a draw changes on a blank page: the bounding box of the text as drawn.
int64_t TextBox(const uint8_t* text, int16_t count) {
  SetActivePage(3);
  ErasePage();
  MoveTo(160, 100);
  FontDrawText(text, count);
  int minX = 320, maxX = -1, minY = 200, maxY = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (GetPixel(int16_t(x), int16_t(y)) != 0) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ErasePage();
  return maxX < 0 ? 0 : int64_t(maxX - minX + 1) * (maxY - minY + 1);
}

// A five-digit score, centred, as the score line draws it.
void BM_ScoreText(benchmark::State& state, int64_t bytes) {
  Bench& b = Machine();
  static const uint8_t kText[] = {5, '1', '2', '3', '4', '5'};
  FontSelect(int16_t(b.fontSlot));
  FontJustify(0, 0);
  SetColor(8);
  SetActivePage(1);
  for (auto _ : state) {
    MoveTo(15, 194);
    FontDrawText(kText, 5);
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
  state.SetLabel(b.realFont ? "sterlg13.fgf" : "synthetic font");
}

// ---- The art sheet, read and decoded from the data file ----

void BM_ShowArtSheet(benchmark::State& state, int64_t bytes) {
  Bench& b = Machine();
  if (b.library == 0 || !b.realSheet) {
    state.SkipWithError("no blorp.dat with the art sheet");
    return;
  }
  SetActivePage(2);
  for (auto _ : state) {
    MoveTo(0, 0);
    benchmark::DoNotOptimize(LibShowImage("qvz7b.pcx", 0, b.library));
  }
  Produces(state, bytes);
  SetActivePage(1);
}

// ---- The hit scan: GetPixel along a row ----

void BM_GetPixelRow(benchmark::State& state, int64_t bytes) {
  Machine();
  SetActivePage(1);
  int count = int(bytes);
  int16_t first = count >= 320 ? 0 : 151;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += GetPixel(int16_t(first + i), 35);
    benchmark::DoNotOptimize(sum);
  }
  Produces(state, bytes);
}

// ---- The present: the shown page and colour table to the window's 32-bit pixels ----

// The window host turns the colour table into 8-bit levels with its own Palette8 and then
// looks every pixel up in a 256-entry table as it fills its texture; that loop is inside its
// window thread, so the same loop stands here. Without the window host the 8-bit levels are
// our own round(c * 255 / 63).
void ConvertToWindow(const uint8_t* pixels, const uint8_t* dac, uint32_t* out) {
#if defined(BLORP_BENCH_WINDOW_PALETTE)
  std::array<uint8_t, 768> rgb = frontend::Palette8(dac);
#else
  std::array<uint8_t, 768> rgb;
  for (int i = 0; i < 768; ++i) rgb[i] = uint8_t(((dac[i] & 63) * 255 + 31) / 63);
#endif
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] =
        0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  for (int i = 0; i < 64000; ++i) out[i] = colours[pixels[i]];
}

void BM_Present(benchmark::State& state, int64_t bytes) {
  Machine();
  static std::vector<uint8_t> page(64000);
  static std::vector<uint32_t> window(64000);
  for (auto _ : state) {
    platform::ComposeVisualPage(page.data());
    ConvertToWindow(page.data(), VgaDac(), window.data());
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
#if defined(BLORP_BENCH_WINDOW_PALETTE)
  state.SetLabel("ComposeVisualPage + Palette8 + lookup loop");
#else
  state.SetLabel("ComposeVisualPage + own palette + lookup loop");
#endif
}

// What the window's picture costs when scaled by the processor: the shipped window is 960 x 720,
// 3 x 3.6 of the page, filled by nearest neighbour. This is our own straightforward scaler (each
// page row converted once to a scaled row, repeated rows copied), a floor for a software path,
// not the window host's code, which leaves the scaling to SDL's renderer.
void BM_WindowScale(benchmark::State& state, int64_t bytes) {
  Machine();
  constexpr int kWidth = 960, kHeight = 720;
  static std::vector<uint8_t> page(64000);
  static std::vector<uint32_t> window(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    platform::ComposeVisualPage(page.data());
    const uint8_t* dac = VgaDac();
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      auto level = [&](int c) { return uint32_t((dac[3 * i + c] & 63) * 255 + 31) / 63; };
      colours[i] = 0xFF000000u | level(0) << 16 | level(1) << 8 | level(2);
    }
    int lastSource = -1;
    for (int y = 0; y < kHeight; ++y) {
      uint32_t* out = window.data() + size_t(y) * kWidth;
      int source = y * 200 / kHeight;
      if (source == lastSource) {
        std::memcpy(out, out - kWidth, kWidth * sizeof(uint32_t));
        continue;
      }
      lastSource = source;
      const uint8_t* in = page.data() + source * 320;
      for (int x = 0; x < 320; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = colours[in[x]];
    }
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
  state.SetLabel("own nearest-neighbour scaler, a floor");
}

void BM_ComposeVisualPage(benchmark::State& state, int64_t bytes) {
  Machine();
  static std::vector<uint8_t> page(64000);
  for (auto _ : state) {
    platform::ComposeVisualPage(page.data());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  Produces(state, bytes);
}

}  // namespace

// Each operation is registered with its reference right after it: memcpy of the bytes the
// operation produces, in the same run, on the same machine.
int main(int argc, char** argv) {
  Bench& b = Machine();
  static const uint8_t kScore[] = {5, '1', '2', '3', '4', '5'};
  FontSelect(int16_t(b.fontSlot));
  FontJustify(0, 0);
  SetColor(8);
  int64_t textBytes = TextBox(kScore, 5);
  struct Row {
    const char* name;
    void (*run)(benchmark::State&, int64_t);
    int64_t bytes;  // what the operation produces
  };
  const Row rows[] = {
      {"CopyPage", BM_CopyPage, 4 * kPageBytes},
      {"FillRect/play_area", BM_FillPlayArea, 320 * 187},
      {"DrawImage/cannon_34x35", BM_DrawCannon, 34 * 35},
      {"DrawImage/target_31x26", BM_DrawTarget, 31 * 26},
      {"DrawImage/hit_31x26", BM_DrawHitMarker, 31 * 26},
      {"PutImage/status_bar_320x13", BM_PutStatusBar, 320 * 13},
      {"FontDrawText/score_5_digits", BM_ScoreText, textBytes},
      {"LibShowImage/art_sheet", BM_ShowArtSheet, 320 * 200},
      {"GetPixel/row_30", BM_GetPixelRow, 30},
      {"GetPixel/row_320", BM_GetPixelRow, 320},
      {"ComposeVisualPage", BM_ComposeVisualPage, 64000},
      {"Present", BM_Present, 64000 * 4},
      {"WindowScale/960x720", BM_WindowScale, 960 * 720 * 4},
  };
  for (const Row& row : rows) {
    benchmark::RegisterBenchmark(row.name, row.run, row.bytes);
    benchmark::RegisterBenchmark((std::string("memcpy/") + row.name).c_str(), BM_Memcpy, row.bytes);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
