// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
#include "tools/image.h"

#include <cstring>

namespace pack {

namespace {

// Converts indexed images to and from two stored forms: PCX files with a 256-colour palette, and
// bare lists of colour and count runs, plain or packed two to a record. Pixels in memory start at
// the top row, while the run lists start at the bottom row, so their encoder and decoder both flip
// the rows. The decoders set the image's size and pass it through ImageSizeShown before they
// allocate pixels, and they reset the image to empty when that or a later step fails.
constexpr uint8_t kPcxVersion = 5;  // the version with the 256-colour palette block
constexpr uint8_t kPcxRunLength = 1;
constexpr int kPaletteBytes = 768;

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Calls `run(colour, count)` for each run of an entry of type 2 or 3, first run first, up to
// the last whole record.
template <typename Run>
void ForEachRun(const std::vector<uint8_t>& data, uint8_t type, Run run) {
  // A type other than PixelRunImage is read as packed: one byte with two colours, high half first,
  // then their two counts. The bytes 0x3A, 5, 2 give colour 3 five times, then colour 10 twice.
  // Adding to i, not subtracting from size(), keeps empty data from wrapping round.
  if (type == PixelRunImage) {
    for (size_t i = 0; i + 1 < data.size(); i += kPixelRunRecordSize) run(data[i], data[i + 1]);
  } else {
    for (size_t i = 0; i + 2 < data.size(); i += kPackedPixelRunRecordSize) {
      run(uint8_t(data[i] >> 4), data[i + 1]);
      run(uint8_t(data[i] & 15), data[i + 2]);
    }
  }
}

}  // namespace

bool ImageSizeShown(const IndexedImage& image, std::string& error) {
  if (image.width >= 1 && image.height >= 1 && image.width <= kImageLimit.width &&
      image.height <= kImageLimit.height)
    return true;
  error = "the image is " + Size(image.width, image.height) + " pixels; the game shows 1 x 1 to " +
          Size(kImageLimit.width, kImageLimit.height);
  return false;
}

bool EncodePcx(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error) {
  if (!ImageSizeShown(image, error)) return false;
  // Width 5 gives 6 bytes; width 6 stays 6.
  const int bytesPerLine = (image.width + 1) & ~1;  // PCX scan lines have an even length
  out.assign(kPcxHeaderSize, 0);
  out[kPcxManufacturerOffset] = kPcxManufacturer;
  out[kPcxVersionOffset] = kPcxVersion;
  out[kPcxEncodingOffset] = kPcxRunLength;
  out[kPcxBitsOffset] = 8;
  // The header stores the last column and row, not the size: width 320 is written as 319, and
  // PcxSize adds the 1 back. The minimum fields stay 0 from the fill above.
  PutLe16(&out[kPcxXmaxOffset], uint16_t(image.width - 1));
  PutLe16(&out[kPcxYmaxOffset], uint16_t(image.height - 1));
  // Dots per inch, read by nobody, set as other tools expect.
  PutLe16(&out[kPcxHorizontalDpiOffset], 72);
  PutLe16(&out[kPcxVerticalDpiOffset], 72);
  out[kPcxPlanesOffset] = 1;
  PutLe16(&out[kPcxBytesPerLineOffset], uint16_t(bytesPerLine));
  PutLe16(&out[kPcxPaletteInfoOffset], 1);  // colour
  std::vector<uint8_t> line(size_t(bytesPerLine), 0);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(line.data(), image.pixels.data() + size_t(y) * size_t(image.width),
                size_t(image.width));
    // Runs stop at the end of a scan line, since DecodePcx drops whatever passes it. With an odd
    // width the last byte is the zero pad from the line's creation.
    for (int x = 0; x < bytesPerLine;) {
      uint8_t value = line[size_t(x)];
      int run = 1;
      while (x + run < bytesPerLine && run < kPcxMaxRun && line[size_t(x + run)] == value) ++run;
      // A single byte at or above the run flag still needs a count byte, or a decoder would take
      // it for a count: one pixel of 200 becomes 0xC1 0xC8, one pixel of 5 just 5.
      if (run > 1 || value >= kPcxRunFlag) out.push_back(uint8_t(kPcxRunFlag | run));
      out.push_back(value);
      x += run;
    }
  }
  out.push_back(kPcxPaletteMarker);
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  return true;
}

// The result can be zero or negative when a maximum lies below its minimum (0 and 5 give -4), so
// callers must check the range, as DecodePcx does.
bool PcxSize(const std::vector<uint8_t>& data, int& width, int& height) {
  if (data.size() < size_t(kPcxHeaderSize) || data[kPcxManufacturerOffset] != kPcxManufacturer)
    return false;
  width = GetLe16(&data[kPcxXmaxOffset]) - GetLe16(&data[kPcxXminOffset]) + 1;
  height = GetLe16(&data[kPcxYmaxOffset]) - GetLe16(&data[kPcxYminOffset]) + 1;
  return true;
}

// Looks at the header alone and accepts more than DecodePcx reads, such as 1-bit images with four
// planes.
bool LooksLikePcx(const std::vector<uint8_t>& data) {
  if (data.size() < size_t(kPcxHeaderSize) || data[kPcxManufacturerOffset] != kPcxManufacturer)
    return false;
  const uint8_t bits = data[kPcxBitsOffset], planes = data[kPcxPlanesOffset];
  return data[kPcxVersionOffset] <= kPcxVersion && data[kPcxEncodingOffset] == kPcxRunLength &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && planes <= 4;
}

