// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// PNG through libpng: the low-level reader, so that the size is checked on the header and the
// palette comes through untouched by any gamma.
#include "frontend/png/png_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "platform/host_files.h"

namespace png {

namespace {

static_assert(kGrey == PNG_COLOR_TYPE_GRAY && kRgb == PNG_COLOR_TYPE_RGB &&
              kPalette == PNG_COLOR_TYPE_PALETTE && kGreyAlpha == PNG_COLOR_TYPE_GRAY_ALPHA &&
              kRgba == PNG_COLOR_TYPE_RGBA);
static_assert(sizeof(Colour) == sizeof(png_color));

constexpr png_alloc_size_t kChunkMemoryCap = 1 << 20;  // bytes for one ancillary chunk

// libpng reports errors through a handler that must not return: the message is kept and the
// handler jumps back to the setjmp of the read in progress.
struct Context {
  std::string message;
  const uint8_t* data = nullptr;  // for reads from memory
  size_t size = 0;
  size_t at = 0;
};

void OnError(png_structp png, png_const_charp message) {
  static_cast<Context*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  if (context->size - context->at < length) png_error(png, "the file ends early");
  std::memcpy(out, context->data + context->at, length);
  context->at += length;
}

struct Read {
  const SizeLimit* limit;
  IndexedImage* image;
  std::string* reason;  // a refusal of ours, as against libpng's own message
  std::vector<png_bytep>* rows;
};

// Everything libpng can jump out of lives behind pointers, so the jump finds no local whose
// value it could have lost.
bool ReadInner(png_structp png, png_infop info, Read* read) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses a larger header itself, before it takes any memory for the rows.
  png_set_user_limits(png, png_uint_32(read->limit->width), png_uint_32(read->limit->height));
  png_set_chunk_malloc_max(png, kChunkMemoryCap);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    *read->reason = "not an indexed (palette) PNG";
    return false;
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    *read->reason = "indexed PNG with transparency (tRNS); colour 0 is the transparent colour";
    return false;
  }
  IndexedImage& image = *read->image;
  image.fileDepth = png_get_bit_depth(png, info);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  if (image.fileDepth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  image.palette.fill(0);
  image.colours = count;
  for (int i = 0; i < count && i < 256; ++i) {
    image.palette[size_t(3 * i)] = colours[i].red;
    image.palette[size_t(3 * i + 1)] = colours[i].green;
    image.palette[size_t(3 * i + 2)] = colours[i].blue;
  }
  image.width = int(width);
  image.height = int(height);
  image.pixels.assign(size_t(width) * height, 0);
  read->rows->resize(height);
  for (size_t y = 0; y < height; ++y) (*read->rows)[y] = image.pixels.data() + y * width;
  png_read_image(png, read->rows->data());
  png_read_end(png, nullptr);
  return true;
}

// The reasons of a refusal, first ours, then libpng's.
bool ReadWith(Context& context, void (*attach)(png_structp, Context&), const SizeLimit& limit,
              IndexedImage& image, std::string& error) {
  image = IndexedImage{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;
  std::string reason;
  Read read{&limit, &image, &reason, &rows};
  bool ok = false;
  if (png && info) {
    attach(png, context);
    ok = ReadInner(png, info, &read);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (ok) {
    // A pixel beyond the palette has no colour of its own; the game would show whatever the
    // colour table holds there.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      if (image.pixels[i] < image.colours) continue;
      const size_t w = size_t(image.width);
      reason = "pixel (" + std::to_string(i % w) + ", " + std::to_string(i / w) +
               ") has colour index " + std::to_string(image.pixels[i]) + ", beyond the " +
               std::to_string(image.colours) + " colours of the palette";
      ok = false;
      break;
    }
  }
  if (!ok) {
    error = !reason.empty()            ? reason
            : !context.message.empty() ? context.message
                                       : std::string("cannot read PNG");
    image = IndexedImage{};
  }
  return ok;
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool HasSignature(const uint8_t* data, size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

}  // namespace

bool ReadIndexedBytes(const uint8_t* data, size_t size, const SizeLimit& limit, IndexedImage& image,
                      std::string& error) {
  if (!HasSignature(data, size)) {
    error = "not a PNG file";
    return false;
  }
  // The size is the header's first fields: a larger one is refused before libpng starts.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    const uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
    if (width > uint32_t(limit.width) || height > uint32_t(limit.height)) {
      error = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; at most " + std::to_string(limit.width) + " x " +
              std::to_string(limit.height) + " are taken";
      return false;
    }
  }
  Context context;
  context.data = data;
  context.size = size;
  return ReadWith(
      context, [](png_structp png, Context& c) { png_set_read_fn(png, &c, ReadFromMemory); }, limit,
      image, error);
}

bool ReadIndexed(const std::string& path, const SizeLimit& limit, IndexedImage& image,
                 std::string& error) {
  int fd = platform::OpenRegularFile(path);
  if (fd < 0) {
    error = fd == -1 ? std::string(std::strerror(errno)) : "not a regular file";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  ::close(fd);
  if (got < 0) {
    error = "cannot read the file";
    return false;
  }
  return ReadIndexedBytes(bytes.data(), bytes.size(), limit, image, error);
}

}  // namespace png
