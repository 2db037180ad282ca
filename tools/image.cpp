#include "tools/image.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace pack {

namespace {

constexpr int kMaxPcxWidth = 578;

// libpng reports errors through a handler that must not return; the message is kept and the
// handler jumps back to the setjmp of the call in progress.
struct PngContext {
  std::string message;
};

void PngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  if (context) context->message = message;
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct ReadTarget {
  IndexedImage* image;
  std::string* error;
  std::vector<png_bytep>* rows;
};

// Everything libpng can jump out of lives behind pointers, so the jump finds no local whose
// value it could have lost.
bool ReadPngInner(FILE* file, png_structp png, png_infop info, ReadTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  int colorType = png_get_color_type(png, info);
  if (colorType != PNG_COLOR_TYPE_PALETTE) {
    *target->error = "not an indexed (palette) PNG";
    return false;
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    *target->error = "indexed PNG with transparency (tRNS); colour 0 is the transparent colour";
    return false;
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  png_read_update_info(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  target->image->palette.fill(0);
  for (int i = 0; i < count && i < 256; ++i) {
    target->image->palette[3 * i] = colours[i].red;
    target->image->palette[3 * i + 1] = colours[i].green;
    target->image->palette[3 * i + 2] = colours[i].blue;
  }
  target->image->width = int(png_get_image_width(png, info));
  target->image->height = int(png_get_image_height(png, info));
  size_t width = size_t(target->image->width), height = size_t(target->image->height);
  target->image->pixels.assign(width * height, 0);
  target->rows->resize(height);
  for (size_t y = 0; y < height; ++y) (*target->rows)[y] = target->image->pixels.data() + y * width;
  png_read_image(png, target->rows->data());
  png_read_end(png, nullptr);
  return true;
}

struct WriteTarget {
  std::vector<uint8_t>* out;
  const IndexedImage* image;
  std::vector<png_color>* colours;
  std::vector<png_bytep>* rows;
};

void PngWriteBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

bool EncodePngInner(png_structp png, png_infop info, WriteTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, target->out, PngWriteBytes, PngFlush);
  const IndexedImage& image = *target->image;
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  target->colours->resize(256);
  for (int i = 0; i < 256; ++i)
    (*target->colours)[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
  png_set_PLTE(png, info, target->colours->data(), 256);
  png_write_info(png, info);
  target->rows->resize(size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    (*target->rows)[size_t(y)] = const_cast<png_bytep>(image.pixels.data() + size_t(y) * size_t(image.width));
  png_write_image(png, target->rows->data());
  png_write_end(png, nullptr);
  return true;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

int Get16(const std::vector<uint8_t>& in, size_t at) { return in[at] | in[at + 1] << 8; }

}  // namespace

bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(file);
    error = path + ": not a PNG file";
    return false;
  }
  std::rewind(file);
  PngContext context;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;
  std::string reason;
  ReadTarget target{&image, &reason, &rows};
  bool ok = png && info && ReadPngInner(file, png, info, &target);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) {
    error = path + ": " + (!reason.empty() ? reason : !context.message.empty() ? context.message : "cannot read PNG");
    return false;
  }
  return true;
}

bool EncodePng(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  PngContext context;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_color> colours;
  std::vector<png_bytep> rows;
  WriteTarget target{&out, &image, &colours, &rows};
  bool ok = png && info && image.width > 0 && image.height > 0 && EncodePngInner(png, info, &target);
  png_destroy_write_struct(&png, &info);
  if (!ok) error = "cannot encode PNG: " + (context.message.empty() ? std::string("empty image") : context.message);
  return ok;
}

bool EncodePcx(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error) {
  if (image.width < 1 || image.height < 1 || image.width > kMaxPcxWidth || image.height > 65535) {
    error = "a PCX entry must be 1 to 578 pixels wide and 1 to 65535 high, not " +
            std::to_string(image.width) + " x " + std::to_string(image.height);
    return false;
  }
  const int bytesPerLine = (image.width + 1) & ~1;  // PCX scan lines have an even length
  out.assign(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version: 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  Put16(out, 8, uint16_t(image.width - 1));
  Put16(out, 10, uint16_t(image.height - 1));
  Put16(out, 12, 72);  // resolution, dots per inch: read by nobody, set as tools expect
  Put16(out, 14, 72);
  out[65] = 1;  // one plane
  Put16(out, 66, uint16_t(bytesPerLine));
  Put16(out, 68, 1);  // palette interpretation: colour
  std::vector<uint8_t> line(size_t(bytesPerLine), 0);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(line.data(), image.pixels.data() + size_t(y) * size_t(image.width), size_t(image.width));
    for (int x = 0; x < bytesPerLine;) {
      uint8_t value = line[size_t(x)];
      int run = 1;
      while (x + run < bytesPerLine && run < 63 && line[size_t(x + run)] == value) ++run;
      if (run > 1 || value >= 192) out.push_back(uint8_t(192 | run));
      out.push_back(value);
      x += run;
    }
  }
  out.push_back(12);
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  return true;
}

bool DecodePcx(const std::vector<uint8_t>& data, IndexedImage& image, std::string& error) {
  if (data.size() < 128 + 769 || data[0] != 10) {
    error = "not a PCX image";
    return false;
  }
  if (data[3] != 8 || data[65] != 1 || data[1] < 5 || data[data.size() - 769] != 12) {
    error = "not a 256-colour PCX image (8 bits, one plane, palette block)";
    return false;
  }
  int width = Get16(data, 8) - Get16(data, 4) + 1;
  int height = Get16(data, 10) - Get16(data, 6) + 1;
  int bytesPerLine = Get16(data, 66);
  if (width < 1 || height < 1 || bytesPerLine < width) {
    error = "PCX header with a bad size";
    return false;
  }
  // One encoded pair gives at most 63 bytes: a header claiming more than the data can hold
  // is refused before any memory is taken for it.
  if (uint64_t(bytesPerLine) * uint64_t(height) > 63 * uint64_t(data.size())) {
    error = "PCX image data ends early";
    return false;
  }
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), 0);
  std::memcpy(image.palette.data(), data.data() + data.size() - 768, 768);
  const size_t end = data.size() - 769;
  size_t at = 128;
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
  for (int y = 0; y < height; ++y) {
    int filled = 0;
    while (filled < bytesPerLine) {
      if (at >= end) {
        error = "PCX image data ends early";
        return false;
      }
      uint8_t byte = data[at++];
      int count = 1;
      if (byte >= 192) {
        count = byte & 63;
        if (at >= end) {
          error = "PCX image data ends early";
          return false;
        }
        byte = data[at++];
      }
      // A run's surplus past the scan line's end is dropped, as the game drops it.
      for (int i = 0; i < count && filled < bytesPerLine; ++i) line[size_t(filled++)] = byte;
    }
    std::memcpy(image.pixels.data() + size_t(y) * size_t(width), line.data(), size_t(width));
  }
  return true;
}

