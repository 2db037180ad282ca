// Indexed PNG screenshots through libpng.
#include "frontend/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace frontend {
namespace {
constexpr int kWidth = 320, kHeight = 200;

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool WritePng(FILE* file, const uint8_t* pixels, const uint8_t* dac) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = DacTo8(dac[3 * i]);
    palette[i].green = DacTo8(dac[3 * i + 1]);
    palette[i].blue = DacTo8(dac[3 * i + 2]);
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * kWidth));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = WritePng(file, pixels, dac);
  ok = (fclose(file) == 0) && ok;
  return ok;
}

std::string SaveScreenshot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac) {
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    snprintf(name, sizeof name, "blorp%04d.png", n);
    std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    // O_EXCL takes the number atomically: an existing shot is never overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(path.c_str());
      return std::string();
    }
    bool ok = WritePng(file, pixels, dac);
    ok = (fclose(file) == 0) && ok;
    if (!ok) {
      unlink(path.c_str());
      return std::string();
    }
    return path;
  }
  return std::string();
}

}  // namespace frontend
