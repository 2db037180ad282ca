// SPDX-License-Identifier: CC0-1.0
// SPDX-FileCopyrightText: 2026 The blorp authors
// drawart: draws the game's art sheet, a 320 x 200 indexed PNG with its 256 colours.
//   drawart OUT.png [SCALE]
// The sheet is drawn here from shapes, light and ramps of the palette, so it can be drawn
// again and changed; data/art.png is its committed output.
// Fixed places (the game cuts them out): cannon columns 12..45, rows 3..37, muzzle on column
// 29; target 126..156, 7..32; hit marker 124..154, 57..82; status bar rows 187..199.
// Fixed colours: 0 black and transparent, 4 the beam (in no sprite), 8 and 29 the score
// numbers' face and edge.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/png/png_writer.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

std::array<uint8_t, kWidth * kHeight> sheet{};
std::array<uint8_t, 768> palette{};

// ---- Palette: fixed colours, then ramps ----
constexpr int kSteel = 32;    // 16 greys with a cold tint, dark to bright
constexpr int kBlue = 48;     // 16 blues, dark to bright
constexpr int kFire = 64;     // 32: deep red, red, orange, yellow, white
constexpr int kGlass = 96;    // 16 cyan glass tones
constexpr int kGreen = 112;   // 16 greens
constexpr int kGold = 128;    // 16 golds
constexpr int kViolet = 144;  // 16 violets
constexpr int kRed = 160;     // 16 reds
constexpr int kPanel = 176;   // 16 slate blues for the status bar

void SetColour(int index, int r, int g, int b) {
  palette[size_t(3 * index)] = uint8_t(std::clamp(r, 0, 255));
  palette[size_t(3 * index + 1)] = uint8_t(std::clamp(g, 0, 255));
  palette[size_t(3 * index + 2)] = uint8_t(std::clamp(b, 0, 255));
}

struct Rgb {
  double r, g, b;
};

// A ramp through the given stops, evenly spaced over `count` entries.
void Ramp(int first, int count, const std::vector<Rgb>& stops) {
  for (int i = 0; i < count; ++i) {
    double t = double(i) / (count - 1) * double(stops.size() - 1);
    size_t k = std::min(size_t(t), stops.size() - 2);
    double f = t - double(k);
    const Rgb& a = stops[k];
    const Rgb& b = stops[k + 1];
    SetColour(first + i, int(std::lround(a.r + (b.r - a.r) * f)),
              int(std::lround(a.g + (b.g - a.g) * f)), int(std::lround(a.b + (b.b - a.b) * f)));
  }
}