std::vector<uint8_t> EncodePixelRuns(const IndexedImage& image) {
  std::vector<uint8_t> out;
  int colour = -1, count = 0;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      uint8_t v = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      if (v == colour && count < 255) {
        ++count;
        continue;
      }
      if (count > 0) out.insert(out.end(), {uint8_t(colour), uint8_t(count)});
      colour = v;
      count = 1;
    }
  }
  if (count > 0) out.insert(out.end(), {uint8_t(colour), uint8_t(count)});
  return out;
}

bool EncodePackedPixelRuns(const IndexedImage& image, std::vector<uint8_t>& out,
                           std::string& error) {
  for (uint8_t v : image.pixels) {
    if (v >= 16) {
      error = "a packed pixel-run image takes colour indices 0 to 15 only, found " + std::to_string(v);
      return false;
    }
  }
  std::vector<uint8_t> runs = EncodePixelRuns(image);
  out.clear();
  for (size_t i = 0; i < runs.size(); i += 4) {
    bool second = i + 2 < runs.size();
    uint8_t c2 = second ? runs[i + 2] : 0, n2 = second ? runs[i + 3] : 0;
    out.insert(out.end(), {uint8_t(runs[i] << 4 | c2), runs[i + 1], n2});
  }
  return true;
}

}  // namespace pack
