// Test support: reads a PNG back through libpng, as screenshots and golden frames are checked.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fixtures {

struct PngImage {
  bool ok = false;
  int width = 0, height = 0, colourType = -1, depth = 0;
  std::vector<uint8_t> indices;   // one byte a pixel, row by row (meaningful for 8-bit images)
  std::vector<png_color> palette;  // the PLTE chunk, empty when there is none
};

// Reads the PNG from `file` into `image`; false when libpng refuses it. The file stays open:
// libpng's error return comes through setjmp, so the caller owns and closes it.
inline bool ReadPngFrom(FILE* file, PngImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.width = int(png_get_image_width(png, info));
  image.height = int(png_get_image_height(png, info));
  image.colourType = png_get_color_type(png, info);
  image.depth = png_get_bit_depth(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count)) image.palette.assign(colours, colours + count);
  image.indices.resize(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, image.indices.data() + size_t(y) * size_t(image.width), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The image at `path`; ok is false when it cannot be opened or libpng refuses it.
inline PngImage ReadPng(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return PngImage{};
  PngImage image;
  const bool read = ReadPngFrom(file, image);
  fclose(file);
  if (!read) return PngImage{};
  image.ok = true;
  return image;
}

}  // namespace fixtures