void MakePalette() {
  // 0 to 31: black, the beam, the score colours, and a few plain colours for the title page.
  const int basics[32][3] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                             {120, 255, 255}, {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                             {255, 214, 60},  {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                             {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
                             {0, 0, 0},       {20, 20, 20},    {32, 32, 32},    {45, 45, 45},
                             {57, 57, 57},    {69, 69, 69},    {81, 81, 81},    {97, 97, 97},
                             {113, 113, 113}, {129, 129, 129}, {145, 145, 145}, {161, 161, 161},
                             {182, 182, 182}, {168, 64, 0},    {202, 202, 202}, {226, 226, 226}};
  for (int i = 0; i < 32; ++i) SetColour(i, basics[i][0], basics[i][1], basics[i][2]);
  Ramp(kSteel, 16, {{14, 16, 24}, {70, 76, 96}, {150, 158, 180}, {242, 246, 255}});
  Ramp(kBlue, 16, {{0, 4, 30}, {20, 50, 150}, {90, 150, 255}, {210, 235, 255}});
  Ramp(kFire, 32,
       {{40, 0, 0}, {150, 10, 0}, {235, 70, 0}, {255, 160, 10}, {255, 235, 90}, {255, 255, 240}});
  Ramp(kGlass, 16, {{0, 30, 50}, {0, 110, 150}, {70, 210, 230}, {230, 255, 255}});
  Ramp(kGreen, 16, {{0, 25, 0}, {20, 120, 20}, {120, 230, 80}, {230, 255, 200}});
  Ramp(kGold, 16, {{40, 20, 0}, {150, 90, 0}, {240, 190, 40}, {255, 250, 200}});
  Ramp(kViolet, 16, {{20, 0, 40}, {100, 20, 160}, {190, 110, 255}, {245, 225, 255}});
  Ramp(kRed, 16, {{40, 0, 0}, {160, 0, 10}, {255, 70, 60}, {255, 220, 210}});
  Ramp(kPanel, 16, {{6, 8, 20}, {30, 40, 70}, {80, 96, 140}, {190, 205, 235}});
  // 192 to 255: a sunset ramp for the title page.
  Ramp(192, 64, {{10, 0, 40}, {90, 0, 110}, {220, 40, 90}, {255, 150, 40}, {255, 240, 160}});
}

// ---- Drawing ----
void Plot(int x, int y, int colour) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
    sheet[size_t(y * kWidth + x)] = uint8_t(colour);
}

// A shade from a ramp of `count` entries, t from 0 (darkest) to 1 (brightest).
int Shade(int ramp, int count, double t) {
  return ramp + std::clamp(int(std::lround(t * (count - 1))), 0, count - 1);
}

void FillRect(int x0, int y0, int x1, int y1, int colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Plot(x, y, colour);
}

// Light falls from the upper left; `nx`, `ny` is the surface's slope (a sphere's normal).
double Light(double nx, double ny) {
  double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
  double shine = std::pow(std::max(0.0, 2 * diffuse * nz - lz), 12.0);
  return std::clamp(0.18 + 0.7 * diffuse + 0.5 * shine, 0.0, 1.0);
}

// ---- The cannon: columns 12..45, rows 3..37; the muzzle on column 29 ----
void DrawCannon() {
  const int left = 12, top = 3;
  const double cx = 17.0;  // the barrel's axis, sprite column 17
  // Tracks: a long rounded band with wheels, rows 26..34 of the sprite.
  for (int y = 26; y <= 34; ++y)
    for (int x = 1; x <= 33; ++x) {
      double dy = (y - 30.0) / 4.5;
      double ends = std::abs(x - cx) - 12.0;
      if (ends > 0 && ends * ends / 16.0 + dy * dy > 1.0) continue;
      double t = 0.35 + 0.35 * (1.0 - std::abs(dy));
      if (y == 26) t = 0.85;
      if ((x + y) % 3 == 0 && (y == 27 || y == 33)) t = 0.2;  // tread links
      Plot(left + x, top + y, Shade(kSteel, 16, t * 0.7));
    }
  for (int w = 0; w < 5; ++w) {  // wheels
    double wx = 6.0 + w * 5.5, wy = 30.5;
    for (int y = 27; y <= 34; ++y)
      for (int x = int(wx) - 3; x <= int(wx) + 3; ++x) {
        double dx = (x - wx) / 2.6, dy = (y - wy) / 2.6;
        if (dx * dx + dy * dy > 1.0) continue;
        double t = Light(dx * 0.8, dy * 0.8) * 0.85;
        if (dx * dx + dy * dy < 0.12) t = 0.25;  // hub
        Plot(left + x, top + y, Shade(kSteel, 16, t));
      }
  }
  // Hull: a sloped deck in green armour, rows 19..26.
  for (int y = 19; y <= 26; ++y) {
    double half = 9.0 + (y - 19) * 1.55;
    for (int x = 0; x <= 33; ++x) {
      double dx = (x - cx) / half;
      if (std::abs(dx) > 1.0) continue;
      double t = Light(dx * 0.7, -0.35 + (y - 19) * 0.06);
      if (y == 19) t = std::min(1.0, t + 0.25);
      if (y == 26) t *= 0.5;
      if (std::abs(dx) > 0.92) t *= 0.6;
      Plot(left + x, top + y, Shade(kGreen, 16, t));
    }
  }
  // Turret: a dome on the hull, centre row 20.
  for (int y = 9; y <= 20; ++y)
    for (int x = 5; x <= 29; ++x) {
      double dx = (x - cx) / 9.5, dy = (y - 20.0) / 11.0;
      if (dx * dx + dy * dy > 1.0) continue;
      double t = Light(dx * 0.9, dy * 0.9);
      Plot(left + x, top + y, Shade(kGreen, 16, std::min(1.0, t * 1.05)));
    }
  // A hatch ring and a sight on the turret.
  for (int x = 12; x <= 22; ++x) Plot(left + x, top + 20, Shade(kGreen, 16, 0.2));
  Plot(left + 25, top + 17, Shade(kRed, 16, 0.9));
  Plot(left + 26, top + 17, Shade(kRed, 16, 0.6));
  // Mantlet: a rounded steel block where the barrel leaves the turret.
  for (int y = 11; y <= 16; ++y)
    for (int x = 11; x <= 23; ++x) {
      double dx = (x - cx) / 6.8, dy = (y - 14.0) / 3.6;
      if (dx * dx * dx * dx + dy * dy * dy * dy > 1.0) continue;
      Plot(left + x, top + y, Shade(kSteel, 16, Light(dx * 0.8, dy * 0.7) * 0.8));
    }
  // Barrel: a steel tube, columns 14..20, rows 3..12, round in section, with two bands.
  for (int y = 3; y <= 12; ++y)
    for (int x = 14; x <= 20; ++x) {
      double dx = (x - cx) / 3.6;
      double t = Light(dx, -0.1);
      if (y == 6 || y == 10) t *= 0.6;
      Plot(left + x, top + y, Shade(kSteel, 16, t));
    }
  // Muzzle brake on rows 0..2: wider, with a vent on each side and a glowing core.
  for (int y = 0; y <= 2; ++y)
    for (int x = 13; x <= 21; ++x) {
      double dx = (x - cx) / 4.6;
      double t = Light(dx, y == 0 ? -0.5 : 0.2);
      if (y == 1 && (x == 13 || x == 21)) t = 0.1;
      Plot(left + x, top + y, Shade(kSteel, 16, t));
    }
  Plot(left + 17, top + 0, Shade(kGlass, 16, 1.0));
  Plot(left + 16, top + 0, Shade(kGlass, 16, 0.7));
  Plot(left + 18, top + 0, Shade(kGlass, 16, 0.7));
  Plot(left + 17, top + 1, Shade(kGlass, 16, 0.6));
}

// ---- The target: a saucer in columns 126..156, rows 7..32 ----
void DrawSaucer() {
  const int left = 126, top = 7;
  const double cx = 15.0;
  // Underside glow: an emitter under the hull.
  for (int y = 17; y <= 21; ++y)
    for (int x = 5; x <= 25; ++x) {
      double dx = (x - cx) / 7.5, dy = (y - 17.0) / 4.0;
      if (dx * dx + dy * dy > 1.0) continue;
      double t = 1.0 - std::sqrt(dx * dx + dy * dy);
      Plot(left + x, top + y, Shade(kGreen, 16, 0.3 + 0.7 * t));
    }
  // Hull: a wide flat disc, centre row 14.
  for (int y = 9; y <= 19; ++y)
    for (int x = 0; x <= 30; ++x) {
      double dx = (x - cx) / 15.5, dy = (y - 14.0) / 5.2;
      if (dx * dx + dy * dy > 1.0) continue;
      double t = Light(dx * 0.75, dy * 0.95);
      if (y == 14) t = 0.3 + 0.4 * t;  // the rim's seam
      Plot(left + x, top + y, Shade(kSteel, 16, t));
    }
  // Lights around the rim, red and gold in turn.
  for (int i = 0; i < 7; ++i) {
    int x = 3 + i * 4;
    int colour = i % 2 ? Shade(kGold, 16, 0.95) : Shade(kRed, 16, 0.85);
    Plot(left + x, top + 15, colour);
  }
  // Dome: a glass bubble on top, centre row 10.
  for (int y = 1; y <= 10; ++y)
    for (int x = 6; x <= 24; ++x) {
      double dx = (x - cx) / 8.0, dy = (y - 10.0) / 8.5;
      if (dx * dx + dy * dy > 1.0 || y > 10) continue;
      double t = Light(dx, dy);
      Plot(left + x, top + y, Shade(kGlass, 16, t));
    }
  // The pilot inside the glass: a round green head with two dark eyes, on violet shoulders.
  for (int y = 4; y <= 10; ++y)
    for (int x = 11; x <= 19; ++x) {
      double dx = (x - cx) / 2.8, dy = (y - 6.5) / 2.6;
      if (dx * dx + dy * dy <= 1.0)
        Plot(left + x, top + y, Shade(kGreen, 16, Light(dx * 0.8, dy * 0.8) * 0.9));
      else if (y >= 9 && std::abs(x - cx) <= 3.0)
        Plot(left + x, top + y, Shade(kViolet, 16, 0.4));
    }
  Plot(left + 14, top + 6, Shade(kGreen, 16, 0.0));
  Plot(left + 16, top + 6, Shade(kGreen, 16, 0.0));
  // Legs of landing light under it.
  for (int x : {9, 15, 21}) Plot(left + x, top + 21, Shade(kGreen, 16, 0.95));
}

// ---- The hit marker: an explosion in columns 124..154, rows 57..82 ----
uint32_t rng = 0x2545F491u;
double Random() {
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  return double(rng & 0xFFFFFF) / double(0x1000000);
}

void DrawExplosion() {
  const int left = 124, top = 57;
  const double cx = 15.0, cy = 12.5;
  const double pi = 3.14159265358979;
  double phase[6];
  for (double& p : phase) p = Random() * 2 * pi;
  for (int y = 0; y <= 25; ++y)
    for (int x = 0; x <= 30; ++x) {
      double dx = x - cx, dy = (y - cy) * 1.1;
      double r = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx);
      // Flame tongues: a ragged edge from a few waves around the centre.
      double edge = 11.5 + 2.2 * std::sin(5 * a + phase[0]) + 1.6 * std::sin(8 * a + phase[1]) +
                    1.2 * std::sin(13 * a + phase[2]) + 0.8 * std::sin(3 * a + phase[3]);
      edge = std::min(edge, 15.0);
      if (r > edge) continue;
      double t = 1.0 - r / edge;
      t = std::pow(t, 0.7) + 0.12 * std::sin(3 * r + 4 * a + phase[4]);
      // Smoke on the edge, fire within.
      if (t < 0.12) {
        Plot(left + x, top + y, Shade(kFire, 32, 0.05));
        continue;
      }
      Plot(left + x, top + y, Shade(kFire, 32, std::clamp(t * 1.15, 0.1, 1.0)));
    }
  // Sparks flying out.
  for (int i = 0; i < 16; ++i) {
    double a = Random() * 2 * pi, r = 10.0 + Random() * 5.0;
    int x = int(std::lround(cx + std::cos(a) * r)),
        y = int(std::lround(cy + std::sin(a) * r / 1.15));
    if (x < 0 || x > 30 || y < 0 || y > 25) continue;
    if (sheet[size_t((top + y) * kWidth + left + x)] != 0) continue;
    Plot(left + x, top + y, Shade(kFire, 32, 0.75 + 0.25 * Random()));
  }
}