bool DecodePcx(const std::vector<uint8_t>& data, IndexedImage& image, std::string& error) {
  int width = 0, height = 0;
  // This minimum size also keeps the subtractions from data.size() below from wrapping round.
  if (data.size() < size_t(kPcxHeaderSize + kPcxPaletteBlockSize) ||
      !PcxSize(data, width, height)) {
    error = "not a PCX image";
    return false;
  }
  if (data[kPcxBitsOffset] != 8 || data[kPcxPlanesOffset] != 1 ||
      data[kPcxVersionOffset] < kPcxVersion ||
      data[data.size() - kPcxPaletteBlockSize] != kPcxPaletteMarker) {
    error = "not a 256-colour PCX image (8 bits, one plane, palette block)";
    return false;
  }
  const int bytesPerLine = GetLe16(&data[kPcxBytesPerLineOffset]);
  // Each decoded line must hold at least width bytes, because that many are copied out of it.
  if (width < 1 || height < 1 || bytesPerLine < width) {
    error = "PCX header with a bad size";
    return false;
  }
  image = IndexedImage{};
  image.width = width;
  image.height = height;
  // The game shows no more than this: a larger header is refused before any memory is taken.
  if (!ImageSizeShown(image, error)) {
    image = IndexedImage{};
    return false;
  }
  image.pixels.assign(size_t(width) * size_t(height), 0);
  image.colours = 256;
  std::memcpy(image.palette.data(), data.data() + data.size() - kPaletteBytes, kPaletteBytes);
  // Pixel data stops at the palette marker, so a truncated image cannot take palette bytes for
  // pixels.
  const size_t end = data.size() - kPcxPaletteBlockSize;
  size_t at = kPcxHeaderSize;
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
  for (int y = 0; y < height; ++y) {
    int filled = 0;
    while (filled < bytesPerLine) {
      if (at >= end) break;
      uint8_t byte = data[at++];
      int count = 1;
      // The low bits are the count and the next byte is the colour. A count of 0 adds nothing, but
      // the position still advances, so the loop ends.
      if (byte >= kPcxRunFlag) {
        count = byte & kPcxMaxRun;
        if (at >= end) break;
        byte = data[at++];
      }
      // A run's surplus past the scan line's end is dropped, as the game drops it.
      for (int i = 0; i < count && filled < bytesPerLine; ++i) line[size_t(filled++)] = byte;
    }
    if (filled < bytesPerLine) {
      error = "PCX image data ends early";
      image = IndexedImage{};
      return false;
    }
    std::memcpy(image.pixels.data() + size_t(y) * size_t(width), line.data(), size_t(width));
  }
  return true;
}

// Runs carry on from one row into the next, bottom row first. With 4 7 7 below 7 7 9 the output is
// (4,1) (7,4) (9,1). A run splits at 255, the most a count byte holds; the start colour -1 matches
// no pixel.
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
  // A colour must fit in half a byte. Checking before out is touched leaves it unchanged on
  // failure.
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] < 16) continue;
    const size_t w = size_t(image.width);
    error = "a packed pixel-run image takes colour indices 0 to 15 only; pixel (" +
            std::to_string(i % w) + ", " + std::to_string(i / w) + ") has " +
            std::to_string(image.pixels[i]);
    return false;
  }
  std::vector<uint8_t> runs = EncodePixelRuns(image);
  out.clear();
  // Four bytes are two runs. An odd last run is paired with colour 0, count 0, which decodes to
  // nothing: (4,1) (7,4) (9,1) becomes 0x47 1 4, 0x90 1 0.
  for (size_t i = 0; i < runs.size(); i += 4) {
    bool second = i + 2 < runs.size();
    uint8_t c2 = second ? runs[i + 2] : 0, n2 = second ? runs[i + 3] : 0;
    out.insert(out.end(), {uint8_t(runs[i] << 4 | c2), runs[i + 1], n2});
  }
  return true;
}

// The records hold no width, so the caller supplies it; a first pass over the runs adds up the
// pixels to find the height.
bool DecodePixelRuns(const std::vector<uint8_t>& data, uint8_t type, int width, IndexedImage& image,
                     std::string& error) {
  size_t pixels = 0;
  ForEachRun(data, type, [&](uint8_t, uint8_t count) { pixels += count; });
  image = IndexedImage{};
  image.width = width;
  // Rounded up so that a partial last row has room: 10 pixels at width 4 make 3 rows. A width
  // below 1 gives height 0, which the size check refuses.
  image.height = width > 0 ? int((pixels + size_t(width) - 1) / size_t(width)) : 0;
  if (!ImageSizeShown(image, error)) {
    image = IndexedImage{};
    return false;
  }
  image.pixels.assign(size_t(width) * size_t(image.height), 0);
  image.colours = 256;
  // The first pixel is the lower-left corner; rows go upward.
  size_t at = 0;
  ForEachRun(data, type, [&](uint8_t colour, uint8_t count) {
    for (int i = 0; i < count; ++i, ++at) {
      // At width 4 and height 3, pixel 9 lands in row 0, column 1. The rest of an incomplete top
      // row keeps colour 0.
      const size_t row = size_t(image.height) - 1 - at / size_t(width);
      image.pixels[row * size_t(width) + at % size_t(width)] = colour;
    }
  });
  return true;
}

}  // namespace pack
