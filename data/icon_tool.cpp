// icon_tool: the desktop and window icon, cut from the art sheet and scaled by whole numbers.
//   icon_tool cut ART.png X0 Y0 X1 Y1 OUT.png   the inclusive box as a small indexed PNG
//   icon_tool png ICON.png SIZE OUT.png         SIZE x SIZE RGBA, for the icon theme
//   icon_tool cpp ICON.png SIZE OUT.cpp         the same pixels behind IconRgba() and IconSize()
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

#include <png.h>

namespace {

// An 8-bit palette picture: one index a pixel, its colours, and which indices are see-through.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<png_color> colours;
  std::vector<uint8_t> alpha;  // one a colour; 255 where the file gives none
};

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes a pixel: red, green, blue, alpha
};

constexpr int kMaxSide = 4096;

bool ReadIndexed(const char* path, Indexed* out) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  bool fits = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
              png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
              png_get_image_width(png, info) <= kMaxSide &&
              png_get_image_height(png, info) <= kMaxSide;
  if (!fits) png_error(png, "not a plain indexed picture");
  png_set_packing(png);  // 1, 2 and 4-bit pictures read as one byte a pixel
  out->width = int(png_get_image_width(png, info));
  out->height = int(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  out->colours.assign(colours, colours + count);
  out->alpha.assign(size_t(count), 255);
  png_bytep trans = nullptr;
  int transCount = 0;
  if (png_get_tRNS(png, info, &trans, &transCount, nullptr) & PNG_INFO_tRNS)
    std::copy(trans, trans + std::min(transCount, count), out->alpha.begin());
  png_read_update_info(png, info);
  out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
  for (int y = 0; y < out->height; ++y) rows.push_back(&out->pixels[size_t(y * out->width)]);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  for (uint8_t index : out->pixels)
    if (index >= out->colours.size()) return false;
  return true;
}

// Writes an 8-bit picture, palette or RGBA; no time chunk, so a build makes the same bytes.
bool WritePng(const char* path, int width, int height, int type, int channels,
              const std::vector<uint8_t>& pixels, const Indexed* palette) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_set_PLTE(png, info, palette->colours.data(), int(palette->colours.size()));
    png_set_tRNS(png, info, palette->alpha.data(), int(palette->alpha.size()), nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, &pixels[size_t(y) * size_t(width) * size_t(channels)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The box of the sheet with only the colours it uses, renumbered from 1; index 0 stays the
// transparent colour.
bool Cut(const Indexed& sheet, int x0, int y0, int x1, int y1, const char* path) {
  if (x0 < 0 || y0 < 0 || x1 >= sheet.width || y1 >= sheet.height || x0 > x1 || y0 > y1)
    return false;
  Indexed icon;
  icon.width = x1 - x0 + 1;
  icon.height = y1 - y0 + 1;
  icon.colours.push_back({0, 0, 0});
  icon.alpha.push_back(0);
  std::map<uint8_t, uint8_t> renumbered;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      uint8_t index = sheet.pixels[size_t(y * sheet.width + x)];
      if (index != 0 && !renumbered.count(index)) {
        renumbered[index] = uint8_t(icon.colours.size());
        icon.colours.push_back(sheet.colours[index]);
        icon.alpha.push_back(255);
      }
      icon.pixels.push_back(index == 0 ? 0 : renumbered[index]);
    }
  }
  return WritePng(path, icon.width, icon.height, PNG_COLOR_TYPE_PALETTE, 1, icon.pixels, &icon);
}

// One source index for a `step` x `step` block: the colour most of its opaque pixels have, or
// transparent when fewer than half of them are opaque. Ties go to the first seen.
int BlockIndex(const Indexed& icon, int bx, int by, int step) {
  int counts[256] = {};
  int opaque = 0, best = -1;
  for (int y = by * step; y < std::min((by + 1) * step, icon.height); ++y) {
    for (int x = bx * step; x < std::min((bx + 1) * step, icon.width); ++x) {
      uint8_t index = icon.pixels[size_t(y * icon.width + x)];
      if (icon.alpha[index] == 0) continue;
      ++opaque;
      if (++counts[index] > (best < 0 ? 0 : counts[best])) best = index;
    }
  }
  return 2 * opaque < step * step ? -1 : best;
}

// The icon centred on a transparent `size` x `size` square: each pixel a whole `size / side`
// block when it fits, else each `ceil(side / size)` block of pixels one pixel.
Rgba Square(const Indexed& icon, int size) {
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
      const png_color& colour = icon.colours[size_t(index)];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
      pixel[3] = icon.alpha[size_t(index)];
    }
  }
  return out;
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

int Usage() {
  std::fprintf(stderr,
               "usage: icon_tool cut ART.png X0 Y0 X1 Y1 OUT.png | png ICON.png SIZE OUT.png"
               " | cpp ICON.png SIZE OUT.cpp\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool cut = args.size() == 7 && args[0] == "cut";
  bool square = args.size() == 4 && (args[0] == "png" || args[0] == "cpp");
  if (!cut && !square) return Usage();
  Indexed source;
  if (!ReadIndexed(argv[2], &source)) {
    std::fprintf(stderr, "icon_tool: %s: cannot read an indexed PNG\n", argv[2]);
    return 1;
  }
  const char* out = argv[argc - 1];
  bool written = false;
  if (cut) {
    written = Cut(source, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                  std::atoi(argv[6]), out);
  } else {
    int size = std::atoi(argv[3]);
    if (size < 1 || size > 1024) return Usage();
    Rgba icon = Square(source, size);
    written = args[0] == "png" ? WritePng(out, size, size, PNG_COLOR_TYPE_RGBA, 4, icon.pixels,
                                          nullptr)
                               : WriteSource(icon, out);
  }
  if (!written) {
    std::fprintf(stderr, "icon_tool: cannot write %s%s\n", out,
                 cut ? " (or the box is not inside the picture)" : "");
    return 1;
  }
  return 0;
}