// ---- Lettering: our own 5 x 7 capitals ----
const char* Letter(char c) {
  switch (c) {
    case 'A':
      return ".###.#...##...#######...##...##...#";
    case 'B':
      return "####.#...##...#####.#...##...#####.";
    case 'C':
      return ".###.#...##....#....#....#...#.###.";
    case 'D':
      return "####.#...##...##...##...##...#####.";
    case 'E':
      return "######....#....####.#....#....#####";
    case 'F':
      return "######....#....####.#....#....#....";
    case 'G':
      return ".###.#...##....#.####...##...#.####";
    case 'H':
      return "#...##...##...#######...##...##...#";
    case 'I':
      return ".###...#....#....#....#....#...###.";
    case 'L':
      return "#....#....#....#....#....#....#####";
    case 'M':
      return "#...###.###.#.##.#.##...##...##...#";
    case 'N':
      return "#...###..##.#.##..###...##...##...#";
    case 'O':
      return ".###.#...##...##...##...##...#.###.";
    case 'P':
      return "####.#...##...#####.#....#....#....";
    case 'R':
      return "####.#...##...#####.#.#..#..#.#...#";
    case 'S':
      return ".####.....#.....###.....#.....####.";
    case 'T':
      return "#####..#....#....#....#....#....#..";
    case 'U':
      return "#...##...##...##...##...##...#.###.";
    case 'W':
      return "#...##...##...##.#.##.#.###.###...#";
    case 'Y':
      return "#...##...#.#.#...#....#....#....#..";
    case '0':
      return ".###.#..###.#.###..##...##...#.###.";
    case '1':
      return "..#...##....#....#....#....#...###.";
    case '2':
      return ".###.#...#....#..##..##...#....#####";
    case '4':
      return "...#...##..#.#.#..#.#####...#....#.";
    case '6':
      return "..##..#...#....####.#...##...#.###.";
    case '9':
      return ".###.#...##...#.####....#...#..##..";
    case '.':
      return "...............................##..";
    case '-':
      return "...............###...............";
    default:
      return nullptr;
  }
}

// Text with a shadow one pixel right and down; the face shaded top to bottom from a ramp.
int TextWidth(const std::string& text, int scale) { return int(text.size()) * 6 * scale - scale; }

void DrawText(int x, int y, const std::string& text, int scale, int ramp, int count, int shadow) {
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < text.size(); ++i) {
      const char* bits = Letter(text[i]);
      if (!bits) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (bits[row * 5 + col] != '#') continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
              int px = x + int(i) * 6 * scale + col * scale + sx, py = y + row * scale + sy;
              if (pass == 0) {
                Plot(px + 1, py + 1, shadow);
              } else {
                double t = 1.0 - double(row * scale + sy) / (7.0 * scale) * 0.6;
                Plot(px, py, Shade(ramp, count, t));
              }
            }
        }
    }
}

// ---- The status bar: rows 187..199 ----
// A recessed window where a count stands; never colour 0, or old digits would show through.
void NumberWindow(int x0, int x1) {
  const int y0 = 189, y1 = 198;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int colour = Shade(kPanel, 16, 0.04 + 0.04 * double(y - y0) / (y1 - y0));
      if (y == y0 || x == x0)
        colour = Shade(kPanel, 16, 0.0);
      else if (y == y1 || x == x1)
        colour = Shade(kPanel, 16, 0.75);
      Plot(x, y, colour);
    }
}

void DrawStatusBar() {
  for (int y = 187; y <= 199; ++y) {
    double t = y == 187   ? 0.95
               : y == 188 ? 0.7
               : y == 199 ? 0.08
               : y == 198 ? 0.2
                          : 0.5 - 0.025 * (y - 189);
    for (int x = 0; x < kWidth; ++x) {
      double edge = x == 0 ? 0.25 : x == kWidth - 1 ? -0.3 : 0.0;
      if (y <= 188 || y >= 198) edge = 0.0;
      Plot(x, y, Shade(kPanel, 16, std::clamp(t + edge, 0.0, 1.0)));
    }
  }
  NumberWindow(1, 29);
  NumberWindow(287, 317);
  // A groove with the title in the middle, rivets between.
  DrawText(35, 190, "SHOTS", 1, kGold, 16, Shade(kPanel, 16, 0.05));
  DrawText(285 - TextWidth("HITS", 1) - 1, 190, "HITS", 1, kGold, 16, Shade(kPanel, 16, 0.05));
  const int titleX = 160 - TextWidth("BLORP", 1) / 2;
  for (int x = 70; x <= 250; ++x) {
    if (x >= titleX - 6 && x <= titleX + TextWidth("BLORP", 1) + 5) continue;
    Plot(x, 192, Shade(kPanel, 16, 0.12));
    Plot(x, 193, Shade(kPanel, 16, 0.62));
  }
  for (int x : {74, 110, 210, 246}) {
    Plot(x, 190, Shade(kPanel, 16, 1.0));
    Plot(x + 1, 191, Shade(kPanel, 16, 0.1));
    Plot(x, 196, Shade(kPanel, 16, 1.0));
    Plot(x + 1, 197, Shade(kPanel, 16, 0.1));
  }
  DrawText(titleX, 190, "BLORP", 1, kBlue, 16, Shade(kPanel, 16, 0.05));
}

// ---- The rest of the sheet: a title and credits, never shown by the game ----
void DrawTitlePage() {
  DrawText(176, 8, "BLORP", 4, 192, 64, Shade(kViolet, 16, 0.15));
  DrawText(176, 48, "FREE DATA SET", 1, kGold, 16, Shade(kGold, 16, 0.1));
  DrawText(176, 60, "ART DRAWN BY", 1, kSteel, 16, Shade(kSteel, 16, 0.05));
  DrawText(176, 70, "DRAWART.", 1, kSteel, 16, Shade(kSteel, 16, 0.05));
  // The palette's ramps, for anyone who views the sheet.
  for (int i = 0; i < 256; ++i)
    FillRect(176 + (i % 32) * 4, 100 + (i / 32) * 5, 179 + (i % 32) * 4, 103 + (i / 32) * 5, i);
}

// `scale` > 1 writes an enlarged copy for viewing; the game's sheet is scale 1.
bool WritePng(const char* path, int scale) {
  png::IndexedImage image;
  image.width = kWidth * scale;
  image.height = kHeight * scale;
  image.palette = palette;
  image.pixels.reserve(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(sheet[size_t((y / scale) * kWidth + x / scale)]);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!png::EncodeIndexed(image, bytes, error)) return false;
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: drawart OUT.png [SCALE]\n");
    return 2;
  }
  MakePalette();
  DrawCannon();
  DrawSaucer();
  DrawExplosion();
  DrawStatusBar();
  DrawTitlePage();
  int scale = argc == 3 ? std::atoi(argv[2]) : 1;
  if (scale < 1 || scale > 8 || !WritePng(argv[1], scale)) {
    std::fprintf(stderr, "drawart: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
